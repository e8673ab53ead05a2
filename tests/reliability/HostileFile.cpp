/*
 * Reads and patches little-endian TIFF structures in a byte vector. EntryPosition locates a
 * 12-byte IFD entry, RawIfd and PrivateIfd follow IFD0 entries to their IFDs, and SetCount and
 * SetField rewrite an entry's count or value. Reads and writes that fall outside the bytes throw.
 */
#include "HostileFile.h"

#include <stdexcept>

uint32_t GetLe32(const Bytes &f, size_t at)
{
    // Throws instead of reading past the end, so a damaged file fails the test rather than reading
    // memory outside it.
    if (at + 4 > f.size())
        throw std::out_of_range("read past the test file");
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

void PutLe32(Bytes &f, size_t at, uint32_t value)
{
    if (at + 4 > f.size())
        throw std::out_of_range("write past the test file");
    for (int b = 0; b < 4; ++b)
        f[at + b] = static_cast<uint8_t>(value >> (8 * b));
}

// An IFD starts with a 16-bit entry count, followed by 12-byte entries that begin with their tag.
size_t EntryPosition(const Bytes &f, uint32_t ifdOffset, uint16_t tag)
{
    const uint32_t count = f.at(ifdOffset) | f.at(ifdOffset + 1) << 8;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t p = ifdOffset + 2 + 12 * size_t{i};
        if ((f.at(p) | f.at(p + 1) << 8) == tag)
            return p;
    }
    return 0;
}

static size_t RequireEntry(const Bytes &f, uint32_t ifd, uint16_t tag)
{
    const size_t p = EntryPosition(f, ifd, tag);
    if (p == 0)
        throw std::runtime_error("sample file lacks a tag the test patches");
    return p;
}

uint32_t Ifd0(const Bytes &f)
{
    return GetLe32(f, 4);
}

uint32_t RawIfd(const Bytes &f)
{
    // SubIFDs' value field points at its array of offsets; the 4 bytes at +4 are the second one.
    return GetLe32(f, GetLe32(f, RequireEntry(f, Ifd0(f), 330) + 8) + 4);
}

uint32_t PrivateIfd(const Bytes &f)
{
    return GetLe32(f, RequireEntry(f, Ifd0(f), 33424) + 8);
}

void SetCount(Bytes &f, uint32_t ifd, uint16_t tag, uint32_t count)
{
    PutLe32(f, RequireEntry(f, ifd, tag) + 4, count);
}

void SetField(Bytes &f, uint32_t ifd, uint16_t tag, uint32_t field)
{
    PutLe32(f, RequireEntry(f, ifd, tag) + 8, field);
}

uint32_t Append(Bytes &f, const Bytes &tail)
{
    // A zero byte is added when the size is odd, so the returned offset is even.
    if (f.size() % 2)
        f.push_back(0);
    const auto at = static_cast<uint32_t>(f.size());
    f.insert(f.end(), tail.begin(), tail.end());
    return at;
}

size_t SegmentPosition(const Bytes &stream, uint8_t marker)
{
    size_t p = 2; // past SOI
    // The walk stops at SOS, where entropy-coded data begins; each segment's big-endian length
    // counts itself, so the next marker is 2 + length further on.
    while (p + 4 <= stream.size() && stream[p] == 0xFF) {
        const uint8_t m = stream[p + 1];
        if (m == marker)
            return p + 2;
        if (m == 0xDA)
            return 0;
        p += 2 + (size_t{stream[p + 2]} << 8 | stream[p + 3]);
    }
    return 0;
}
