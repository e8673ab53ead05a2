// Structure-aware mutation of camera raw files: a map of the file (IFD entries, the raw strip's marker
// segments), then one to three changes to the fields on that map.
#include "QrfMutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagSubIfds = 330;
constexpr uint16_t kTagPrivateIfd = 33424;
constexpr uint16_t kTagExifIfd = 34665;
constexpr size_t kMaxIfds = 16;
constexpr size_t kMaxMarkers = 64;

// Tags the conversion looks at: a changed tag makes one entry stand in for another.
constexpr uint16_t kInterestingTags[] = {256,  257,  258,  259,  262,  271,   272,   273,   277,   279,
                                         291,  305,  306,  315,  330,  33424, 34665, 33434, 33437, 34850,
                                         1005, 1006, 1009, 1016, 1017, 1039,  1040,  2124,  2408};

struct Entry {
    size_t at; // offset of the 12-byte entry
};

struct Segment {
    size_t marker;  // offset of the 0xFF of its marker
    uint8_t code;   // second byte of the marker
    size_t content; // first content byte (after the length field)
    size_t length;  // content bytes that lie inside the file
};

class FileMap {
public:
    FileMap(uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool Parse()
    {
        if (size_ < 8 || !((data_[0] == 'I' && data_[1] == 'I') || (data_[0] == 'M' && data_[1] == 'M')))
            return false;
        little_ = data_[0] == 'I';
        VisitIfd(Get32(4), 0);
        return !entries_.empty();
    }

    uint16_t Get16(size_t at) const
    {
        return little_ ? static_cast<uint16_t>(data_[at] | data_[at + 1] << 8)
                       : static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]);
    }
    uint32_t Get32(size_t at) const
    {
        const uint32_t a = Get16(at), b = Get16(at + 2);
        return little_ ? (b << 16 | a) : (a << 16 | b);
    }
    void Put16(size_t at, uint16_t v)
    {
        data_[at + (little_ ? 0 : 1)] = static_cast<uint8_t>(v);
        data_[at + (little_ ? 1 : 0)] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(size_t at, uint32_t v)
    {
        Put16(at + (little_ ? 0 : 2), static_cast<uint16_t>(v));
        Put16(at + (little_ ? 2 : 0), static_cast<uint16_t>(v >> 16));
    }

    const std::vector<Entry> &Entries() const { return entries_; }
    const std::vector<Segment> &Segments() const { return segments_; }
    size_t Size() const { return size_; }

private:
    bool Inside(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }

    // The value of an entry (its first, or value i of a LONG array), when it lies inside the file.
    bool ValueAt(size_t entry, uint32_t i, uint32_t &value) const
    {
        const uint16_t type = Get16(entry + 2);
        const uint32_t count = Get32(entry + 4);
        const uint32_t unit = type == 3 ? 2 : 4;
        if (i >= count || (type != 3 && type != 4 && type != 13))
            return false;
        const uint64_t total = uint64_t{count} * unit;
        const uint64_t at =
            total <= 4 ? entry + 8 + uint64_t{i} * unit : Get32(entry + 8) + uint64_t{i} * unit;
        if (!Inside(at, unit))
            return false;
        value = unit == 2 ? Get16(static_cast<size_t>(at)) : Get32(static_cast<size_t>(at));
        return true;
    }

    void VisitIfd(uint32_t offset, int depth)
    {
        if (depth > 3 || visited_.size() >= kMaxIfds || !Inside(offset, 2) ||
            std::find(visited_.begin(), visited_.end(), offset) != visited_.end())
            return;
        visited_.push_back(offset);
        const uint16_t count = Get16(offset);
        uint32_t stripOffset = 0, stripCount = 0;
        bool hasOffset = false, hasCount = false;
        std::vector<uint32_t> children;
        for (uint32_t i = 0; i < count && Inside(offset + 2 + 12 * uint64_t{i}, 12); ++i) {
            const size_t at = offset + 2 + 12 * size_t{i};
            entries_.push_back({at});
            const uint16_t tag = Get16(at);
            uint32_t value = 0;
            if (tag == kTagSubIfds) {
                for (uint32_t k = 0; k < 2; ++k)
                    if (ValueAt(at, k, value))
                        children.push_back(value);
            } else if ((tag == kTagPrivateIfd || tag == kTagExifIfd) && ValueAt(at, 0, value)) {
                children.push_back(value);
            } else if (tag == kTagStripOffsets) {
                hasOffset = ValueAt(at, 0, stripOffset);
            } else if (tag == kTagStripByteCounts) {
                hasCount = ValueAt(at, 0, stripCount);
            }
        }
        if (hasOffset && hasCount && Inside(stripOffset, stripCount))
            MapStrip(stripOffset, stripCount);
        for (uint32_t child : children)
            VisitIfd(child, depth + 1);
    }

    // Marker segments of a JPEG stream up to and including its first SOS.
    void MapStrip(size_t start, size_t n)
    {
        if (n < 4 || data_[start] != 0xFF || data_[start + 1] != 0xD8)
            return;
        const size_t end = start + n;
        size_t at = start + 2;
        while (at + 4 <= end && segments_.size() < kMaxMarkers) {
            if (data_[at] != 0xFF) {
                ++at;
                continue;
            }
            const uint8_t code = data_[at + 1];
            if (code == 0xFF || code == 0x00 || (code >= 0xD0 && code <= 0xD9)) {
                at += code == 0xFF ? 1 : 2;
                continue;
            }
            const size_t length = static_cast<size_t>(data_[at + 2]) << 8 | data_[at + 3];
            const size_t content = at + 4;
            const size_t inside = std::min(length >= 2 ? length - 2 : 0, end - content);
            segments_.push_back({at, code, content, inside});
            if (code == 0xDA)
                return;
            at = content + inside;
        }
    }

    uint8_t *data_;
    size_t size_;
    bool little_ = true;
    std::vector<uint32_t> visited_;
    std::vector<Entry> entries_;
    std::vector<Segment> segments_;
};

