# 64-bit ARM Linux (arm64: Raspberry Pi 3 and later on a 64-bit OS).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GAG_TRIPLET aarch64-linux-gnu)
set(GAG_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
