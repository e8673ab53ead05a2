// TiffHeader: byte order, magic and first IFD offset of a TIFF tree, and the stream the tree is read
// from (none for a tree built in memory). All numbers of the tree are converted in one place: here.
#ifndef KLV_TIFF_TIFFHEADER_H
#define KLV_TIFF_TIFFHEADER_H

#include "tiff/ByteOrder.h"
#include "tiff/TiffTypes.h"

#include <cstdint>

class MemoryStream;
class Stream;

class TiffHeader {
public:
    // Reads the header from the start of stream, which gets a reference of the header's own.
    explicit TiffHeader(MemoryStream *stream);
    // A header for a tree built in memory: no stream.
    TiffHeader(uint16_t byteOrder, uint16_t magic, uint32_t firstIfdOffset);
    TiffHeader(const TiffHeader &) = delete;
    TiffHeader &operator=(const TiffHeader &) = delete;
    virtual ~TiffHeader();

    uint16_t ByteOrder() const { return byteOrder_; }
    uint16_t Magic() const { return magic_; }
    uint32_t FirstIfdOffset() const { return firstIfdOffset_; }
    MemoryStream *GetStream() const { return stream_; }
    bool IsLittleEndian() const { return byteOrder_ == kByteOrderLittle; }

    // Reads at offset (or at the stream's position for kCurrentPosition) and converts; 0 when the read
    // fails or comes short.
    static constexpr int64_t kCurrentPosition = -1;
    uint16_t ReadU16(MemoryStream *stream, int64_t offset) const;
    uint32_t ReadU32(MemoryStream *stream, int64_t offset) const;

    // Bounded read of the header's stream: at most n bytes from offset; returns how many arrived.
    // An offset outside the stream (or with no stream) delivers nothing.
    uint32_t ReadAt(uint32_t offset, void *destination, uint32_t n) const;

    // Conversions between the tree's byte order and numbers.
    uint16_t Load16(const uint8_t *p) const { return LoadU16(p, IsLittleEndian()); }
    uint32_t Load32(const uint8_t *p) const { return LoadU32(p, IsLittleEndian()); }
    void Store16(uint8_t *p, uint16_t v) const { StoreU16(p, v, IsLittleEndian()); }
    void Store32(uint8_t *p, uint32_t v) const { StoreU32(p, v, IsLittleEndian()); }
    // Writes a number in the tree's byte order; false when the stream did not take all bytes.
    bool WriteU16(Stream &stream, uint16_t v) const;
    bool WriteU32(Stream &stream, uint32_t v) const;

    // Entries copy their values out of the stream while this budget lasts; past it they read from the
    // stream on each access, which gives the same bytes. The budget is what a conversion can use, not
    // what a file can claim: it reads a few texts, a 1000-byte window of the settings text and single
    // numbers from the input's tags, so a fixed 1 MiB covers every valid file many times over, while
    // values that point into megabytes of padding (or overlap one another) cost nothing.
    static constexpr uint64_t kValueCopyBudget = uint64_t{1} << 20;
    bool ReserveValueCopy(uint64_t bytes);

private:
    uint16_t byteOrder_ = 0;
    uint16_t magic_ = 0;
    uint32_t firstIfdOffset_ = 0;
    MemoryStream *stream_ = nullptr;
    uint64_t valueCopyBudget_ = 0;
};

// Positions the stream at an absolute offset from a file; false when it lies outside the stream.
bool SeekToOffset(MemoryStream &stream, uint32_t offset);

#endif
