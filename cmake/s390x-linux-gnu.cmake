# Big-endian 64-bit Linux (IBM Z) with Debian's cross compiler (g++-s390x-linux-gnu), tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KLV_LINUX_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-qemu-common.cmake)
