// A minimal little-endian TIFF walker for checking QRF files in tests, written from the file format alone
// (independent of the library's reader and writer).
#ifndef KLV_TESTS_QRFWALK_H
#define KLV_TESTS_QRFWALK_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct WalkEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t field; // value or offset
    uint32_t Size() const;
    bool OutOfLine() const { return Size() > 4; }
};

struct WalkIfd {
    uint32_t offset = 0;
    std::vector<WalkEntry> entries;
    uint32_t next = 0;
    const WalkEntry *Find(uint16_t tag) const;
    // One past the IFD's value area: its entries, next offset and out-of-line values (each padded to even).
    uint32_t End() const;
};

uint16_t Le16(std::span<const uint8_t> f, size_t offset);
uint32_t Le32(std::span<const uint8_t> f, size_t offset);

// The IFD at offset; nothing when it does not fit in the file.
std::optional<WalkIfd> ReadIfd(std::span<const uint8_t> f, uint32_t offset);
// The main chain from the header's first IFD, at most max IFDs.
std::vector<WalkIfd> ReadChain(std::span<const uint8_t> f, size_t max = 8);
// Value of a one-value SHORT or LONG entry.
uint32_t SingleValue(const WalkEntry &e);

#endif
