// A small TIFF byte builder for sample raw files, in either byte order. Blocks and IFDs are appended in
// the order they are made, each at an even offset; IFD entries are sorted by tag and their out-of-line
// values follow the IFD.
#ifndef KLV_TOOLS_TIFFBUILDER_H
#define KLV_TOOLS_TIFFBUILDER_H

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TiffBuilder {
public:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> value; // in the file's byte order
    };

    explicit TiffBuilder(bool bigEndian);

    Entry Ascii(uint16_t tag, const std::string &text) const; // with its terminator
    Entry Bytes(uint16_t tag, std::span<const uint8_t> values) const;
    Entry Shorts(uint16_t tag, std::span<const uint16_t> values) const;
    Entry Longs(uint16_t tag, std::span<const uint32_t> values) const;
    Entry Short(uint16_t tag, uint16_t value) const { return Shorts(tag, std::span(&value, 1)); }
    Entry Long(uint16_t tag, uint32_t value) const { return Longs(tag, std::span(&value, 1)); }
    // RATIONAL (signed = false) or SRATIONAL pairs of numerator and denominator.
    Entry Rationals(uint16_t tag, std::span<const std::pair<int32_t, int32_t>> values, bool isSigned) const;

    // Appends bytes at the next even offset and returns that offset.
    uint32_t AppendBlock(std::span<const uint8_t> bytes);
    // Appends an IFD (next offset 0) and its value area; returns the IFD's offset.
    uint32_t AppendIfd(std::vector<Entry> entries);
    // Writes the header with IFD0 at the given offset and hands out the file.
    std::vector<uint8_t> Finish(uint32_t ifd0Offset);

    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    void Put16(std::vector<uint8_t> &out, uint16_t v) const;
    void Put32(std::vector<uint8_t> &out, uint32_t v) const;
    void Align();

    bool bigEndian_;
    std::vector<uint8_t> bytes_;
};

#endif
