# 64-bit ARM Linux (ARM64, little-endian) with Debian's cross compiler (g++-aarch64-linux-gnu), tested under
# qemu-user: the little-endian processor without x86's vector units, where the library's plain loops run.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KLV_LINUX_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-qemu-common.cmake)
