// Our lossless JPEG codec driven the way the pipeline drives it: one reader call for all lines, one
// writer call for all lines. Only the codec calls are timed.
#ifndef KLV_BENCH_KLVCODEC_H
#define KLV_BENCH_KLVCODEC_H

#include "Timing.h"

#include <cstdint>
#include <span>
#include <vector>

namespace klvbench {

struct LosslessFrame {
    int32_t samplesPerLine = 0; // X
    int32_t lines = 0;          // Y
    int32_t precision = 0;      // P
    int32_t components = 0;     // Nf
    std::size_t SampleCount() const
    {
        return static_cast<std::size_t>(samplesPerLine) * static_cast<std::size_t>(lines) *
               static_cast<std::size_t>(components);
    }
};

// Reads the frame header of a lossless stream without decoding it.
bool KlvReadFrame(std::span<const uint8_t> stream, LosslessFrame &frame);

// Decodes all lines into `samples`, which must hold frame.SampleCount() samples. `elapsed` covers the
// reader's calls from opening to closing.
bool KlvDecode(std::span<const uint8_t> stream, std::span<uint16_t> samples, Elapsed &elapsed);

// Encodes interleaved two-byte samples with the writer's defaults (predictor 1). `elapsed` covers the
// writer's calls from prolog to epilog; copying the stream out and freeing it are not counted.
bool KlvEncode(std::span<const uint16_t> samples, const LosslessFrame &frame, std::vector<uint8_t> &stream,
               Elapsed &elapsed);

} // namespace klvbench

#endif
