# 32-bit ARM Linux with hardware floating point (armhf: Raspberry Pi OS 32-bit).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GAG_TRIPLET arm-linux-gnueabihf)
set(GAG_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
