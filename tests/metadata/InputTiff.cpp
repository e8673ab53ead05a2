// The test TIFF builder: header, IFD0 with the private-IFD pointer last, values, private IFD, values.
#include "InputTiff.h"

#include "tiff/MemoryStream.h"
#include "tiff/TiffReader.h"

namespace {
// Entry that Build adds last to IFD0 when the private IFD has entries, holding that IFD's offset.
constexpr uint16_t kPrivateIfdTag = 33424;
}

// Writes v in the builder's byte order: 0x1234 becomes 34 12 when little-endian and 12 34 when
// big-endian.
void InputTiff::Put16(std::vector<uint8_t>& out, uint16_t v) const
{
    const uint8_t lo = static_cast<uint8_t>(v), hi = static_cast<uint8_t>(v >> 8);
    out.push_back(little_ ? lo : hi);
    out.push_back(little_ ? hi : lo);
}

// The two halves swap places for big-endian so that all four bytes are in file order: 0x11223344
// becomes 11 22 33 44 there and 44 33 22 11 when little-endian.
void InputTiff::Put32(std::vector<uint8_t>& out, uint32_t v) const
{
    if (little_) {
        Put16(out, static_cast<uint16_t>(v));
        Put16(out, static_cast<uint16_t>(v >> 16));
    } else {
        Put16(out, static_cast<uint16_t>(v >> 16));
        Put16(out, static_cast<uint16_t>(v));
    }
}

// Overwrites four bytes already written at at, which must lie inside out; this fills offsets that
// are only known once later data is placed.
void InputTiff::Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) const
{
    std::vector<uint8_t> bytes;
    Put32(bytes, v);
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = bytes[i];
}

// Entries keep their call order; WriteIfd writes them in that order, and nothing sorts them by
// tag.
InputTiff& InputTiff::Add(bool privateIfd, Entry entry)
{
    (privateIfd ? private_ : ifd0_).push_back(std::move(entry));
    return *this;
}

// The count includes the terminator: "abc" is written with count 4.
InputTiff& InputTiff::Ascii(uint16_t tag, const std::string& text, bool privateIfd)
{
    std::string withZero = text;
    withZero.push_back('\0');
    return Raw(tag, 2, withZero, privateIfd);
}

// The count is the byte length whatever the type, so a caller passing a multi-byte type gets a
// count in bytes.
InputTiff& InputTiff::Raw(uint16_t tag, uint16_t type, const std::string& bytes, bool privateIfd)
{
    return Add(privateIfd, {tag, type, static_cast<uint32_t>(bytes.size()),
                            std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

InputTiff& InputTiff::Short(uint16_t tag, std::vector<uint16_t> values, bool privateIfd)
{
    Entry e{tag, 3, static_cast<uint32_t>(values.size()), {}};
    for (uint16_t v : values)
        Put16(e.value, v);
    return Add(privateIfd, std::move(e));
}

InputTiff& InputTiff::Long(uint16_t tag, std::vector<uint32_t> values, bool privateIfd)
{
    Entry e{tag, 4, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values)
        Put32(e.value, v);
    return Add(privateIfd, std::move(e));
}

// Each pair takes 8 bytes, numerator first; passing type 10 marks the same bytes as signed.
InputTiff& InputTiff::Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values, bool privateIfd,
                               uint16_t type)
{
    Entry e{tag, type, static_cast<uint32_t>(values.size()), {}};
    for (const auto& [n, d] : values) {
        Put32(e.value, n);
        Put32(e.value, d);
    }
    return Add(privateIfd, std::move(e));
}

InputTiff& InputTiff::Trailer(const std::string& bytes)
{
    trailer_ = bytes;
    return *this;
}

// Values of up to 4 bytes go inline, zero-padded to 4; larger ones are placed after the next-IFD
// word, each on an even offset, and their slot is patched to point there. A 6-byte value behind a
// one-entry IFD at 8 lands at 8 + 2 + 12 + 4 = 26.
uint32_t InputTiff::WriteIfd(std::vector<uint8_t>& out, const std::vector<Entry>& entries,
                             size_t* pointerSlot) const
{
    if (out.size() % 2)
        out.push_back(0);
    const uint32_t at = static_cast<uint32_t>(out.size());
    // The private-IFD pointer counts as an entry of its own and is written after every added
    // entry.
    const size_t count = entries.size() + (pointerSlot ? 1 : 0);
    Put16(out, static_cast<uint16_t>(count));
    std::vector<size_t> valueSlots;
    for (const Entry& e : entries) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        valueSlots.push_back(out.size());
        std::vector<uint8_t> field = e.value.size() <= 4 ? e.value : std::vector<uint8_t>{};
        field.resize(4, 0);
        out.insert(out.end(), field.begin(), field.end());
    }
    if (pointerSlot) {
        Put16(out, kPrivateIfdTag);
        Put16(out, 4);
        Put32(out, 1);
        *pointerSlot = out.size();
        Put32(out, 0);
    }
    // Always 0, so no IFD of this file chains to another.
    Put32(out, 0); // next IFD
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value.size() <= 4)
            continue;
        if (out.size() % 2)
            out.push_back(0);
        Patch32(out, valueSlots[i], static_cast<uint32_t>(out.size()));
        out.insert(out.end(), entries[i].value.begin(), entries[i].value.end());
    }
    return at;
}

// "II" or "MM", then 42 and the offset 8, so IFD0 directly follows the 8-byte header.
std::vector<uint8_t> InputTiff::Build() const
{
    std::vector<uint8_t> out = {little_ ? uint8_t{'I'} : uint8_t{'M'}, little_ ? uint8_t{'I'} : uint8_t{'M'}};
    Put16(out, 42);
    Put32(out, 8);
    size_t pointerSlot = 0;
    WriteIfd(out, ifd0_, private_.empty() ? nullptr : &pointerSlot);
    if (!private_.empty()) {
        const uint32_t at = WriteIfd(out, private_, nullptr);
        // The private IFD's offset is only known after IFD0 and its values are written, so the
        // pointer entry holds 0 until patched here.
        Patch32(out, pointerSlot, at);
    }
    out.insert(out.end(), trailer_.begin(), trailer_.end());
    return out;
}

// The stream is sized to the input and filled with all of it before the reader is built over it.
InputReader::InputReader(const std::vector<uint8_t>& bytes)
{
    stream_ = new MemoryStream(static_cast<uint32_t>(bytes.size()));
    stream_->Open();
    uint32_t written = 0;
    stream_->Write(static_cast<uint32_t>(bytes.size()), bytes.data(), &written);
    reader_ = new TiffReader(stream_);
}

// The reader is deleted before the stream it was built over is released.
InputReader::~InputReader()
{
    delete reader_;
    stream_->Release();
}
