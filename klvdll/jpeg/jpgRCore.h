// The reader's own state inside a JpgContext: byte and bit source, marker-segment bookkeeping, the tables
// named by the first scan, and the progress of lossless line delivery.
#ifndef KLV_JPEG_JPGRCORE_H
#define KLV_JPEG_JPGRCORE_H

#include "jpeg/jpgRVLC.h"
#include "jpeg/jpgShare.h"

#include <cstdint>

// Huffman table definitions allowed before the scan: one per slot (2 classes x 4 identifiers).
inline constexpr uint32_t kJpgMaxPendingTables = 8;

// Bytes of 1-bits a line may take from beyond the end of the stream. A valid scan ends before its EOI,
// so only the bit buffer's read-ahead goes past the end; more than this means the stream claims data it
// does not hold, and stopping there keeps the work bounded by the input's size.
inline constexpr uint32_t kJpgMaxPaddedBytes = 1024;

struct JpgReaderState {
    JpgBitSource source;
    int64_t segmentLeft; // unread content of the current marker segment (negative: read beyond it)
    uint8_t pending[kJpgMaxPendingTables]; // Tc * 16 + Th of the tables defined since the last scan header
    uint32_t pendingCount;
    // Scan components in scan order: frame component index and DC-class lookups.
    uint32_t scanFrameComponent[4];
    const JpgHuffDecoder *scanTable[4];
    // Line delivery.
    uint32_t linesDelivered;
    uint64_t samplesSinceRestart;
    bool firstLine;
    bool eoiSeen;
    uint8_t *scratchLine; // decoding target when the caller's lines are not aligned for two-byte samples
    // Pair lookup of the scan's tables (components 0 and 1, or 0 and 0 for one component), made at the
    // first line delivery of a scan with one or two components; kJpgPairEntries entries.
    uint32_t *pairLookup;
    uint32_t pairWait; // lines to decode without the pair lookup before it is tried again
    // Decode with the line routines built for any processor even where faster ones exist, so that tests
    // check both sets on one machine.
    bool plainRoutines;
    // Decode without the pair lookup, so that tests compare it with the decoding of one code at a time.
    bool noPairLookup;
};

// The reader state of a live reader context, or null (invalid handle, or a writer's context).
JpgContext *jpgValidateReader(JpgHandle handle);

// True when the scan lists the frame's components in the frame's order (the common case).
bool jpgScanInFrameOrder(const JpgContext *ctx);
// Rearranges the first `lines` lines of the rectangle, whose pixels hold their samples in scan order, into
// frame order.
void jpgPlaceInFrameOrder(const JpgContext *ctx, const JpgRect *rect, uint32_t lines);

#endif
