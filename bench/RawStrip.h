// Finds the lossless sensor strip of a camera raw file (IFD0, SubIFDs value 1, StripOffsets and
// StripByteCounts), so that a peer can decode exactly the bytes QRFConvert decodes; and the size of a
// converted file's raw image.
#ifndef KLV_BENCH_RAWSTRIP_H
#define KLV_BENCH_RAWSTRIP_H

#include <cstdint>
#include <span>

namespace klvbench {

// The strip, or an empty span when the file does not have that shape or a value points outside it.
std::span<const uint8_t> FindRawStrip(std::span<const uint8_t> file);

// The byte count of a QRF file's raw image (the lossless strip of IFD3, whose offset the header holds at
// byte 12); 0 when the file does not have that shape.
uint32_t QrfRawImageBytes(std::span<const uint8_t> qrf);

} // namespace klvbench

#endif
