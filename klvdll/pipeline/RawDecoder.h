// Decoding of the input's lossless raw strip into the corrected sensor mosaic.
#ifndef KLV_PIPELINE_RAWDECODER_H
#define KLV_PIPELINE_RAWDECODER_H

#include "pipeline/CameraModel.h"
#include "pipeline/RawFileView.h"

#include <cstdint>
#include <optional>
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

// Rows decoded, corrected and handed on at a time: a band small enough to stay in the processor's cache
// from the decoder's writes to the last reader's reads. Even, so that a band holds whole row pairs.
inline constexpr uint32_t kRowsPerBand = 16;

// Receives the corrected mosaic band by band, top to bottom.
class MosaicBands {
public:
    virtual ~MosaicBands() = default;
    // The input's frame, before the first band; false ends the decoding as failed.
    virtual bool Begin(const RawGeometry &geometry) = 0;
    // `count` corrected rows from firstRow on (count is kRowsPerBand but for the last band), camera.width
    // samples each, valid only during the call.
    virtual void Take(const uint16_t *rows, uint32_t firstRow, uint32_t count) = 0;
};

// DecodeRawData without a whole mosaic: the corrected rows go to bands a band at a time, and the same
// failures fail it. A raw sample above 1024 is found only once every band has gone out, so bands must
// not count as a result until this returns true.
bool DecodeRawDataInBands(const RawFileView &file, std::span<const uint8_t> rawStream, uint32_t ifd0Offset,
                          const CameraGeometry &camera, MosaicBands &bands, RawGeometry &geometry);

#endif
