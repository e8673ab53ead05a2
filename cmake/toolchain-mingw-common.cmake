# Shared part of the MinGW-w64 toolchain files: Debian's posix thread model compilers (the win32 model has
# no std::mutex or std::jthread). KLV_MINGW_TRIPLE is set by the including file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KLV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KLV_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KLV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs and the DLL carry the C and C++ runtimes, libgcc and winpthread inside, so that they import only
# Windows system DLLs and run from any folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
