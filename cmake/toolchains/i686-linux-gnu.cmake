# 32-bit x86 Linux: a 32-bit size_t and ABI, run by qemu-i386 on a kernel without 32-bit support.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CHECKDIGIT_LINUX_TRIPLET i686-linux-gnu)
set(CHECKDIGIT_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
