# Cross-builds the Windows x64 door on Linux with Debian's mingw-w64 (the
# POSIX-threads flavour, which std::thread and GoogleTest need). The test
# binaries run under wine (cmake/windows.cmake).
#   cmake -S . -B build/win64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GAG_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GAG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GAG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GAG_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GAG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
