# Cross-builds the Windows program on Debian with MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MURUTEKA_MINGW x86_64-w64-mingw32)
# The POSIX threading flavour, whose runtime links statically like the rest.
set(CMAKE_CXX_COMPILER ${MURUTEKA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MURUTEKA_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MURUTEKA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
