// A minimal little-endian reader of QRF bytes for the tests, written from the TIFF layout by hand.
#ifndef KLV_TESTS_METADATA_QRFPARSE_H
#define KLV_TESTS_METADATA_QRFPARSE_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct ParsedEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t field;    // value or offset
    std::string bytes; // the value bytes, wherever they lie
};

struct ParsedIfd {
    uint32_t offset;
    std::vector<ParsedEntry> entries;
    uint32_t next;
    const ParsedEntry* Find(uint16_t tag) const
    {
        for (const ParsedEntry& e : entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }
};

inline uint32_t LeAt(const std::vector<uint8_t>& f, size_t at, int bytes)
{
    if (at + bytes > f.size())
        throw std::out_of_range("read past the end of the file");
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | f[at + i];
    return v;
}

inline uint32_t TypeBytes(uint16_t type)
{
    static const uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type <= 12 ? sizes[type] : 0;
}

inline ParsedIfd ParseIfd(const std::vector<uint8_t>& f, uint32_t offset)
{
    ParsedIfd ifd{offset, {}, 0};
    const uint32_t n = LeAt(f, offset, 2);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = offset + 2 + 12 * i;
        ParsedEntry e{static_cast<uint16_t>(LeAt(f, at, 2)), static_cast<uint16_t>(LeAt(f, at + 2, 2)),
                      LeAt(f, at + 4, 4), LeAt(f, at + 8, 4), {}};
        const uint64_t size = uint64_t{e.count} * TypeBytes(e.type);
        const size_t from = size > 4 ? e.field : at + 8;
        // The MakerNote's bytes are the maker-note IFD itself; the tests read it as an IFD instead.
        if (e.tag != 0x927C) {
            if (from + size > f.size())
                throw std::out_of_range("value past the end of the file");
            e.bytes.assign(reinterpret_cast<const char*>(f.data()) + from, size);
        }
        ifd.entries.push_back(e);
    }
    ifd.next = LeAt(f, offset + 2 + 12 * n, 4);
    return ifd;
}

// Value i of a 1-, 2- or 4-byte entry, or half i of a rational array (numerator, denominator, ...).
inline uint32_t NumberAt(const ParsedEntry& e, size_t i)
{
    const uint32_t unit = TypeBytes(e.type) == 8 ? 4 : TypeBytes(e.type);
    std::vector<uint8_t> bytes(e.bytes.begin(), e.bytes.end());
    return LeAt(bytes, i * unit, static_cast<int>(unit));
}

inline std::vector<uint32_t> Numbers(const ParsedEntry& e)
{
    const uint32_t unit = TypeBytes(e.type) == 8 ? 4 : TypeBytes(e.type);
    std::vector<uint32_t> out;
    for (size_t i = 0; unit != 0 && i < e.bytes.size() / unit; ++i)
        out.push_back(NumberAt(e, i));
    return out;
}

#endif
