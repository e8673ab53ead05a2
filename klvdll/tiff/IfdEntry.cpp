// IfdEntry: loading an entry and its value from the file, and the converting accessors.
#include "tiff/IfdEntry.h"

#include "tiff/ByteOrder.h"
#include "tiff/MemoryStream.h"
#include "tiff/TiffHeader.h"

#include <algorithm>
#include <cstring>

namespace {
// The byte size of the units that are converted as one number: 8-byte types as two 32-bit words.
uint32_t UnitSize(uint32_t typeSize)
{
    // Example: an 8-byte type gives 4-byte units, so each of its two 32-bit words is converted
    // separately. A 1-byte type gives 1, which SwapUnits treats as nothing to swap.
    return typeSize == 8 ? 4 : typeSize;
}
} // namespace

IfdEntry::IfdEntry(TiffHeader *header, uint16_t tag, uint16_t type, uint32_t count)
    : tag_(tag), type_(type), count_(count), header_(header)
{
    // Resize gives the new entry a zero-filled buffer of max(4, count × type size) bytes, so
    // SetValues and SetValueAt have room from the start. With count 0 the buffer stays empty.
    Resize();
}

// Load fills in tag, type, count and value field from the 12 raw bytes after this constructor
// runs.
IfdEntry::IfdEntry(TiffHeader *header, uint32_t position) : header_(header), position_(position) {}

IfdEntry::~IfdEntry() = default;

std::unique_ptr<IfdEntry> IfdEntry::Load(TiffHeader *header, uint32_t position)
{
    uint8_t raw[12];
    // All 12 bytes must arrive (2 tag, 2 type, 4 count, 4 value field). A short read at the end of
    // the stream gives no entry.
    if (!header || header->ReadAt(position, raw, 12) < 12)
        return nullptr;
    std::unique_ptr<IfdEntry> entry(new IfdEntry(header, position));
    entry->tag_ = header->Load16(raw);
    entry->type_ = header->Load16(raw + 2);
    entry->count_ = header->Load32(raw + 4);
    entry->valueField_ = header->Load32(raw + 8);

    const uint64_t size = entry->ValueSize();
    // Example: count 3 of a 1-byte type is 3 bytes, so it is held inline, and the buffer keeps all
    // four value-field bytes as they stand in the file.
    if (size <= 4) {
        entry->value_.assign(raw + 8, raw + 12);
        return entry;
    }
    // Copy the value only when all of it lies in the file; a value running past the end stays in
    // the stream, so its accessors see exactly the bytes that are there.
    const MemoryStream *stream = header->GetStream();
    // The sum is taken in 64 bits, so an offset near 4 GiB plus a large size cannot wrap and pass
    // the bound. The budget is charged only when the value fits; once it is spent, the value is
    // left in the stream.
    if (uint64_t{entry->valueField_} + size <= stream->Length() && header->ReserveValueCopy(size)) {
        entry->value_.resize(static_cast<size_t>(size));
        // A short read empties the buffer, so FetchRaw falls back to the stream instead of serving
        // zero fill as the value.
        if (header->ReadAt(entry->valueField_, entry->value_.data(), static_cast<uint32_t>(size)) < size)
            entry->value_.clear();
    }
    return entry;
}

uint64_t IfdEntry::ValueSize() const
{
    // The product is 64-bit: a count of 0x40000000 of an 8-byte type is 8 GiB, which a 32-bit
    // product would wrap to 0.
    return uint64_t{count_} * TypeSize(type_);
}

uint32_t IfdEntry::ValuePosition() const
{
    // An inline value sits in the value field, which starts at byte 8 of the 12-byte entry.
    return IsOutOfLine() ? valueField_ : position_ + 8;
}

uint32_t IfdEntry::FetchRaw(uint32_t from, uint32_t n, uint8_t *destination) const
{
    const uint64_t size = ValueSize();
    // A value above 4 GiB is unreadable, and a read starting at or past the value's end delivers
    // nothing.
    if (size > UINT32_MAX || from >= size)
        return 0;
    // Example: value size 10, from 8 and n 4 gives n 2.
    n = static_cast<uint32_t>(std::min<uint64_t>(n, size - from));
    // A non-empty buffer alone serves the read; the stream is read only when the buffer is empty.
    if (!value_.empty()) {
        // The buffer may be shorter than the value when the count was changed without Resize.
        const uint32_t have = from < value_.size() ? static_cast<uint32_t>(value_.size()) - from : 0;
        n = std::min(n, have);
        if (n)
            std::memcpy(destination, value_.data() + from, n);
        return n;
    }
    if (!header_ || !header_->GetStream())
        return 0;
    // Computed in 64 bits, so a value offset near the top of 32 bits plus from cannot wrap back to
    // an early position.
    const uint64_t at = uint64_t{ValuePosition()} + from;
    return at > UINT32_MAX ? 0 : header_->ReadAt(static_cast<uint32_t>(at), destination, n);
}

void IfdEntry::SwapUnits(uint8_t *bytes, uint32_t length, bool toHost) const
{
    const uint32_t unit = UnitSize(TypeSize(type_));
    // A unit of 1 or 0 swaps nothing, and a trailing partial unit is left unchanged.
    for (uint32_t k = 0; unit > 1 && k + unit <= length; k += unit) {
        uint8_t *p = bytes + k;
        if (unit == 2) {
            // toHost reads in the tree's order and writes in host order; the other direction
            // reverses both, so one loop serves GetValues and SetValues.
            const uint16_t v = toHost ? header_->Load16(p) : LoadHostU16(p);
            toHost ? StoreHostU16(p, v) : header_->Store16(p, v);
        } else {
            const uint32_t v = toHost ? header_->Load32(p) : LoadHostU32(p);
            toHost ? StoreHostU32(p, v) : header_->Store32(p, v);
        }
    }
}

