# 32-bit ARM Linux with hardware floating point (armhf: Raspberry Pi OS 32-bit).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GAG_TRIPLET arm-linux-gnueabihf)
set(GAG_QEMU qemu-arm)
# 64-bit file offsets, as Debian builds 32-bit packages (tools/package).
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
