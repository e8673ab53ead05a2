// Bounds-checked TIFF access for the pipeline: every read goes through Range, which checks in 64 bits.
#include "pipeline/RawFileView.h"

#include "tiff/ByteOrder.h"
#include "tiff/TiffTypes.h"

namespace {

constexpr uint16_t kTypeIfd = 13; // TIFF-EP: a LONG that points to an IFD
// Each IFD entry takes 12 bytes: tag (2), type (2), count (4), then the value itself or its offset
// (4), as FindTag reads them at p, p + 2, p + 4 and p + 8.
constexpr uint64_t kEntrySize = 12;

} // namespace

uint16_t RawFileView::Load16(const uint8_t *p) const
{
    return LoadU16(p, !bigEndian_);
}

uint32_t RawFileView::Load32(const uint8_t *p) const
{
    return LoadU32(p, !bigEndian_);
}

std::optional<std::span<const uint8_t>> RawFileView::Range(uint64_t offset, uint64_t length) const
{
    const uint64_t size = file_.size();
    // Checking length against size - offset, only after offset <= size holds, means offset +
    // length is never formed and cannot wrap; an offset equal to the size with length 0 yields an
    // empty span.
    if (offset > size || length > size - offset) {
        return std::nullopt;
    }
    return file_.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
}

std::optional<uint16_t> RawFileView::U16(uint64_t offset) const
{
    const auto bytes = Range(offset, 2);
    return bytes ? std::optional<uint16_t>(Load16(bytes->data())) : std::nullopt;
}

std::optional<uint32_t> RawFileView::U32(uint64_t offset) const
{
    const auto bytes = Range(offset, 4);
    return bytes ? std::optional<uint32_t>(Load32(bytes->data())) : std::nullopt;
}

std::optional<RawTag> RawFileView::FindTag(uint64_t ifdOffset, uint16_t tag) const
{
    // An IFD begins with its 2-byte entry count; an unreadable count means no tag is found.
    const auto count = U16(ifdOffset);
    if (!count) {
        return std::nullopt;
    }
    for (uint64_t i = 0; i < *count; ++i) {
        // Entry i starts after the count at ifdOffset + 2 + 12i; entry 3, for example, starts at
        // ifdOffset + 38.
        const uint64_t position = ifdOffset + 2 + kEntrySize * i;
        const auto entry = Range(position, kEntrySize);
        if (!entry) {
            return std::nullopt; // the IFD runs past the end of the file: no later entry exists either
        }
        const uint8_t *p = entry->data();
        if (Load16(p) == tag) {
            // The entry's own position is kept so that ValueBytes can find values stored inline at
            // position + 8.
            return RawTag{tag, Load16(p + 2), Load32(p + 4), Load32(p + 8), position};
        }
    }
    return std::nullopt;
}

std::optional<std::span<const uint8_t>> RawFileView::ValueBytes(const RawTag &entry,
                                                                uint32_t elementSize) const
{
    // Computed in 64 bits, so a 32-bit count times the element size cannot overflow. Four bytes or
    // fewer lie inline: 2 SHORTs (4 bytes) are read from the entry, while 3 SHORTs (6 bytes) are
    // read at valueField.
    const uint64_t size = uint64_t{entry.count} * elementSize;
    if (size <= 4) {
        return Range(entry.entryPosition + 8, size);
    }
    return Range(entry.valueField, size);
}

bool RawFileView::ReadIntegers(const RawTag &entry, uint32_t n, std::vector<int64_t> &values) const
{
    uint32_t size = 0;
    bool isSigned = false;
    switch (entry.type) {
    case TiffType::SByte:
        isSigned = true;
        [[fallthrough]];
    case TiffType::Byte:
        size = 1;
        break;
    case TiffType::SShort:
        isSigned = true;
        [[fallthrough]];
    case TiffType::Short:
        size = 2;
        break;
    case TiffType::SLong:
        isSigned = true;
        [[fallthrough]];
    case TiffType::Long:
        size = 4;
        break;
    default:
        return false; // texts, rationals, floats and unknown types hold no table of integers
    }
    // A request beyond the stored count fails rather than reading past the table.
    if (n > entry.count) {
        return false;
    }
    // Where the values lie follows from the whole count; only the first n of them are read.
    const auto all = ValueBytes(entry, size);
    if (!all) {
        return false;
    }
    values.resize(n);
    const uint8_t *p = all->data();
    for (uint32_t i = 0; i < n; ++i, p += size) {
        const uint32_t raw = size == 1 ? *p : size == 2 ? Load16(p) : Load32(p);
        const uint32_t signBit = 1u << (8 * size - 1);
        // Sign extension by subtracting twice the sign bit: an SSHORT holding 0xFFFF has signBit
        // 0x8000, so 65535 - 65536 gives -1.
        values[i] = isSigned && (raw & signBit) ? int64_t{raw} - 2 * int64_t{signBit} : int64_t{raw};
    }
    return true;
}

std::optional<uint32_t> RawFileView::FirstValue(const RawTag &entry) const
{
    // An entry with no values has no first value.
    if (entry.count == 0) {
        return std::nullopt;
    }
    if (entry.type == TiffType::Short) {
        const auto bytes = ValueBytes(entry, 2);
        return bytes ? std::optional<uint32_t>(Load16(bytes->data())) : std::nullopt;
    }
    if (entry.type == TiffType::Long || entry.type == kTypeIfd) {
        return LongAt(entry, 0);
    }
    return std::nullopt;
}

std::optional<uint32_t> RawFileView::LongAt(const RawTag &entry, uint32_t index) const
{
    if (index >= entry.count) {
        return std::nullopt;
    }
    const auto bytes = ValueBytes(entry, 4);
    if (!bytes) {
        return std::nullopt;
    }
    // ValueBytes already checked count * 4 bytes, and index < count, so these 4 bytes lie inside
    // that range.
    return Load32(bytes->data() + uint64_t{index} * 4);
}
