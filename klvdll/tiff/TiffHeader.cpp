// TiffHeader: reading the header and the bounded, converted reads and writes the whole tree uses.
#include "tiff/TiffHeader.h"

#include "tiff/MemoryStream.h"

#include <cstdint>

bool SeekToOffset(MemoryStream &stream, uint32_t offset)
{
    // A 32-bit seek cannot name offsets past 2 GiB; no stream of this library is that long.
    if (offset > stream.Length() || offset > uint32_t{INT32_MAX})
        return false;
    return stream.Seek(static_cast<int32_t>(offset), kSeekStart) == kStreamOk;
}

TiffHeader::TiffHeader(MemoryStream *stream) : stream_(stream)
{
    if (!stream_)
        return;
    stream_->AddRef();
    valueCopyBudget_ = kValueCopyBudget;
    uint8_t order[2];
    if (ReadAt(0, order, 2) < 2)
        return;
    // The mark is kept as the two bytes read in host order, so 0x4949 means "II" on every host.
    byteOrder_ = static_cast<uint16_t>((order[0] << 8) | order[1]);
    magic_ = ReadU16(stream_, kCurrentPosition);
    firstIfdOffset_ = ReadU32(stream_, kCurrentPosition);
}

TiffHeader::TiffHeader(uint16_t byteOrder, uint16_t magic, uint32_t firstIfdOffset)
    : byteOrder_(byteOrder), magic_(magic), firstIfdOffset_(firstIfdOffset)
{
}

TiffHeader::~TiffHeader()
{
    if (stream_)
        stream_->Release();
}

// Reads exactly n bytes at offset (or at the position); false when they are not all there.
static bool ReadExact(MemoryStream *stream, int64_t offset, uint8_t *bytes, uint32_t n)
{
    if (!stream)
        return false;
    if (offset != TiffHeader::kCurrentPosition &&
        (offset < 0 || offset > UINT32_MAX || !SeekToOffset(*stream, static_cast<uint32_t>(offset))))
        return false;
    uint32_t got = 0;
    stream->Read(n, bytes, &got);
    return got == n;
}

uint16_t TiffHeader::ReadU16(MemoryStream *stream, int64_t offset) const
{
    uint8_t bytes[2];
    return ReadExact(stream, offset, bytes, 2) ? Load16(bytes) : 0;
}

uint32_t TiffHeader::ReadU32(MemoryStream *stream, int64_t offset) const
{
    uint8_t bytes[4];
    return ReadExact(stream, offset, bytes, 4) ? Load32(bytes) : 0;
}

uint32_t TiffHeader::ReadAt(uint32_t offset, void *destination, uint32_t n) const
{
    uint32_t got = 0;
    if (stream_ && SeekToOffset(*stream_, offset))
        stream_->Read(n, destination, &got);
    return got;
}

bool TiffHeader::WriteU16(Stream &stream, uint16_t v) const
{
    uint8_t bytes[2];
    uint32_t put = 0;
    Store16(bytes, v);
    stream.Write(2, bytes, &put);
    return put == 2;
}

bool TiffHeader::WriteU32(Stream &stream, uint32_t v) const
{
    uint8_t bytes[4];
    uint32_t put = 0;
    Store32(bytes, v);
    stream.Write(4, bytes, &put);
    return put == 4;
}

bool TiffHeader::ReserveValueCopy(uint64_t bytes)
{
    if (bytes > valueCopyBudget_)
        return false;
    valueCopyBudget_ -= bytes;
    return true;
}
