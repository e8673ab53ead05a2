// TiffBuilder: byte-exact TIFF files for tests, following TIFF 6.0 section 2 (header, IFD, entries).
#include "TiffBuilder.h"

#include <algorithm>

// Builds a TIFF file from a list of IFDs and blobs in two passes: Place computes every offset from
// the current contents, and Build writes the header, entries, values and blobs at those offsets.
// Entries keep their values as 32-bit units of 1, 2 or 4 bytes. Entries that refer to IFDs or
// blobs hold indices, which Resolve turns into offsets only at build time, so adding more content
// never leaves a stale offset behind.
TiffBuilder::TiffBuilder(bool littleEndian) : little_(littleEndian) {}

// The index is also the IFD's place in the file, because Place lays out IFDs in index order;
// entries, links and offset lists all refer to IFDs by this index.
size_t TiffBuilder::AddIfd()
{
    ifds_.emplace_back();
    return ifds_.size() - 1;
}

void TiffBuilder::AddBytes(size_t ifd, uint16_t tag, uint16_t type, const std::vector<uint8_t> &bytes)
{
    // One unit per byte, and the count is the number of bytes passed, whatever the type.
    ifds_.at(ifd).entries.push_back(Entry{
        tag, type, static_cast<uint32_t>(bytes.size()), 1, {bytes.begin(), bytes.end()}, Ref::None, {}});
}

void TiffBuilder::AddAscii(size_t ifd, uint16_t tag, const std::string &text)
{
    // The terminator counts: "ABC" gives count 4, which fits in the entry's field, while "ABCD"
    // gives 5 and goes out of line.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    AddBytes(ifd, tag, 2, bytes);
}

void TiffBuilder::AddShorts(size_t ifd, uint16_t tag, const std::vector<uint16_t> &values)
{
    // Shorts are widened to 32-bit units; Build writes the low 16 bits of each with Put16.
    ifds_.at(ifd).entries.push_back(Entry{
        tag, 3, static_cast<uint32_t>(values.size()), 2, {values.begin(), values.end()}, Ref::None, {}});
}

void TiffBuilder::AddLongs(size_t ifd, uint16_t tag, const std::vector<uint32_t> &values)
{
    ifds_.at(ifd).entries.push_back(
        Entry{tag, 4, static_cast<uint32_t>(values.size()), 4, values, Ref::None, {}});
}

void TiffBuilder::AddRationals(size_t ifd, uint16_t tag,
                               const std::vector<std::pair<uint32_t, uint32_t>> &values, uint16_t type)
{
    // Each pair becomes two 4-byte units, numerator first, while the count stays the number of
    // pairs. So {72, 1} has a value size of 8, and a rational is always out of line.
    Entry e{tag, type, static_cast<uint32_t>(values.size()), 4, {}, Ref::None, {}};
    for (const auto &[num, den] : values) {
        e.units.push_back(num);
        e.units.push_back(den);
    }
    ifds_.at(ifd).entries.push_back(e);
}

void TiffBuilder::AddIfdOffsets(size_t ifd, uint16_t tag, const std::vector<size_t> &targets)
{
    // The units are IFD indices, and Resolve replaces them with the IFDs' file offsets during
    // Build.
    ifds_.at(ifd).entries.push_back(Entry{
        tag, 4, static_cast<uint32_t>(targets.size()), 4, {targets.begin(), targets.end()}, Ref::Ifd, {}});
}

void TiffBuilder::AddBlobOffsets(size_t ifd, uint16_t tag, const std::vector<size_t> &blobs)
{
    // The units are blob indices, and Resolve turns them into the blobs' offsets, which lie after
    // every IFD.
    ifds_.at(ifd).entries.push_back(
        Entry{tag, 4, static_cast<uint32_t>(blobs.size()), 4, {blobs.begin(), blobs.end()}, Ref::Blob, {}});
}

void TiffBuilder::AddRawEntry(size_t ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField)
{
    // No units, so ValueSize is 0 and Place reserves nothing; the count may claim any size, and
    // the value field is written verbatim.
    ifds_.at(ifd).entries.push_back(Entry{tag, type, count, 1, {}, Ref::None, valueField});
}

size_t TiffBuilder::AddBlob(const std::vector<uint8_t> &bytes)
{
    blobs_.push_back(bytes);
    return blobs_.size() - 1;
}

// Build uses this only when SetNextRaw was not called for the same IFD.
void TiffBuilder::LinkNext(size_t ifd, size_t next)
{
    ifds_.at(ifd).next = next;
}

void TiffBuilder::SetNextRaw(size_t ifd, uint32_t offset)
{
    ifds_.at(ifd).rawNext = offset;
}

void TiffBuilder::SetFirstIfdRaw(uint32_t offset)
{
    firstIfdRaw_ = offset;
}

