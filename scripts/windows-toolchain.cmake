# Cross-building the 64-bit Windows module with Debian's mingw-w64 (the posix thread model,
# which JUCE's std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NIMBREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIMBREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NIMBREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NIMBREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${NIMBREL_MINGW_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB ${NIMBREL_MINGW_TRIPLE}-gcc-ranlib-posix)

# Libraries and headers come from the mingw tree and from the libraries built for it;
# programs (juceaide, the Linux tools) still come from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${NIMBREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
