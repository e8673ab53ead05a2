// Builds the DNG wrapper described in MinimalDng.h. Tags are written in ascending order, values longer
// than four bytes follow the IFD, and the strip comes last.
#include "MinimalDng.h"

#include <cstring>
#include <string_view>

namespace klvbench {
namespace {

enum TiffType : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4 };

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> value; // little-endian bytes
};

void PutU16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

Entry Shorts(uint16_t tag, std::initializer_list<uint16_t> values)
{
    Entry e{tag, kShort, static_cast<uint32_t>(values.size()), {}};
    for (uint16_t v : values)
        PutU16(e.value, v);
    return e;
}

Entry Long(uint16_t tag, uint32_t value)
{
    Entry e{tag, kLong, 1, {}};
    PutU32(e.value, value);
    return e;
}

Entry Bytes(uint16_t tag, std::initializer_list<uint8_t> values)
{
    return Entry{tag, kByte, static_cast<uint32_t>(values.size()), std::vector<uint8_t>(values)};
}

Entry Text(uint16_t tag, std::string_view text)
{
    Entry e{tag, kAscii, static_cast<uint32_t>(text.size() + 1), {}};
    e.value.assign(text.begin(), text.end());
    e.value.push_back(0);
    return e;
}

} // namespace

std::vector<uint8_t> MakeMinimalDng(std::span<const uint8_t> losslessStream, const DngFrame &frame)
{
    constexpr uint16_t kStripOffsets = 273;
    // CFAPattern colours: 0 red, 1 green, 2 blue. Even rows hold green then red, odd rows blue then green.
    std::vector<Entry> entries = {
        Long(254, 0), // NewSubFileType: the main image
        Long(256, frame.width),
        Long(257, frame.height),
        Shorts(258, {frame.bitsPerSample}),
        Shorts(259, {7}),     // Compression: JPEG (lossless, as DNG uses it)
        Shorts(262, {32803}), // PhotometricInterpretation: CFA
        Text(271, "KLV bench"),
        Text(272, "KLV bench mosaic"),
        Long(kStripOffsets, 0), // patched below
        Shorts(277, {1}),       // SamplesPerPixel
        Long(278, frame.height),
        Long(279, static_cast<uint32_t>(losslessStream.size())),
        Shorts(33421, {2, 2}),      // CFARepeatPatternDim
        Bytes(33422, {1, 0, 2, 1}), // CFAPattern
        Bytes(50706, {1, 4, 0, 0}), // DNGVersion
    };

    constexpr uint32_t kHeaderSize = 8;
    const uint32_t ifdSize = static_cast<uint32_t>(2 + 12 * entries.size() + 4);
    std::vector<uint8_t> outOfLine;
    std::vector<uint8_t> ifd;
    PutU16(ifd, static_cast<uint16_t>(entries.size()));
    std::size_t stripOffsetsField = 0;
    for (const Entry &e : entries) {
        PutU16(ifd, e.tag);
        PutU16(ifd, e.type);
        PutU32(ifd, e.count);
        if (e.tag == kStripOffsets)
            stripOffsetsField = ifd.size();
        if (e.value.size() <= 4) {
            std::vector<uint8_t> field = e.value;
            field.resize(4, 0);
            ifd.insert(ifd.end(), field.begin(), field.end());
        } else {
            PutU32(ifd, static_cast<uint32_t>(kHeaderSize + ifdSize + outOfLine.size()));
            outOfLine.insert(outOfLine.end(), e.value.begin(), e.value.end());
            if (outOfLine.size() % 2 != 0)
                outOfLine.push_back(0); // TIFF values start on word boundaries
        }
    }
    PutU32(ifd, 0); // no next IFD

    const uint32_t stripOffset = static_cast<uint32_t>(kHeaderSize + ifd.size() + outOfLine.size());
    for (int i = 0; i < 4; ++i)
        ifd[stripOffsetsField + i] = static_cast<uint8_t>(stripOffset >> (8 * i));

    std::vector<uint8_t> dng = {'I', 'I', 42, 0};
    PutU32(dng, kHeaderSize);
    dng.reserve(stripOffset + losslessStream.size());
    dng.insert(dng.end(), ifd.begin(), ifd.end());
    dng.insert(dng.end(), outOfLine.begin(), outOfLine.end());
    dng.insert(dng.end(), losslessStream.begin(), losslessStream.end());
    return dng;
}

} // namespace klvbench
