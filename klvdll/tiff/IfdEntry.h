// IfdEntry: one 12-byte directory entry and its value. The value is kept exactly as in the file, in the
// tree's byte order, and converted on access.
#ifndef KLV_TIFF_IFDENTRY_H
#define KLV_TIFF_IFDENTRY_H

#include "tiff/TiffTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class Stream;
class TiffHeader;

class IfdEntry {
public:
    // An entry built in memory: position 0, zero-filled value buffer of the value size (at least 4).
    IfdEntry(TiffHeader *header, uint16_t tag, uint16_t type, uint32_t count);
    // Loads the entry whose 12 bytes start at position of the header's stream; nullptr when those
    // bytes are not all inside the stream.
    static std::unique_ptr<IfdEntry> Load(TiffHeader *header, uint32_t position);
    IfdEntry(const IfdEntry &) = delete;
    IfdEntry &operator=(const IfdEntry &) = delete;
    virtual ~IfdEntry();

    uint16_t Tag() const { return tag_; }
    uint16_t Type() const { return type_; }
    uint32_t Count() const { return count_; }
    // Changes the count only; call Resize to renew the value buffer to match.
    void SetCount(uint32_t count) { count_ = count; }
    // The value's offset when it lies out of line, else the 4 value bytes read as one number.
    uint32_t ValueField() const { return valueField_; }
    void SetValueField(uint32_t value) { valueField_ = value; }
    uint32_t Position() const { return position_; }
    TiffHeader *Header() const { return header_; }

    // count × TypeSize(type), exact. Above 4 the value lies out of line. Above 4 GiB it cannot exist
    // in any file and the entry's value counts as unreadable.
    uint64_t ValueSize() const;
    bool IsOutOfLine() const { return ValueSize() > 4; }
    uint32_t ValuePosition() const;

    // Value i (1-, 2- or 4-byte types), converted and zero-extended. kEntryNoValue for an index at or
    // beyond the count, another type size, or bytes that are not there; result unchanged then.
    int32_t GetValueAt(uint32_t index, uint32_t &result) const;
    // Value i of an 8-byte type as two converted 32-bit words (numerator, denominator).
    int32_t GetPairAt(uint32_t index, uint32_t &first, uint32_t &second) const;
    // Copies min(length, value size) bytes into host order (whole units only); returns bytes copied,
    // fewer when the value runs past the end of the file.
    uint32_t GetValues(void *buffer, uint32_t length) const;
    // Stores min(length, value size) host-order bytes (whole units only) in the tree's byte order;
    // returns bytes stored. An entry without a value buffer stores nothing.
    uint32_t SetValues(const void *buffer, uint32_t length);
    // Stores number as value 0 in the type's size.
    int32_t SetValue(uint32_t number);
    // Stores number as value i.
    int32_t SetValueAt(uint32_t index, uint32_t number);

    // Renews the value buffer: zero-filled, max(4, value size) bytes, none for value size 0.
    void Resize();
    // Writes the value's bytes unconverted, exactly value size many (zeros where the buffer or the
    // source file has none); false when the stream did not take them.
    bool WriteValueTo(Stream &stream) const;
    // The value buffer in the tree's byte order; empty when the entry has none.
    const std::vector<uint8_t> &ValueBuffer() const { return value_; }

private:
    IfdEntry(TiffHeader *header, uint32_t position);
    // Copies n raw value bytes from byte offset `from` of the value; returns how many were there.
    uint32_t FetchRaw(uint32_t from, uint32_t n, uint8_t *destination) const;
    // Converts units between the tree's order and host order in place (size 2, 4, or 8 as two words).
    void SwapUnits(uint8_t *bytes, uint32_t length, bool toHost) const;
    // Bytes of whole units in min(length, value size).
    uint32_t UsableLength(uint32_t length) const;

    std::vector<uint8_t> value_;
    uint16_t tag_ = 0;
    uint16_t type_ = 0;
    uint32_t count_ = 0;
    uint32_t valueField_ = 0;
    TiffHeader *header_;
    uint32_t position_ = 0;
};

#endif
