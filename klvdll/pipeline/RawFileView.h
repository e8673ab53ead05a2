// Bounds-checked reading of the input raw file's TIFF structure by file offset, in either byte order.
// The pipeline reads the input on its own (IFD0, the raw sub-IFD and the private IFD), independently of
// the TIFF reader; every offset and count taken from the file is checked against the file's length here.
#ifndef KLV_PIPELINE_RAWFILEVIEW_H
#define KLV_PIPELINE_RAWFILEVIEW_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One 12-byte IFD entry as found in the file.
struct RawTag {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t valueField = 0;    // the 4 value bytes read as one number in the file's byte order
    uint64_t entryPosition = 0; // file offset of the entry's 12 bytes
};

class RawFileView {
public:
    RawFileView(std::span<const uint8_t> file, bool bigEndian) : file_(file), bigEndian_(bigEndian) {}

    std::span<const uint8_t> Bytes() const { return file_; }
    bool BigEndian() const { return bigEndian_; }

    // Numbers at a file offset; nothing when they do not lie wholly inside the file.
    std::optional<uint16_t> U16(uint64_t offset) const;
    std::optional<uint32_t> U32(uint64_t offset) const;
    // length bytes at offset, or nothing when any of them lies outside the file.
    std::optional<std::span<const uint8_t>> Range(uint64_t offset, uint64_t length) const;

    // The first entry with the tag among the entries of the IFD at ifdOffset that lie inside the file.
    std::optional<RawTag> FindTag(uint64_t ifdOffset, uint16_t tag) const;
    // The bytes of an entry's count values of elementSize bytes each: inside the entry when they fit in
    // four bytes, else at the offset in the value field. Nothing when they are not inside the file.
    std::optional<std::span<const uint8_t>> ValueBytes(const RawTag &entry, uint32_t elementSize) const;
    // The first n values of an entry of an integer type (BYTE, SHORT, LONG and their signed kinds), each
    // read by its type's size and signedness. False for any other type, a count below n, or bytes that
    // are not inside the file; only n values are read however large the count.
    bool ReadIntegers(const RawTag &entry, uint32_t n, std::vector<int64_t> &values) const;
    // Value 0 of a SHORT or LONG entry; nothing for other types or no value.
    std::optional<uint32_t> FirstValue(const RawTag &entry) const;
    // Value i of a LONG (or IFD-type) array such as SubIFDs.
    std::optional<uint32_t> LongAt(const RawTag &entry, uint32_t index) const;

private:
    uint16_t Load16(const uint8_t *p) const;
    uint32_t Load32(const uint8_t *p) const;

    std::span<const uint8_t> file_;
    bool bigEndian_;
};

#endif
