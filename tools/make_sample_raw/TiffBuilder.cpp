// TIFF byte builder for the sample raw generator (the library's writer makes little-endian QRF files only).
#include "TiffBuilder.h"

#include "tiff/ByteOrder.h"
#include "tiff/TiffTypes.h"

#include <algorithm>

// The 8 zero bytes reserve the header that Finish fills in, so the first block lands at offset 8.
TiffBuilder::TiffBuilder(bool bigEndian) : bigEndian_(bigEndian), bytes_(8, 0) {}

// Values are serialised in the file's byte order at entry time, so AppendIfd copies entry bytes
// without knowing their type.
void TiffBuilder::Put16(std::vector<uint8_t> &out, uint16_t v) const
{
    uint8_t b[2];
    StoreU16(b, v, !bigEndian_);
    out.insert(out.end(), b, b + 2);
}

void TiffBuilder::Put32(std::vector<uint8_t> &out, uint32_t v) const
{
    uint8_t b[4];
    StoreU32(b, v, !bigEndian_);
    out.insert(out.end(), b, b + 4);
}

// One zero byte of padding keeps every block and IFD at an even offset, as TIFF offsets must be
// word-aligned.
void TiffBuilder::Align()
{
    if (bytes_.size() % 2 != 0) {
        bytes_.push_back(0);
    }
}

TiffBuilder::Entry TiffBuilder::Ascii(uint16_t tag, const std::string &text) const
{
    // The count includes the terminator: "Vardo" gives count 6 and six bytes, too many for the
    // entry itself, so it goes out of line.
    Entry e{tag, TiffType::Ascii, static_cast<uint32_t>(text.size() + 1), {text.begin(), text.end()}};
    e.value.push_back(0);
    return e;
}

TiffBuilder::Entry TiffBuilder::Bytes(uint16_t tag, std::span<const uint8_t> values) const
{
    return Entry{tag, TiffType::Byte, static_cast<uint32_t>(values.size()), {values.begin(), values.end()}};
}

TiffBuilder::Entry TiffBuilder::Shorts(uint16_t tag, std::span<const uint16_t> values) const
{
    Entry e{tag, TiffType::Short, static_cast<uint32_t>(values.size()), {}};
    for (uint16_t v : values) {
        Put16(e.value, v);
    }
    return e;
}

TiffBuilder::Entry TiffBuilder::Longs(uint16_t tag, std::span<const uint32_t> values) const
{
    Entry e{tag, TiffType::Long, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values) {
        Put32(e.value, v);
    }
    return e;
}

TiffBuilder::Entry TiffBuilder::Rationals(uint16_t tag, std::span<const std::pair<int32_t, int32_t>> values,
                                          bool isSigned) const
{
    Entry e{
        tag, isSigned ? TiffType::SRational : TiffType::Rational, static_cast<uint32_t>(values.size()), {}};
    for (const auto &[numerator, denominator] : values) {
        // The casts keep the two's-complement bits, so an SRATIONAL numerator of -1 is stored as
        // 0xFFFFFFFF.
        Put32(e.value, static_cast<uint32_t>(numerator));
        Put32(e.value, static_cast<uint32_t>(denominator));
    }
    return e;
}

uint32_t TiffBuilder::AppendBlock(std::span<const uint8_t> bytes)
{
    Align();
    const uint32_t offset = Size();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return offset;
}

uint32_t TiffBuilder::AppendIfd(std::vector<Entry> entries)
{
    // TIFF wants ascending tags; std::sort is not stable, so duplicate tags would land in no fixed
    // order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
    Align();
    const uint32_t offset = Size();
    // Values start after the 2-byte count, 12 bytes per entry and the 4-byte next pointer: 13
    // entries at offset 1000 put them at 1000 + 2 + 156 + 4 = 1162.
    uint32_t valueOffset = offset + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    std::vector<uint8_t> ifd, values;
    Put16(ifd, static_cast<uint16_t>(entries.size()));
    for (const Entry &e : entries) {
        Put16(ifd, e.tag);
        Put16(ifd, e.type);
        Put32(ifd, e.count);
        // Four bytes or fewer sit inside the entry, left-justified and padded with zeros: a single
        // Short takes its two bytes plus two zeros.
        if (e.value.size() <= 4) {
            std::vector<uint8_t> field = e.value;
            field.resize(4, 0);
            ifd.insert(ifd.end(), field.begin(), field.end());
        } else {
            Put32(ifd, valueOffset + static_cast<uint32_t>(values.size()));
            values.insert(values.end(), e.value.begin(), e.value.end());
            // Each out-of-line value is padded to even length so the next one also starts at an
            // even offset.
            if (values.size() % 2 != 0) {
                values.push_back(0);
            }
        }
    }
    // A next-IFD offset of 0 ends each chain; the sub-IFDs and the private IFD are reached only
    // through tags.
    Put32(ifd, 0);
    bytes_.insert(bytes_.end(), ifd.begin(), ifd.end());
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return offset;
}

std::vector<uint8_t> TiffBuilder::Finish(uint32_t ifd0Offset)
{
    // The bytes are moved out, so Finish must be the builder's last call.
    bytes_[0] = bytes_[1] = bigEndian_ ? 'M' : 'I';
    StoreU16(&bytes_[2], kTiffMagic, !bigEndian_);
    StoreU32(&bytes_[4], ifd0Offset, !bigEndian_);
    return std::move(bytes_);
}