class Mutator {
public:
    Mutator(FileMap &map, uint8_t *data, unsigned seed) : map_(map), data_(data), rng_(seed) {}

    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }

    // Numbers that sit on the edges of what a reader checks.
    uint32_t InterestingNumber(uint32_t current)
    {
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(map_.Size(), UINT32_MAX));
        const uint32_t choices[] = {0,
                                    1,
                                    2,
                                    3,
                                    4,
                                    current + 1,
                                    current - 1,
                                    current * 2,
                                    size - 1,
                                    size,
                                    size + 1,
                                    size / 2,
                                    0x7FFFFFFF,
                                    0xFFFFFFFF,
                                    0x10000,
                                    0xFFFF,
                                    1025,
                                    Below(size),
                                    current ^ (1u << Below(32))};
        return choices[Below(sizeof choices / sizeof choices[0])];
    }

    void MutateEntry()
    {
        const auto &entries = map_.Entries();
        const size_t at = entries[Below(static_cast<uint32_t>(entries.size()))].at;
        switch (Below(5)) {
        case 0: // type: every TIFF type, none, TIFF-EP's IFD type, the dictionary's pseudo-type
            map_.Put16(at + 2, static_cast<uint16_t>(OneIn(4) ? Below(65536) : Below(14)));
            break;
        case 1:
            map_.Put32(at + 4, InterestingNumber(map_.Get32(at + 4)));
            break;
        case 2: // the value or offset: into the file, to its edges, onto another entry's value
            if (OneIn(3)) {
                const size_t other = entries[Below(static_cast<uint32_t>(entries.size()))].at;
                map_.Put32(at + 8, map_.Get32(other + 8) + Below(3) * 2);
            } else {
                map_.Put32(at + 8, InterestingNumber(map_.Get32(at + 8)));
            }
            break;
        case 3:
            map_.Put16(at, kInterestingTags[Below(sizeof kInterestingTags / sizeof kInterestingTags[0])]);
            break;
        default: { // two entries trade places: lookups stop at the first match, order matters
            const size_t other = entries[Below(static_cast<uint32_t>(entries.size()))].at;
            uint8_t saved[12];
            std::memcpy(saved, data_ + at, 12);
            std::memmove(data_ + at, data_ + other, 12);
            std::memcpy(data_ + other, saved, 12);
        }
        }
    }

    // The scan header's component selectors: swapped (another order), repeated, or not in the frame.
    bool MutateScanSelectors(const Segment &sos)
    {
        const size_t ns = sos.length > 0 ? data_[sos.content] : 0;
        if (ns == 0 || sos.length < 1 + 2 * ns)
            return false;
        const size_t i = sos.content + 1 + 2 * Below(static_cast<uint32_t>(ns));
        const size_t j = sos.content + 1 + 2 * Below(static_cast<uint32_t>(ns));
        switch (Below(3)) {
        case 0:
            std::swap(data_[i], data_[j]);
            std::swap(data_[i + 1], data_[j + 1]);
            break;
        case 1:
            data_[i] = data_[j];
            break;
        default:
            data_[i] = static_cast<uint8_t>(Below(256));
        }
        return true;
    }

    void MutateSegment()
    {
        const auto &segments = map_.Segments();
        const Segment &s = segments[Below(static_cast<uint32_t>(segments.size()))];
        if (s.code == 0xDA && OneIn(2) && MutateScanSelectors(s))
            return;
        if (OneIn(5) || s.length == 0) { // the length field
            const size_t length = size_t{data_[s.marker + 2]} << 8 | data_[s.marker + 3];
            const size_t choices[] = {0, 1, 2, length - 1, length + 1, 0xFFFF, Below(65536)};
            const size_t v = choices[Below(sizeof choices / sizeof choices[0])] & 0xFFFF;
            data_[s.marker + 2] = static_cast<uint8_t>(v >> 8);
            data_[s.marker + 3] = static_cast<uint8_t>(v);
            return;
        }
        if (OneIn(8)) { // the marker itself: another frame type, a table, a restart, a reserved code
            const uint8_t codes[] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC7, 0xCC,
                                     0xDA, 0xDB, 0xDC, 0xDD, 0xE0, 0x01};
            data_[s.marker + 1] = codes[Below(sizeof codes)];
            return;
        }
        // A content byte: precision, size, component count and component descriptions, table counts and
        // symbols, selectors, predictor, point transform, restart interval.
        const size_t at = s.content + Below(static_cast<uint32_t>(std::min<size_t>(s.length, 64)));
        const uint8_t values[] = {0,  1,  2,  3,    4,    5,    7,    8,    9,    12,
                                  15, 16, 17, 0x10, 0x11, 0x12, 0x21, 0x22, 0x33, 0xFF};
        data_[at] =
            OneIn(4) ? static_cast<uint8_t>(data_[at] ^ (1u << Below(8))) : values[Below(sizeof values)];
    }

private:
    FileMap &map_;
    uint8_t *data_;
    std::minstd_rand rng_;
};

} // namespace

size_t MutateRawFile(uint8_t *data, size_t size, size_t maxSize, unsigned seed)
{
    FileMap map(data, size);
    Mutator mutator(map, data, seed);
    if (!map.Parse() || mutator.OneIn(8))
        return LLVMFuzzerMutate(data, size, maxSize);
    const uint32_t steps = 1 + mutator.Below(3);
    for (uint32_t i = 0; i < steps; ++i) {
        if (!map.Segments().empty() && mutator.OneIn(2))
            mutator.MutateSegment();
        else
            mutator.MutateEntry();
    }
    // Now and then the file is cut short: strips, values and IFDs that run past the end.
    if (mutator.OneIn(16) && size > 16)
        size = 16 + mutator.Below(static_cast<uint32_t>(std::min<size_t>(size - 16, UINT32_MAX)));
    return std::min(size, maxSize);
}
