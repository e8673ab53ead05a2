// MemoryStream: a byte stream over one growable heap buffer. The input file, every IFD value area and
// the finished output file live in one. Length and buffer size are the same number: growth is exact.
// A stream can also be a read-only view of bytes it does not own: the input of a conversion is read
// where the caller holds it, so that a conversion keeps no second copy of a file that may be large.
#ifndef KLV_TIFF_MEMORYSTREAM_H
#define KLV_TIFF_MEMORYSTREAM_H

#include "tiff/Stream.h"

#include <memory>

constexpr uint32_t kMemoryStreamKind = 7;

// Asks for a stream whose bytes start undefined: its writer overwrites every one of them.
struct UnsetBytes {};
inline constexpr UnsetBytes kUnsetBytes{};

class MemoryStream : public Stream {
public:
    // A stream of capacity bytes (zero-filled); length 0 when they cannot be allocated.
    explicit MemoryStream(uint32_t capacity);
    // The same without the zero fill.
    MemoryStream(uint32_t capacity, UnsetBytes);
    // A read-only view of length bytes at data, which must outlive the stream. Writes store nothing
    // (they report 0 bytes and mark the stream failed).
    MemoryStream(const uint8_t *data, uint32_t length);

    // Short at the end: copies what is left and reports the count; status is always 0.
    int32_t Read(uint32_t n, void *destination, uint32_t *count) override;
    // Grows the buffer to exactly position + n when needed. A write that cannot grow (no memory, or a
    // length past 4 GiB, or no source bytes) writes nothing, reports 0 bytes and marks the stream failed.
    int32_t Write(uint32_t n, const void *source, uint32_t *count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell(uint32_t *position) override;
    int32_t GetLength(uint32_t *length) override;
    // The buffer of a stream that owns it; nullptr for a read-only view.
    virtual uint8_t *GetData();
    // The bytes of the stream, owned or viewed.
    const uint8_t *Data() const { return view_ ? view_ : buffer_; }
    // Hands the owned block to the caller (who gives it back with KeptRelease, or FreeBuffer for a QRF
    // file) and leaves the stream empty; nullptr for a view.
    uint8_t *TakeBuffer();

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
    const uint8_t *view_ = nullptr; // set for a read-only view; buffer_ is then null
    bool writeFailed_ = false;
};

// Holds one counted reference to a stream and releases it when it goes out of scope.
struct ReleaseStream {
    void operator()(Stream *stream) const { stream->Release(); }
};
using MemoryStreamRef = std::unique_ptr<MemoryStream, ReleaseStream>;

#endif
