// Codec writer wrappers. Every encoding that got a handle ends with jpgWriteEpilogToMemory, which is the
// call that releases the writer's context; a stream handed out by a failed encoding goes back to the
// codec heap instead of being passed on as if it were complete.
#include "pipeline/JpegWrappers.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Notes the first failing codec call of an encoding; later failures follow from it.
void NoteFailure(JpegBitstream &out, const char *call, JpgStatus status)
{
    if (out.failedCall == nullptr) {
        out.failedCall = call;
        out.failure = status;
    }
}

// A rectangle of width x height pixels of channels samples, lines directly adjacent, no buffer yet.
JpgRect DescribeRect(int32_t width, int32_t height, int32_t bits, int32_t channels)
{
    JpgRect rect{};
    rect.width = width;
    rect.height = height;
    rect.bitsPerSample = bits;
    rect.channels = channels;
    rect.bitsPerPixel = channels * ((bits + 7) / 8 * 8);
    rect.bytesPerLine = width * rect.bitsPerPixel / 8;
    return rect;
}

// Frees a rectangle buffer on every path out of a wrapper.
class RectBufferGuard {
public:
    explicit RectBufferGuard(JpgRect &rect) : rect_(rect) {}
    ~RectBufferGuard() { FreeRectBuffer(&rect_); }
    RectBufferGuard(const RectBufferGuard &) = delete;
    RectBufferGuard &operator=(const RectBufferGuard &) = delete;

private:
    JpgRect &rect_;
};

// Ends an encoding. `coded` says whether every frame-writing call succeeded; only then is the stream handed
// out. The epilog runs either way, since it is what releases the writer's context.
bool FinishEncoding(JpgHandle handle, bool coded, JpegBitstream &out)
{
    uint8_t *stream = nullptr;
    uint32_t size = 0;
    const JpgStatus status = jpgWriteEpilogToMemory(handle, &stream, &size);
    if (status != JPG_OK) {
        NoteFailure(out, "jpgWriteEpilogToMemory", status);
    }
    if (status != JPG_OK || !coded || stream == nullptr) {
        if (stream != nullptr) {
            FreeJpegBitstream(stream);
        }
        return false;
    }
    out.data = stream;
    out.size = size;
    return true;
}

bool OpenWriter(JpgHandle &handle, JpegBitstream &out)
{
    const JpgStatus status = jpgWritePrologToMemory(0, &handle);
    if (status != JPG_OK) {
        NoteFailure(out, "jpgWritePrologToMemory", status);
        return false;
    }
    return true;
}

} // namespace

JpgStatus AllocRectBuffer(JpgRect &rect)
{
    if (rect.bytesPerLine == 0) {
        rect.bytesPerLine = rect.bitsPerPixel / 8 * rect.width;
    }
    const int64_t size = int64_t{rect.height} * rect.bytesPerLine + 4;
    if (rect.height < 0 || rect.bytesPerLine < 0 || size > INT32_MAX) {
        rect.data = nullptr;
        return JPG_ERR_INVALID_PARAMETER;
    }
    rect.dataSize = static_cast<int32_t>(size);
    rect.data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
    return rect.data != nullptr ? JPG_OK : JPG_ERR_NO_MEMORY;
}

JpgStatus FreeRectBuffer(JpgRect *rect)
{
    if (rect == nullptr || rect->data == nullptr) {
        return JPG_ERR_INVALID_PARAMETER;
    }
    std::free(rect->data);
    rect->data = nullptr;
    return JPG_OK;
}

bool FreeJpegBitstream(uint8_t *stream)
{
    return jpgWriteFreeBitstream(stream) == JPG_OK;
}

bool KeepBitstream(const JpegBitstream &stream, std::vector<uint8_t> &bytes)
{
    try {
        bytes.assign(stream.data, stream.data + stream.size);
    } catch (...) {
        FreeJpegBitstream(stream.data);
        throw;
    }
    if (!FreeJpegBitstream(stream.data)) {
        bytes.clear();
        return false;
    }
    return true;
}

