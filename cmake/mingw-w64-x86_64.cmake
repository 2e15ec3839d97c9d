# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, which
# C++11 threads need). Libraries and packages come only from the compiler's own root and from the
# prefix that scripts/build-windows.sh builds (TAVO_WINDOWS_PREFIX), never from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TAVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVO_MINGW_TRIPLE}-windres)
# Named outright: CMake guesses the binutils' prefix from the compiler's name, which the
# "-posix" suffix defeats.
set(CMAKE_AR /usr/bin/${TAVO_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TAVO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${TAVO_MINGW_TRIPLE}-strip CACHE FILEPATH "")

# Passed on to try_compile projects, which see the toolchain file anew.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVO_WINDOWS_PREFIX)
if(NOT TAVO_WINDOWS_PREFIX AND DEFINED ENV{TAVO_WINDOWS_PREFIX})
  set(TAVO_WINDOWS_PREFIX $ENV{TAVO_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TAVO_MINGW_TRIPLE} ${TAVO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime linked in (the prefix holds static libraries only): the program
# needs no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the cross-built programs (test discovery, try_run).
find_program(TAVO_WINE wine)
if(TAVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVO_WINE})
endif()
