// The library's large working blocks, kept between conversions: the codec's streams, the QRF file handed
// to the caller and taken back by FreeBuffer. A system heap hands large blocks back to the kernel when
// they are freed, so every conversion would fault its buffers in anew and have the kernel clear each page
// (a sixth of a conversion's time with glibc's defaults); kept blocks already have their pages.
//
// Blocks of kKeptMinimumBytes and more are lent from the kept set, or made when none fits; smaller ones
// are plain malloc blocks. Release takes any block of either kind (and null). What stays kept is bounded
// by twice what the conversions had lent at most at one time, and by kKeptBytesPerCall for each conversion
// that ever ran at the same time as others; the least recently given back go first. Thread-safe; the kept
// blocks are freed when the library is unloaded. In AddressSanitizer builds a kept block is poisoned while
// nobody holds it, and so is the part of a lent block beyond the bytes asked for, so that a use after
// release is still reported.
#ifndef KLV_MEMORY_KEPTBLOCKS_H
#define KLV_MEMORY_KEPTBLOCKS_H

#include <cstddef>
#include <cstdint>

// Below this a block comes from malloc directly: the heap reuses small blocks well by itself.
inline constexpr size_t kKeptMinimumBytes = size_t{64} << 10;

// What one conversion of the largest supported file holds at most in large blocks: a model-2 mosaic of
// 6.1 million samples coded losslessly at up to 16 bits (12.3 MB, in a stream that grows by half its size
// at a time), its QRF file and the RGB image's buffers.
inline constexpr size_t kKeptBytesPerCall = size_t{48} << 20;

// Uninitialised block of at least `bytes` (a zero-byte request gets a block too); null when memory runs out.
void *KeptAlloc(size_t bytes);
// As realloc: the contents up to the smaller size stay; null when memory runs out, the block then kept
// by the caller unchanged. A null block allocates.
void *KeptRealloc(void *block, size_t bytes);
// Takes back a block of KeptAlloc or KeptRealloc, or null.
void KeptRelease(void *block);

// Counts a running conversion for as long as it lives: the kept set's bound follows the most conversions
// that ever ran at once.
class KeptBlocksCall {
public:
    KeptBlocksCall();
    ~KeptBlocksCall();
    KeptBlocksCall(const KeptBlocksCall &) = delete;
    KeptBlocksCall &operator=(const KeptBlocksCall &) = delete;
};

struct KeptBlocksState {
    size_t keptBlocks;   // blocks waiting for the next request
    size_t keptBytes;    // their capacity
    size_t lentBlocks;   // large blocks handed out and not yet released
    size_t boundBytes;   // what may stay kept now
    uint64_t madeBlocks; // large blocks obtained from the system so far
};
KeptBlocksState InspectKeptBlocks();

// Frees every kept block (the lent ones stay lent).
void DropKeptBlocks();

// For tests: when set, the request for the n-th new large block from the system (counting from 1 after
// the call; 0 switches it off) fails as if memory had run out; so does every later one when `andAfter`.
void FailNewKeptBlock(uint64_t n, bool andAfter = false);

#endif
