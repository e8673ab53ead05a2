# 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686-posix). SSE2 arithmetic for floating point:
# x87 registers keep 80 bits and round resampling and binning differently, which would change the output.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KLV_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
