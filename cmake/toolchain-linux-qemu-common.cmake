# Shared part of the toolchain files for Linux on other processors: Debian's cross compiler for
# KLV_LINUX_TRIPLE (set by the including file with CMAKE_SYSTEM_PROCESSOR), the target's libraries under
# /usr/<triple>, and tests run under qemu-user through CMake's cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KLV_LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KLV_LINUX_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KLV_LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${KLV_LINUX_TRIPLE})
