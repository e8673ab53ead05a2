// A bounds-checked walk over just the entries FindRawStrip needs, in either byte order.
#include "RawStrip.h"

#include <optional>

namespace klvbench {
namespace {

// A read-only view of a TIFF file in which every read is bounds-checked: a value that does not fit
// inside the file gives std::nullopt instead of a value.
class TiffView {
public:
    explicit TiffView(std::span<const uint8_t> file) : file_(file)
    {
        // Only a leading "MM" selects big-endian; anything else, including a file shorter than two
        // bytes, is read as little-endian.
        bigEndian_ = file.size() >= 2 && file[0] == 'M' && file[1] == 'M';
    }

    std::optional<uint32_t> U16(uint64_t at) const { return Load(at, 2); }
    std::optional<uint32_t> U32(uint64_t at) const { return Load(at, 4); }

    // Value `index` of the entry `tag` in the IFD at `ifd` (SHORT or LONG), when present and in range.
    std::optional<uint32_t> Value(uint32_t ifd, uint16_t tag, uint32_t index) const
    {
        const auto count = U16(ifd);
        if (!count)
            return std::nullopt;
        for (uint32_t i = 0; i < *count; ++i) {
            // Each entry is 12 bytes and follows the 2-byte entry count. The arithmetic is 64-bit,
            // so a large count or offset cannot wrap around.
            const uint64_t entry = uint64_t{ifd} + 2 + 12 * uint64_t{i};
            if (U16(entry) != tag)
                continue;
            const auto type = U16(entry + 2);
            const auto n = U32(entry + 4);
            if (!type || !n || index >= *n)
                return std::nullopt;
            // Only SHORT (3, two bytes) and LONG (4, four bytes) are accepted; any other type
            // makes the lookup fail.
            const uint32_t size = *type == 3 ? 2 : *type == 4 ? 4 : 0;
            if (size == 0)
                return std::nullopt;
            const uint64_t bytes = uint64_t{*n} * size;
            uint64_t at = entry + 8;
            // Values of up to four bytes sit in the entry itself; longer ones sit at the offset
            // stored there. For example, two LONGs take 8 bytes, so value 1 is read at offset + 4.
            if (bytes > 4) {
                const auto offset = U32(entry + 8);
                if (!offset)
                    return std::nullopt;
                at = *offset;
            }
            return size == 2 ? U16(at + 2 * uint64_t{index}) : U32(at + 4 * uint64_t{index});
        }
        // The tag is not in this IFD.
        return std::nullopt;
    }

private:
    std::optional<uint32_t> Load(uint64_t at, unsigned bytes) const
    {
        // `at` is 64-bit, so an offset near 2^32 plus the width cannot wrap and slip past this
        // check.
        if (at + bytes > file_.size())
            return std::nullopt;
        uint32_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            // Big-endian reads the bytes in file order. Little-endian reads them from the last
            // byte back to the first, so v always ends up most significant byte first.
            const uint32_t b = file_[at + (bigEndian_ ? i : bytes - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }

    std::span<const uint8_t> file_;
    bool bigEndian_ = false;
};

} // namespace

// Follows the header's IFD0 offset at byte 4, then SubIFDs value 1 (the second sub-IFD), then that
// IFD's first strip offset and byte count. The strip must end within the file.
std::span<const uint8_t> FindRawStrip(std::span<const uint8_t> file)
{
    constexpr uint16_t kStripOffsets = 273, kStripByteCounts = 279, kSubIfds = 330;
    const TiffView tiff(file);
    const auto ifd0 = tiff.U32(4);
    if (!ifd0)
        return {};
    const auto rawIfd = tiff.Value(*ifd0, kSubIfds, 1);
    if (!rawIfd)
        return {};
    const auto offset = tiff.Value(*rawIfd, kStripOffsets, 0);
    const auto count = tiff.Value(*rawIfd, kStripByteCounts, 0);
    if (!offset || !count || uint64_t{*offset} + *count > file.size())
        return {};
    return file.subspan(*offset, *count);
}

// Treats the 32-bit value at byte 12 of the header as an IFD offset and returns that IFD's first
// StripByteCounts value; any missing or out-of-range step gives 0.
uint32_t QrfRawImageBytes(std::span<const uint8_t> qrf)
{
    constexpr uint16_t kStripByteCounts = 279;
    const TiffView tiff(qrf);
    const auto ifd3 = tiff.U32(12);
    return ifd3 ? tiff.Value(*ifd3, kStripByteCounts, 0).value_or(0) : 0;
}

} // namespace klvbench