uint32_t IfdEntry::UsableLength(uint32_t length) const
{
    const uint32_t unit = UnitSize(TypeSize(type_));
    const uint64_t size = ValueSize();
    // A type of size 0 has no whole units.
    if (unit == 0 || size > UINT32_MAX)
        return 0;
    const uint32_t n = std::min(length, static_cast<uint32_t>(size));
    // Example: 4-byte units, length 10 and value size 12 give n = 10, cut to 8.
    return n - n % unit;
}

int32_t IfdEntry::GetValueAt(uint32_t index, uint32_t &result) const
{
    const uint32_t size = TypeSize(type_);
    uint8_t raw[4];
    // 8-byte types are refused here; GetPairAt reads them.
    if (index >= count_ || (size != 1 && size != 2 && size != 4) || FetchRaw(index * size, size, raw) < size)
        return kEntryNoValue;
    result = size == 1 ? raw[0] : size == 2 ? header_->Load16(raw) : header_->Load32(raw);
    return kEntryOk;
}

int32_t IfdEntry::GetPairAt(uint32_t index, uint32_t &first, uint32_t &second) const
{
    uint8_t raw[8];
    // The 64-bit check keeps index × 8 from wrapping in the 32-bit offset passed to FetchRaw.
    if (index >= count_ || TypeSize(type_) != 8 || uint64_t{index} * 8 > UINT32_MAX ||
        FetchRaw(index * 8, 8, raw) < 8)
        return kEntryNoValue;
    first = header_->Load32(raw);
    second = header_->Load32(raw + 4);
    return kEntryOk;
}

uint32_t IfdEntry::GetValues(void *buffer, uint32_t length) const
{
    auto *bytes = static_cast<uint8_t *>(buffer);
    // Taking the max with 1 keeps the modulo below from dividing by zero for a type of size 0.
    const uint32_t unit = std::max(1u, UnitSize(TypeSize(type_)));
    uint32_t got = FetchRaw(0, UsableLength(length), bytes);
    // FetchRaw can stop mid-unit when the value runs past the end of the file. The partial unit is
    // dropped, so only whole converted units are returned.
    got -= got % unit;
    SwapUnits(bytes, got, true);
    return got;
}

uint32_t IfdEntry::SetValues(const void *buffer, uint32_t length)
{
    // A loaded entry whose value stayed in the stream has an empty buffer, so n is 0. An inline
    // loaded value is bounded by its 4 buffer bytes.
    const uint32_t n = std::min(UsableLength(length), static_cast<uint32_t>(value_.size()));
    if (n == 0)
        return 0;
    std::memcpy(value_.data(), buffer, n);
    // Swapping happens on the copy in value_, so the caller's buffer is not changed.
    SwapUnits(value_.data(), n, false);
    return n;
}

int32_t IfdEntry::SetValue(uint32_t number)
{
    const uint32_t size = TypeSize(type_);
    uint8_t host[4];
    if (size == 1)
        host[0] = static_cast<uint8_t>(number);
    else if (size == 2)
        StoreHostU16(host, static_cast<uint16_t>(number));
    else if (size == 4)
        StoreHostU32(host, number);
    else
        return kEntryNoValue;
    // SetValues writes from offset 0, so this targets value 0. An empty buffer stores nothing and
    // yields kEntryNoValue.
    return SetValues(host, size) == size ? kEntryOk : kEntryNoValue;
}

int32_t IfdEntry::SetValueAt(uint32_t index, uint32_t number)
{
    const uint32_t size = TypeSize(type_);
    // The buffer bounds the index as well as the count does, since after SetCount without Resize
    // the count may exceed the buffer.
    if (index >= count_ || (size != 1 && size != 2 && size != 4) ||
        uint64_t{index + 1u} * size > value_.size())
        return kEntryNoValue;
    // The number is stored directly in the tree's byte order, with no host-order step.
    uint8_t *p = value_.data() + size_t{index} * size;
    if (size == 1)
        *p = static_cast<uint8_t>(number);
    else if (size == 2)
        header_->Store16(p, static_cast<uint16_t>(number));
    else
        header_->Store32(p, number);
    return kEntryOk;
}

void IfdEntry::Resize()
{
    value_.clear();
    // shrink_to_fit releases the old allocation, so a reduced count does not keep the larger
    // block.
    value_.shrink_to_fit();
    const uint64_t size = ValueSize();
    if (size == 0 || size > UINT32_MAX)
        return;
    // At least 4 bytes, so an inline value always fills the whole value field. A value above 4 GiB
    // gets no buffer.
    value_.assign(static_cast<size_t>(std::max<uint64_t>(4, size)), 0);
}

bool IfdEntry::WriteValueTo(Stream &stream) const
{
    const uint64_t size = ValueSize();
    if (size > UINT32_MAX)
        return false;
    uint8_t chunk[4096];
    for (uint32_t from = 0; from < size;) {
        // The value is copied in 4 KiB pieces, so a large value needs no buffer of its own size.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(sizeof chunk, size - from));
        const uint32_t got = FetchRaw(from, n, chunk);
        // Padding keeps the written length exactly the value size, which the offsets laid out for
        // later values rely on.
        std::memset(chunk + got, 0, n - got); // bytes the value does not have are written as zeros
        uint32_t put = 0;
        stream.Write(n, chunk, &put);
        // MemoryStream::Write reports success even when it stores nothing, so only the byte count
        // shows a failure.
        if (put != n)
            return false;
        from += n;
    }
    return true;
}
