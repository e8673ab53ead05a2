// TIFF field types and their value sizes, and the byte-order marks of a TIFF header.
#ifndef KLV_TIFF_TIFFTYPES_H
#define KLV_TIFF_TIFFTYPES_H

#include <cstdint>

namespace TiffType {
constexpr uint16_t Byte = 1;
constexpr uint16_t Ascii = 2;
constexpr uint16_t Short = 3;
constexpr uint16_t Long = 4;
constexpr uint16_t Rational = 5;
constexpr uint16_t SByte = 6;
constexpr uint16_t Undefined = 7;
constexpr uint16_t SShort = 8;
constexpr uint16_t SLong = 9;
constexpr uint16_t SRational = 10;
constexpr uint16_t Float = 11;
constexpr uint16_t Double = 12;
} // namespace TiffType

constexpr uint16_t kByteOrderLittle = 0x4949; // "II"
constexpr uint16_t kByteOrderBig = 0x4D4D;    // "MM"; the reader takes every other mark as big-endian too
constexpr uint16_t kTiffMagic = 42;

// Byte size of one value of a field type; 0 for anything outside 1..12 (including the
// dictionary's pseudo-type SHORT_OR_LONG), so such an entry has no value bytes at all.
constexpr uint32_t TypeSize(uint32_t type)
{
    switch (type) {
    case TiffType::Byte:
    case TiffType::Ascii:
    case TiffType::SByte:
    case TiffType::Undefined:
        return 1;
    case TiffType::Short:
    case TiffType::SShort:
        return 2;
    case TiffType::Long:
    case TiffType::SLong:
    case TiffType::Float:
        return 4;
    case TiffType::Rational:
    case TiffType::SRational:
    case TiffType::Double:
        return 8;
    default:
        return 0;
    }
}

// Status of the entry accessors: 0 success, 2 index beyond the count, a type size the accessor does not
// handle, or a value whose bytes are not there.
constexpr int32_t kEntryOk = 0;
constexpr int32_t kEntryNoValue = 2;

#endif