LosslessJpegWriter::~LosslessJpegWriter()
{
    if (handle_ != nullptr) {
        JpegBitstream dropped;
        FinishEncoding(handle_, false, dropped); // releases the context and any stream begun
    }
}

bool LosslessJpegWriter::Open(int32_t x, int32_t y, int32_t p, int32_t nf, JpegBitstream &out)
{
    // The samples are handed to the writer as two-byte values; narrower precisions would need one byte.
    if (handle_ != nullptr || p <= 8 || p > 16 || x <= 0 || y <= 0 || nf <= 0 ||
        int64_t{x} * nf * 2 * y > INT32_MAX) {
        return false;
    }
    if (!OpenWriter(handle_, out)) {
        handle_ = nullptr;
        return false;
    }
    rect_ = DescribeRect(x, y, p, nf);
    coded_ = true;
    return true;
}

bool LosslessJpegWriter::WriteLines(const uint16_t *samples, int32_t lines, JpegBitstream &out)
{
    if (handle_ == nullptr || !coded_ || samples == nullptr) {
        coded_ = false;
        return false;
    }
    rect_.dataSize = rect_.bytesPerLine * lines;
    // The writer only reads the rectangle, so it codes straight from the caller's samples: a copy would
    // hold the same bytes and cost memory.
    rect_.data = const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(samples));
    const JpgStatus status = jpgWriteSpatialFromRect(handle_, &rect_, lines);
    if (status != JPG_OK) {
        NoteFailure(out, "jpgWriteSpatialFromRect", status);
        coded_ = false;
    }
    return coded_;
}

bool LosslessJpegWriter::Finish(JpegBitstream &out)
{
    if (handle_ == nullptr) {
        return false;
    }
    const JpgHandle handle = std::exchange(handle_, nullptr);
    return FinishEncoding(handle, coded_, out);
}

bool EncodeLosslessJpeg(const uint16_t *samples, int32_t x, int32_t y, int32_t p, int32_t nf,
                        JpegBitstream &out)
{
    LosslessJpegWriter writer;
    if (samples == nullptr || !writer.Open(x, y, p, nf, out)) {
        return false;
    }
    writer.WriteLines(samples, y, out);
    return writer.Finish(out);
}

bool EncodeBaselineJpeg(const uint8_t *pixels, int32_t width, int32_t height, int32_t bits, int32_t channels,
                        JpegBitstream &out)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || channels <= 0 || bits <= 0 || bits > 8) {
        return false;
    }
    JpgHandle handle = nullptr;
    if (!OpenWriter(handle, out)) {
        return false;
    }
    JpgRect rect = DescribeRect(width, height, bits, channels);
    if (const JpgStatus status = AllocRectBuffer(rect); status != JPG_OK) {
        NoteFailure(out, "AllocRectBuffer", status);
        return FinishEncoding(handle, false, out);
    }
    RectBufferGuard guard(rect);
    const size_t bytes = size_t(width) * height * channels;
    std::memcpy(rect.data, pixels, bytes);
    if (channels == 3) {
        // The writer takes colour pixels in blue, green, red order.
        for (size_t i = 0; i + 2 < bytes; i += 3) {
            std::swap(rect.data[i], rect.data[i + 2]);
        }
    }
    if (const JpgStatus status = jpgWriteSetNumberOfChannels(handle, channels); status != JPG_OK) {
        NoteFailure(out, "jpgWriteSetNumberOfChannels", status);
        return FinishEncoding(handle, false, out);
    }
    if (const JpgStatus status = jpgWriteFromRect(handle, &rect, height); status != JPG_OK) {
        NoteFailure(out, "jpgWriteFromRect", status);
        return FinishEncoding(handle, false, out);
    }
    return FinishEncoding(handle, true, out);
}
