// The pipeline's calls into the codec writer: lossless coding of the corrected mosaic, baseline coding of
// the small RGB pictures, and the rectangle buffers both use. The library prints nothing: a writer call that
// fails is named, with its status, in the JpegBitstream the encoding hands back.
#ifndef KLV_PIPELINE_JPEGWRAPPERS_H
#define KLV_PIPELINE_JPEGWRAPPERS_H

#include "jpeg/jpg.h"

#include <cstdint>
#include <vector>

// A stream handed out by the codec writer; release it with FreeJpegBitstream.
struct JpegBitstream {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    // After a failed encoding: the first codec call that failed ("jpgWriteSpatialFromRect", ...) and its
    // status; null and JPG_OK when the codec did not fail (arguments refused before any call).
    const char *failedCall = nullptr;
    JpgStatus failure = JPG_OK;
};

// Lossless JPEG (the writer's defaults: predictor 1, one scan, no restarts) of Y lines of X pixels of Nf
// two-byte samples in host order, precision P. Fails for P of 8 or less (one-byte samples).
bool EncodeLosslessJpeg(const uint16_t *samples, int32_t x, int32_t y, int32_t p, int32_t nf,
                        JpegBitstream &out);

// The same encoding fed a band of lines at a time, so that the lines need not all be held at once. Failing
// calls are noted in `out` as EncodeLosslessJpeg notes them; after a failure later calls fail too.
class LosslessJpegWriter {
public:
    LosslessJpegWriter() = default;
    ~LosslessJpegWriter(); // an encoding left unfinished is ended and its stream released
    LosslessJpegWriter(const LosslessJpegWriter &) = delete;
    LosslessJpegWriter &operator=(const LosslessJpegWriter &) = delete;

    // A frame of y lines of x pixels of nf two-byte samples, precision p; refused as EncodeLosslessJpeg
    // refuses it.
    bool Open(int32_t x, int32_t y, int32_t p, int32_t nf, JpegBitstream &out);
    // The next `lines` lines, directly adjacent.
    bool WriteLines(const uint16_t *samples, int32_t lines, JpegBitstream &out);
    // Ends the encoding; out gets the stream when the frame was opened and every call succeeded.
    bool Finish(JpegBitstream &out);

private:
    JpgHandle handle_ = nullptr;
    JpgRect rect_{};
    bool coded_ = false;
};

// Baseline JPEG (the writer's defaults) of width x height pixels of channels bytes in red, green, blue
// order. The caller's pixels are not changed.
bool EncodeBaselineJpeg(const uint8_t *pixels, int32_t width, int32_t height, int32_t bits, int32_t channels,
                        JpegBitstream &out);

// Hands a writer's stream back to the codec heap; false when the heap refuses.
bool FreeJpegBitstream(uint8_t *stream);

// Copies a writer's stream into bytes and releases it; false when the release fails (bytes then empty).
bool KeepBitstream(const JpegBitstream &stream, std::vector<uint8_t> &bytes);

// Allocates rect.data for height lines (bytes per line from the pixel size when 0), 4 bytes of slack.
JpgStatus AllocRectBuffer(JpgRect &rect);
// Frees rect.data; JPG_ERR_INVALID_PARAMETER when there is no rectangle or no buffer.
JpgStatus FreeRectBuffer(JpgRect *rect);

#endif
