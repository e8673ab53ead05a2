// MosaicTap: a caller in the same process sees the corrected mosaic rows that the raw image is coded from,
// as they are coded, on the thread that converts; a program that checks its outputs digests them there
// instead of holding the mosaic. Not reachable through the library's exports; with no tap set (the
// default) the conversion does nothing more.
#ifndef KLV_PIPELINE_MOSAICTAP_H
#define KLV_PIPELINE_MOSAICTAP_H

#include <cstdint>

class MosaicTap {
public:
    virtual ~MosaicTap() = default;
    // count rows of rowSamples samples from firstRow on, exactly as the raw image's coder took them; valid
    // only during the call.
    virtual void Take(const uint16_t *rows, uint32_t firstRow, uint32_t count, uint32_t rowSamples) = 0;
};

// The tap of the conversions on this thread, or nullptr.
MosaicTap *CurrentMosaicTap();
void SetMosaicTap(MosaicTap *tap);

#endif
