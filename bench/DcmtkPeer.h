// dcmtk's lossless JPEG codec (dcmjpeg's IJG-based 16-bit classes), driven through its public classes.
// Only the library calls are timed; wrapping and copying stay outside the measured span.
#ifndef KLV_BENCH_DCMTKPEER_H
#define KLV_BENCH_DCMTKPEER_H

#include "Timing.h"

#include <cstdint>
#include <span>
#include <vector>

namespace klvbench {

// dcmtk's version text, e.g. "3.6.7".
const char *DcmtkVersion();

// Decodes a lossless JPEG stream into interleaved 16-bit samples (host order), exactly filling `samples`.
// Returns false when dcmtk reports a failure; `elapsed` receives the time of init() and decode().
bool DcmtkDecode(std::span<uint8_t> stream, std::span<uint16_t> samples, Elapsed &elapsed);

// Encodes width x height pixels of `components` interleaved 16-bit samples with predictor 1 and no point
// transform. dcmtk's 16-bit encoder always writes precision 16 and optimises its Huffman table.
// `elapsed` receives the time of encode() alone.
bool DcmtkEncode(std::span<const uint16_t> samples, int width, int height, int components,
                 std::vector<uint8_t> &stream, Elapsed &elapsed);

} // namespace klvbench

#endif