// Layout: an 8-byte header, then each IFD (2 + 12 × entries + 4 bytes) followed by its out-of-line
// values, then the blobs. For example, an IFD at 8 with two entries takes 30 bytes, so its first
// out-of-line value starts at 38. Every entry gets a slot in values, and inline entries simply
// record the current position, which Build ignores.
TiffBuilder::Positions TiffBuilder::Place() const
{
    Positions p;
    uint32_t at = 8;
    for (const IfdData &ifd : ifds_) {
        p.ifds.push_back(at);
        at += 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
        std::vector<uint32_t> values;
        for (const Entry &e : ifd.entries) {
            values.push_back(at);
            // Raw entries and values of at most 4 bytes take no room; the others are rounded up to
            // even length, so a 5-byte ASCII value takes 6 bytes.
            if (!e.rawField && e.ValueSize() > 4)
                at += (e.ValueSize() + 1) & ~1u;
        }
        p.values.push_back(values);
    }
    for (const auto &blob : blobs_) {
        p.blobs.push_back(at);
        at += (static_cast<uint32_t>(blob.size()) + 1) & ~1u;
    }
    p.end = at;
    return p;
}

// The whole layout is recomputed on each call, so adding an entry to an earlier IFD shifts every
// offset after it.
uint32_t TiffBuilder::IfdOffset(size_t ifd) const
{
    return Place().ifds.at(ifd);
}

uint32_t TiffBuilder::BlobOffset(size_t blob) const
{
    return Place().blobs.at(blob);
}

void TiffBuilder::Put16(std::vector<uint8_t> &out, size_t at, uint32_t v) const
{
    // Bits above 16 are dropped, and the byte order decides which of the two bytes comes first.
    out.at(at + (little_ ? 0 : 1)) = static_cast<uint8_t>(v);
    out.at(at + (little_ ? 1 : 0)) = static_cast<uint8_t>(v >> 8);
}

void TiffBuilder::Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) const
{
    // Byte i of v, counted from the least significant, goes to at + i in little-endian order or to
    // at + 3 - i in big-endian order. So 0x01020304 is written 04 03 02 01 in little-endian.
    for (int i = 0; i < 4; ++i)
        out.at(at + (little_ ? i : 3 - i)) = static_cast<uint8_t>(v >> (8 * i));
}

// For IFD and blob references the unit is an index; .at throws when no such IFD or blob exists.
uint32_t TiffBuilder::Resolve(const Entry &e, uint32_t unitValue, const Positions &p) const
{
    if (e.ref == Ref::Ifd)
        return p.ifds.at(unitValue);
    if (e.ref == Ref::Blob)
        return p.blobs.at(unitValue);
    return unitValue;
}

std::vector<uint8_t> TiffBuilder::Build() const
{
    const Positions p = Place();
    // The buffer starts zero-filled, so the padding bytes and the unused bytes of inline fields
    // stay zero.
    std::vector<uint8_t> out(p.end, 0);
    out[0] = out[1] = little_ ? 'I' : 'M';
    Put16(out, 2, 42);
    // A raw first offset wins; otherwise the header points at IFD 0, which is always at 8, or
    // holds 0 when there are no IFDs.
    Put32(out, 4, firstIfdRaw_ ? *firstIfdRaw_ : (ifds_.empty() ? 0 : p.ifds[0]));
    for (size_t i = 0; i < ifds_.size(); ++i) {
        const IfdData &ifd = ifds_[i];
        size_t at = p.ifds[i];
        Put16(out, at, static_cast<uint32_t>(ifd.entries.size()));
        at += 2;
        for (size_t k = 0; k < ifd.entries.size(); ++k, at += 12) {
            const Entry &e = ifd.entries[k];
            Put16(out, at, e.tag);
            Put16(out, at + 2, e.type);
            Put32(out, at + 4, e.count);
            if (e.rawField) {
                Put32(out, at + 8, *e.rawField);
                continue;
            }
            // Inline values fill the field at at + 8 from its first byte; out-of-line values go to
            // the slot Place reserved, and the field holds that slot's offset.
            const bool inLine = e.ValueSize() <= 4;
            size_t v = inLine ? at + 8 : p.values[i][k];
            if (!inLine)
                Put32(out, at + 8, static_cast<uint32_t>(v));
            for (uint32_t u : e.units) {
                const uint32_t value = Resolve(e, u, p);
                if (e.unit == 1)
                    out.at(v) = static_cast<uint8_t>(value);
                else if (e.unit == 2)
                    Put16(out, v, value);
                else
                    Put32(out, v, value);
                v += e.unit;
            }
        }
        // Here at is just past the last entry. A raw next offset wins over a linked IFD, and with
        // neither the chain ends with 0.
        const uint32_t next = ifd.rawNext ? *ifd.rawNext : ifd.next ? p.ifds.at(*ifd.next) : 0;
        Put32(out, at, next);
    }
    for (size_t b = 0; b < blobs_.size(); ++b)
        std::copy(blobs_[b].begin(), blobs_[b].end(), out.begin() + p.blobs[b]);
    return out;
}

MemoryStreamRef MakeStream(const std::vector<uint8_t> &bytes)
{
    // The stream starts with capacity 0 and grows to the exact size on Write; the Seek back to the
    // start lets a reader begin at offset 0.
    MemoryStreamRef stream(new MemoryStream(0));
    stream->Write(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
    stream->Seek(0, kSeekStart);
    return stream;
}
