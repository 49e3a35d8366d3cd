# 64-bit ARM Linux, where plain char is unsigned, run by qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CHECKDIGIT_LINUX_TRIPLET aarch64-linux-gnu)
set(CHECKDIGIT_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
