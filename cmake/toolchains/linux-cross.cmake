# Shared by the Linux cross toolchain files: set GAG_TRIPLET and GAG_QEMU, then
# include this. The target's libraries come from Debian multiarch
# (dpkg --add-architecture, then the :arm64 / :armhf packages tools/deps
# names), so they live in /usr/lib/<triplet> beside the build machine's own.
# Test binaries, and the door the end-to-end tests start, run under qemu-user,
# named here rather than found through binfmt_misc. qemu runs them with the
# multiarch loader and C library (libc6:<arch>, libstdc++6:<arch>), never with
# "-L /usr/<triplet>": that pairs the cross compiler's loader with a multiarch
# libc of another release, and a forked child then spins for ever.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${GAG_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GAG_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${GAG_TRIPLET})

# Only the target's pkg-config files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${GAG_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_program(GAG_QEMU_PATH ${GAG_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${GAG_QEMU_PATH})

set(CMAKE_FIND_ROOT_PATH /usr/${GAG_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
