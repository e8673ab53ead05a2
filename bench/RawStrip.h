// Finds the lossless sensor strip of a camera raw file (IFD0, SubIFDs value 1, StripOffsets and
// StripByteCounts), so that a peer can decode exactly the bytes QRFConvert decodes.
#ifndef KLV_BENCH_RAWSTRIP_H
#define KLV_BENCH_RAWSTRIP_H

#include <cstdint>
#include <span>

namespace klvbench {

// The strip, or an empty span when the file does not have that shape or a value points outside it.
std::span<const uint8_t> FindRawStrip(std::span<const uint8_t> file);

} // namespace klvbench

#endif
