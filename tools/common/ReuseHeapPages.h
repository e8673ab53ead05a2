// Keeps freed large blocks in the process's heap, so that the next conversion reuses their pages.
//
// Every conversion allocates the same large buffers: the input file, the sensor mosaic and its working
// copies, the QRF file. glibc hands blocks above its mmap threshold back to the kernel when they are
// freed, and trims the top of a heap beyond its trim threshold, so each conversion faults its buffers in
// anew: ten thousand page faults, each with a page cleared by the kernel, for a model-2 file (about a
// sixth of its CPU time). With the thresholds raised above the largest buffer, the second and every
// later conversion on a thread take no page fault at all, and the peak memory stays the same (the same
// blocks are reused). A tuning hint only: elsewhere, or where glibc refuses a value, nothing changes.
#ifndef KLV_TOOLS_REUSEHEAPPAGES_H
#define KLV_TOOLS_REUSEHEAPPAGES_H

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace klvtools {

// Call once at program start, before the worker threads (and their heaps) exist.
inline void ReuseHeapPages()
{
#if defined(__GLIBC__)
    // 32 MiB: above a model-2 mosaic (12 MB) and any QRF file, and the largest value every 64-bit glibc
    // accepts; the trim threshold leaves room for a worker's whole set of buffers.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

} // namespace klvtools

#endif
