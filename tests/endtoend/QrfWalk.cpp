/*
 * An independent TIFF walker for the tests that reads IFDs straight from bytes, without the
 * library's TIFF code. It follows the next-offset chain and works out value sizes and where each
 * IFD's value area ends. Le16 and Le32 always read little-endian, so only "II" files are read
 * correctly.
 */
#include "QrfWalk.h"

namespace {

// Element sizes of TIFF field types 1..12. Unknown types give 0, so their Size is 0.
uint32_t TypeBytes(uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

} // namespace

uint32_t WalkEntry::Size() const
{
    // For example, three RATIONALs (type 5) take 3 × 8 = 24 bytes.
    return count * TypeBytes(type);
}

const WalkEntry *WalkIfd::Find(uint16_t tag) const
{
    // The first entry with the tag wins, and later duplicates are ignored.
    for (const WalkEntry &e : entries) {
        if (e.tag == tag) {
            return &e;
        }
    }
    return nullptr;
}

uint32_t WalkIfd::End() const
{
    // The IFD itself is a 2-byte count, 12 bytes per entry and a 4-byte next offset. Five entries
    // at offset 1000 end at 1066. A 7-byte out-of-line value at 1100 is padded to end at 1108.
    uint32_t end = offset + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    for (const WalkEntry &e : entries) {
        if (e.OutOfLine()) {
            const uint32_t valueEnd = e.field + e.Size() + (e.Size() % 2);
            end = valueEnd > end ? valueEnd : end;
        }
    }
    return end;
}

uint16_t Le16(std::span<const uint8_t> f, size_t offset)
{
    return static_cast<uint16_t>(f[offset] | f[offset + 1] << 8);
}

uint32_t Le32(std::span<const uint8_t> f, size_t offset)
{
    return uint32_t{f[offset]} | uint32_t{f[offset + 1]} << 8 | uint32_t{f[offset + 2]} << 16 |
           uint32_t{f[offset + 3]} << 24;
}

std::optional<WalkIfd> ReadIfd(std::span<const uint8_t> f, uint32_t offset)
{
    // Both bounds are checked in 64 bits, so offsets near 4 GiB cannot wrap. If the entries plus
    // the next offset do not fit, the result is nullopt.
    if (uint64_t{offset} + 2 > f.size()) {
        return std::nullopt;
    }
    WalkIfd ifd;
    ifd.offset = offset;
    const uint16_t n = Le16(f, offset);
    if (uint64_t{offset} + 2 + 12ull * n + 4 > f.size()) {
        return std::nullopt;
    }
    for (uint16_t i = 0; i < n; ++i) {
        const size_t p = offset + 2 + 12 * size_t{i};
        // Each entry is read as tag, type, count and field, in that order.
        ifd.entries.push_back({Le16(f, p), Le16(f, p + 2), Le32(f, p + 4), Le32(f, p + 8)});
    }
    ifd.next = Le32(f, offset + 2 + 12 * size_t{n});
    return ifd;
}

std::vector<WalkIfd> ReadChain(std::span<const uint8_t> f, size_t max)
{
    std::vector<WalkIfd> chain;
    // A file shorter than 8 bytes gives an empty chain.
    uint32_t offset = f.size() >= 8 ? Le32(f, 4) : 0;
    // max bounds the walk, so next offsets that form a loop still end. An unreadable IFD stops the
    // walk and keeps what was read so far.
    while (offset != 0 && chain.size() < max) {
        const auto ifd = ReadIfd(f, offset);
        if (!ifd) {
            break;
        }
        chain.push_back(*ifd);
        offset = ifd->next;
    }
    return chain;
}

uint32_t SingleValue(const WalkEntry &e)
{
    // Any other type, including LONG, returns the whole field.
    return e.type == 3 ? (e.field & 0xFFFF) : e.field; // a SHORT sits in the first two (low) bytes
}
