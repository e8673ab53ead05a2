// Decoding of the input's lossless raw strip into the corrected sensor mosaic.
#ifndef KLV_PIPELINE_RAWDECODER_H
#define KLV_PIPELINE_RAWDECODER_H

#include "pipeline/CameraModel.h"
#include "pipeline/RawFileView.h"

#include <cstdint>
#include <span>

// Frame of the input's lossless stream; the raw image is compressed again with exactly these values.
struct RawGeometry {
    int32_t x = 0;  // samples per line
    int32_t y = 0;  // lines
    int32_t p = 0;  // bits per sample
    int32_t nf = 0; // components
};

// Offset of the raw sub-IFD: the second value of IFD0's SubIFDs.
std::optional<uint32_t> FindRawSubIfd(const RawFileView &file, uint32_t ifd0Offset);

// Decodes the raw strip (a lossless JPEG stream) into mosaic, which holds camera.width x camera.height
// samples, and corrects it with the response curve of the raw sub-IFD and the line offsets and block gains
// of the private IFD, all found from IFD0 at ifd0Offset. Fails when the stream is not lossless, has
// one-byte samples or does not fill the mosaic exactly, when a table is missing or does not fit the
// mosaic, or when a raw sample is above 1024. The mosaic's content is unspecified after a failure.
bool DecodeRawData(const RawFileView &file, std::span<const uint8_t> rawStream, std::span<uint16_t> mosaic,
                   uint32_t ifd0Offset, const CameraGeometry &camera, RawGeometry &geometry);

#endif
