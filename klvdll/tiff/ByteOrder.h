// Loading and storing 16- and 32-bit numbers in a given byte order, and in the host's own order.
// Every byte-order conversion of the library goes through these helpers, so the code runs unchanged
// on big-endian hosts.
#ifndef KLV_TIFF_BYTEORDER_H
#define KLV_TIFF_BYTEORDER_H

#include <cstdint>
#include <cstring>

inline uint16_t LoadU16(const uint8_t *p, bool littleEndian)
{
    return littleEndian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                        : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t LoadU32(const uint8_t *p, bool littleEndian)
{
    if (littleEndian)
        return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreU16(uint8_t *p, uint16_t v, bool littleEndian)
{
    const uint8_t lo = static_cast<uint8_t>(v), hi = static_cast<uint8_t>(v >> 8);
    p[0] = littleEndian ? lo : hi;
    p[1] = littleEndian ? hi : lo;
}

inline void StoreU32(uint8_t *p, uint32_t v, bool littleEndian)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = littleEndian ? 8 * i : 8 * (3 - i);
        p[i] = static_cast<uint8_t>(v >> shift);
    }
}

// Host order: the layout of a uint16_t/uint32_t in memory, whatever the machine.
inline uint16_t LoadHostU16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint32_t LoadHostU32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreHostU16(uint8_t *p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

inline void StoreHostU32(uint8_t *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

#endif
