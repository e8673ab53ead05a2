// MemoryStream: a byte stream over one growable heap buffer. The input file, every IFD value area and
// the finished output file live in one. Length and buffer size are the same number: growth is exact.
#ifndef KLV_TIFF_MEMORYSTREAM_H
#define KLV_TIFF_MEMORYSTREAM_H

#include "tiff/Stream.h"

#include <memory>

constexpr uint32_t kMemoryStreamKind = 7;

class MemoryStream : public Stream {
public:
    // A stream of capacity bytes (zero-filled); length 0 when they cannot be allocated.
    explicit MemoryStream(uint32_t capacity);

    // Short at the end: copies what is left and reports the count; status is always 0.
    int32_t Read(uint32_t n, void *destination, uint32_t *count) override;
    // Grows the buffer to exactly position + n when needed. A write that cannot grow (no memory, or a
    // length past 4 GiB, or no source bytes) writes nothing, reports 0 bytes and marks the stream failed.
    int32_t Write(uint32_t n, const void *source, uint32_t *count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell(uint32_t *position) override;
    int32_t GetLength(uint32_t *length) override;
    virtual uint8_t *GetData();

    // Sticky: true once any write could not store its bytes. Writers check it before they trust
    // what they produced, since Write itself reports success.
    bool HasWriteFailed() const { return writeFailed_; }
    uint32_t Length() const { return length_; }
    uint32_t Position() const { return position_; }

protected:
    ~MemoryStream() override;

private:
    uint32_t length_ = 0;
    uint32_t position_ = 0;
    uint8_t *buffer_ = nullptr;
    bool writeFailed_ = false;
};

// Holds one counted reference to a stream and releases it when it goes out of scope.
struct ReleaseStream {
    void operator()(Stream *stream) const { stream->Release(); }
};
using MemoryStreamRef = std::unique_ptr<MemoryStream, ReleaseStream>;

#endif
