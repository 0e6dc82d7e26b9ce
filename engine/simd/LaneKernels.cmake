# The lane kernels: engine/simd/kernels/LanePath.cpp compiled once per SIMD path (the scalar
# one, a voice a register in plain C++, everywhere; SSE2, AVX2 with FMA and AVX-512 with GCC on
# x86-64) with that path's instruction set. The engine picks one at run time
# (engine/simd/SimdPath.h); xsimd, header-only, gives the vector types and maths.
#
# nimbrel_add_lane_kernels(TARGET) adds the kernels' objects to TARGET and defines
# NIMBREL_HAS_LANES_<PATH>=1 on it for each SIMD path built.
#
# nimbrel_add_emulated_lane_kernels(ENGINE PROGRAM...) builds the same source twice more over
# emulated registers of 8 and 16 lanes (engine/simd/EmulatedLanes.h) with the baseline
# instruction set, and links them into the test programs named, not into the engine library:
# the engine reaches them through weak references (engine/simd/LaneKernels.cpp), which stay
# null in the plug-in. GCC on ELF only (the Windows cross-build leaves them out).

set(NIMBREL_LANE_KERNEL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/kernels/LanePath.cpp)

function(nimbrel_add_lane_kernels target)
    # Unoptimised, every vector operation is a function call of its own: even a Debug build
    # (the sanitizers' too) optimises the kernels, so its tests run in reasonable time.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(optimise_kernels $<$<CONFIG:Debug>:-O2>)
        set(kernel_warnings -Wall -Wextra -Wshadow -Werror)
    endif()

    # The scalar path comes first: where two kernels hold a copy of the same library function,
    # the linker keeps the first, which then runs on every processor.
    add_library(nimbrel_lanes_scalar OBJECT ${NIMBREL_LANE_KERNEL_SOURCE})
    target_compile_definitions(nimbrel_lanes_scalar PRIVATE NIMBREL_LANE_PATH=0)
    target_include_directories(nimbrel_lanes_scalar PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(nimbrel_lanes_scalar PRIVATE ${optimise_kernels} ${kernel_warnings})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:nimbrel_lanes_scalar>)

    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        message(STATUS "Nimbrel: no SIMD lane kernels for ${CMAKE_SYSTEM_PROCESSOR} with ${CMAKE_CXX_COMPILER_ID}: the scalar path only")
        return()
    endif()

    # Debian's xsimd lives in /usr/include. A cross-build (mingw-w64) must not see the rest of
    # that folder, so it gets a copy of the xsimd headers alone.
    find_path(NIMBREL_XSIMD_DIR xsimd/xsimd.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    if(CMAKE_CROSSCOMPILING)
        set(xsimd_include ${CMAKE_BINARY_DIR}/xsimd-include)
        file(COPY ${NIMBREL_XSIMD_DIR}/xsimd DESTINATION ${xsimd_include})
    else()
        set(xsimd_include ${NIMBREL_XSIMD_DIR})
    endif()

    set(paths SSE2 AVX2 AVX512)
    set(number_SSE2 1)
    set(number_AVX2 2)
    set(number_AVX512 3)
    set(flags_SSE2 -msse2)
    set(flags_AVX2 -mavx2 -mfma)
    # xsimd's AVX-512 path takes some DQ instructions (its horizontal sums).
    set(flags_AVX512 -mavx512f -mavx512dq -mavx2 -mfma)
    # GCC 12 warns inside its own AVX-512 headers, where _mm512_undefined_* is meant (bug 105593).
    list(APPEND flags_AVX512 -Wno-uninitialized -Wno-maybe-uninitialized)

    # mingw-w64's GCC keeps the stack 16-byte aligned but may spill 32- and 64-byte registers
    # with aligned moves: let the assembler turn every aligned vector move into an unaligned one.
    if(WIN32)
        list(APPEND flags_AVX2 -Wa,-muse-unaligned-vector-move)
        list(APPEND flags_AVX512 -Wa,-muse-unaligned-vector-move)
    endif()

    foreach(path IN LISTS paths)
        string(TOLOWER ${path} lower)
        set(kernel nimbrel_lanes_${lower})
        add_library(${kernel} OBJECT ${NIMBREL_LANE_KERNEL_SOURCE})
        target_compile_definitions(${kernel} PRIVATE NIMBREL_LANE_PATH=${number_${path}})
        target_include_directories(${kernel} PRIVATE ${PROJECT_SOURCE_DIR})
        target_include_directories(${kernel} SYSTEM PRIVATE ${xsimd_include})
        target_compile_options(${kernel} PRIVATE ${flags_${path}} ${optimise_kernels} -Wall -Wextra -Wshadow -Werror)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${kernel}>)
        target_compile_definitions(${target} PUBLIC NIMBREL_HAS_LANES_${path}=1)
    endforeach()
endfunction()

function(nimbrel_add_emulated_lane_kernels engine)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR WIN32 OR APPLE)
        message(STATUS "Nimbrel: no emulated lane kernels with ${CMAKE_CXX_COMPILER_ID} on ${CMAKE_SYSTEM_NAME}")
        return()
    endif()

    target_compile_definitions(${engine} PRIVATE NIMBREL_EMULATED_LANES_LINKABLE=1)

    foreach(lanes 8 16)
        set(kernel nimbrel_lanes_emulated${lanes})
        if(lanes EQUAL 8)
            set(number 4)
        else()
            set(number 5)
        endif()
        add_library(${kernel} OBJECT ${NIMBREL_LANE_KERNEL_SOURCE})
        target_compile_definitions(${kernel} PRIVATE NIMBREL_LANE_PATH=${number})
        target_include_directories(${kernel} PRIVATE ${PROJECT_SOURCE_DIR})
        target_compile_options(${kernel} PRIVATE $<$<CONFIG:Debug>:-O2> -Wall -Wextra -Wshadow -Werror)

        foreach(program IN LISTS ARGN)
            target_sources(${program} PRIVATE $<TARGET_OBJECTS:${kernel}>)
            target_compile_definitions(${program} PRIVATE NIMBREL_HAS_EMULATED_LANES=1)
        endforeach()
    endforeach()
endfunction()
