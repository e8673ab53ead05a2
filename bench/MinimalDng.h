// A minimal in-memory DNG around one lossless JPEG strip of CFA samples, so that LibRaw's DNG path can
// decode exactly the stream our codec decodes.
#ifndef KLV_BENCH_MINIMALDNG_H
#define KLV_BENCH_MINIMALDNG_H

#include <cstdint>
#include <span>
#include <vector>

namespace klvbench {

struct DngFrame {
    uint32_t width = 0;         // photosites per row of the mosaic (components x samples per line)
    uint32_t height = 0;        // rows
    uint16_t bitsPerSample = 0; // the stream's precision P
};

// A little-endian TIFF with one IFD: NewSubFileType 0, the frame, Compression 7, PhotometricInterpretation
// CFA with a 2 x 2 pattern (G R / B G, the sensor's layout), one strip holding the stream, DNGVersion
// 1.4 and Make/Model texts.
std::vector<uint8_t> MakeMinimalDng(std::span<const uint8_t> losslessStream, const DngFrame &frame);

} // namespace klvbench

#endif
