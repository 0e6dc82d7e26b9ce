# The lane paths: a source compiled once per SIMD path (the scalar one, a voice a register in
# plain C++, everywhere; SSE2, AVX2 with FMA and AVX-512 with GCC on x86-64; the emulated 8 and
# 16 lanes with GCC on ELF) with that path's instruction set and NIMBREL_LANE_PATH naming it.
# The engine picks one at run time (engine/simd/SimdPath.h); xsimd, header-only, gives the
# vector types and maths.
#
# NIMBREL_LANE_PATHS lists the real paths this compiler builds, the scalar one first;
# NIMBREL_EMULATED_LANE_PATHS the emulated ones (empty where there are none).
#
# nimbrel_compile_per_lane_path(NAME SOURCE src PATHS path... INTO target...) compiles src once
# for each path named (SCALAR, SSE2, AVX2, AVX512, EMULATED8, EMULATED16) into an object library
# NAME_<path in lower case>, and adds the objects to each target, in the order of the paths.
#
# nimbrel_add_lane_kernels(TARGET) adds the engine's kernels (engine/simd/kernels/LanePath.cpp)
# on every real path to TARGET and defines NIMBREL_HAS_LANES_<PATH>=1 on it for each SIMD path.
#
# nimbrel_add_emulated_lane_kernels(ENGINE PROGRAM...) builds the same source on the emulated
# paths (engine/simd/EmulatedLanes.h, the baseline instruction set) and links them into the test
# programs named, not into the engine library: the engine reaches them through weak references
# (engine/simd/LaneKernels.cpp), which stay null in the plug-in. The Windows cross-build leaves
# them out.

set(NIMBREL_LANE_KERNEL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/kernels/LanePath.cpp)

set(NIMBREL_LANE_PATH_NUMBER_SCALAR 0)
set(NIMBREL_LANE_PATH_NUMBER_SSE2 1)
set(NIMBREL_LANE_PATH_NUMBER_AVX2 2)
set(NIMBREL_LANE_PATH_NUMBER_AVX512 3)
set(NIMBREL_LANE_PATH_NUMBER_EMULATED8 4)
set(NIMBREL_LANE_PATH_NUMBER_EMULATED16 5)

# Unoptimised, every vector operation is a function call of its own: even a Debug build (the
# sanitizers' too) optimises the lane paths, so its tests run in reasonable time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(NIMBREL_LANE_PATH_OPTIONS $<$<CONFIG:Debug>:-O2> -Wall -Wextra -Wshadow -Werror)
endif()

# The scalar path comes first: where two objects hold a copy of the same library function, the
# linker keeps the first, which then runs on every processor.
set(NIMBREL_LANE_PATHS SCALAR)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    list(APPEND NIMBREL_LANE_PATHS SSE2 AVX2 AVX512)

    # Debian's xsimd lives in /usr/include. A cross-build (mingw-w64) must not see the rest of
    # that folder, so it gets a copy of the xsimd headers alone.
    find_path(NIMBREL_XSIMD_DIR xsimd/xsimd.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    if(CMAKE_CROSSCOMPILING)
        set(NIMBREL_XSIMD_INCLUDE ${CMAKE_BINARY_DIR}/xsimd-include)
        file(COPY ${NIMBREL_XSIMD_DIR}/xsimd DESTINATION ${NIMBREL_XSIMD_INCLUDE})
    else()
        set(NIMBREL_XSIMD_INCLUDE ${NIMBREL_XSIMD_DIR})
    endif()

    set(NIMBREL_LANE_PATH_FLAGS_SSE2 -msse2)
    set(NIMBREL_LANE_PATH_FLAGS_AVX2 -mavx2 -mfma)
    # xsimd's AVX-512 path takes some DQ instructions (its horizontal sums).
    set(NIMBREL_LANE_PATH_FLAGS_AVX512 -mavx512f -mavx512dq -mavx2 -mfma)
    # GCC 12 warns inside its own AVX-512 headers, where _mm512_undefined_* is meant (bug 105593).
    list(APPEND NIMBREL_LANE_PATH_FLAGS_AVX512 -Wno-uninitialized -Wno-maybe-uninitialized)

    # mingw-w64's GCC keeps the stack 16-byte aligned but may spill 32- and 64-byte registers
    # with aligned moves: let the assembler turn every aligned vector move into an unaligned one.
    if(WIN32)
        list(APPEND NIMBREL_LANE_PATH_FLAGS_AVX2 -Wa,-muse-unaligned-vector-move)
        list(APPEND NIMBREL_LANE_PATH_FLAGS_AVX512 -Wa,-muse-unaligned-vector-move)
    endif()
else()
    message(STATUS "Nimbrel: no SIMD lane kernels for ${CMAKE_SYSTEM_PROCESSOR} with ${CMAKE_CXX_COMPILER_ID}: the scalar path only")
endif()

set(NIMBREL_EMULATED_LANE_PATHS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32 AND NOT APPLE)
    set(NIMBREL_EMULATED_LANE_PATHS EMULATED8 EMULATED16)
endif()

function(nimbrel_compile_per_lane_path name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE" "PATHS;INTO")

    foreach(path IN LISTS arg_PATHS)
        string(TOLOWER ${path} lower)
        set(objects ${name}_${lower})
        add_library(${objects} OBJECT ${arg_SOURCE})
        target_compile_definitions(${objects} PRIVATE NIMBREL_LANE_PATH=${NIMBREL_LANE_PATH_NUMBER_${path}})
        target_include_directories(${objects} PRIVATE ${PROJECT_SOURCE_DIR})
        if(path MATCHES "^(SSE2|AVX2|AVX512)$")
            target_include_directories(${objects} SYSTEM PRIVATE ${NIMBREL_XSIMD_INCLUDE})
        endif()
        target_compile_options(${objects} PRIVATE ${NIMBREL_LANE_PATH_FLAGS_${path}} ${NIMBREL_LANE_PATH_OPTIONS})

        foreach(target IN LISTS arg_INTO)
            target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
        endforeach()
    endforeach()
endfunction()

function(nimbrel_add_lane_kernels target)
    nimbrel_compile_per_lane_path(nimbrel_lanes SOURCE ${NIMBREL_LANE_KERNEL_SOURCE}
        PATHS ${NIMBREL_LANE_PATHS} INTO ${target})

    foreach(path IN LISTS NIMBREL_LANE_PATHS)
        if(NOT path STREQUAL "SCALAR")
            target_compile_definitions(${target} PUBLIC NIMBREL_HAS_LANES_${path}=1)
        endif()
    endforeach()
endfunction()

function(nimbrel_add_emulated_lane_kernels engine)
    if(NOT NIMBREL_EMULATED_LANE_PATHS)
        message(STATUS "Nimbrel: no emulated lane kernels with ${CMAKE_CXX_COMPILER_ID} on ${CMAKE_SYSTEM_NAME}")
        return()
    endif()

    target_compile_definitions(${engine} PRIVATE NIMBREL_EMULATED_LANES_LINKABLE=1)
    nimbrel_compile_per_lane_path(nimbrel_lanes SOURCE ${NIMBREL_LANE_KERNEL_SOURCE}
        PATHS ${NIMBREL_EMULATED_LANE_PATHS} INTO ${ARGN})

    foreach(program IN LISTS ARGN)
        target_compile_definitions(${program} PRIVATE NIMBREL_HAS_EMULATED_LANES=1)
    endforeach()
endfunction()
