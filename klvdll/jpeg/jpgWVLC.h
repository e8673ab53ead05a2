// The writer's entropy-coding layer (T.81 F.1.2, H.1.2.2): a 32-bit bit accumulator that packs Huffman
// codes and additional bits into bytes with 0xFF stuffing, and closes the coded data before a marker.
#ifndef KLV_JPEG_JPGWVLC_H
#define KLV_JPEG_JPGWVLC_H

#include "jpeg/jpgKernels.h"
#include "jpeg/jpgShare.h"
#include "jpeg/jpgTables.h"

// Emits the four bytes of a full accumulator, most significant first, each 0xFF followed by 0x00.
// Transfer failures are kept in the stream's error state; callers check it once per line or MCU.
inline void jpgEmitWord(JpgStream *stream, uint32_t word)
{
    // Common case first: with the staging buffer far from full and no 0xFF among the four bytes
    // (about 98% of words in typical data), store them in one step.
    const uint32_t inverted = ~word;
    const bool hasFF = ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
    if (!hasFF && stream->staged < kJpgStagingSize - 8) {
        jpgPutBigEndian32(stream->staging + stream->staged, word);
        stream->staged += 4;
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t byte = static_cast<uint8_t>(word >> shift);
        jpgStreamPutByte(stream, byte);
        if (byte == 0xFF)
            jpgStreamPutByte(stream, 0x00);
    }
}

// Appends the `length` low bits of `pattern` (length <= 31), most significant first.
inline void jpgAppendBits(JpgStream *stream, uint32_t pattern, uint32_t length)
{
    if (length < stream->freeBits) {
        stream->accumulator = (stream->accumulator << length) | pattern;
        stream->freeBits -= length;
        return;
    }
    const uint32_t spill = length - stream->freeBits;
    // Here freeBits <= length <= 31, so the shift is defined.
    jpgEmitWord(stream, (stream->accumulator << stream->freeBits) | (pattern >> spill));
    stream->accumulator = spill == 0 ? 0 : pattern & ((1u << spill) - 1u);
    stream->freeBits = 32 - spill;
}

// Category and additional bits of a value; the table covers every value a baseline block produces.
inline JpgCategory jpgCategoryOf(int32_t value)
{
    const uint32_t index = static_cast<uint32_t>(value + 2047);
    if (index < 4095u) {
        const JpgCategoryEntry entry = kJpgCategoryTable[index];
        return {entry.size, entry.bits};
    }
    return jpgCategory(value);
}

// Completes the pending byte with 1-bits and emits every pending byte (before a marker).
JpgStatus jpgCloseBits(JpgStream *stream);

// The largest divisor of a baseline table: 8 x 255.
inline constexpr uint32_t kJpgLargestDivisor = 2040;

// The multiplier of a divisor c (1..kJpgLargestDivisor): m = ceil(2^31 / c), at most 2^31.
inline uint32_t jpgMultiplierOf(uint32_t divisor)
{
    return (0x80000000u + divisor - 1) / divisor;
}

// sign(v) * floor((|v| + floor(c/2)) / c), rounding half away from zero, without a division: with
// n = |v| + floor(c/2) and m = (2^31 + f) / c (0 <= f < c), n m / 2^31 = n / c + n f / (c 2^31). Writing
// n = q c + r (0 <= r < c), that is q + (r + n f / 2^31) / c, and as the transform's outputs are 16-bit
// (|v| <= 32768, so n <= 32768 + 1020) and f < c <= 2040, n f < 33788 x 2040 < 2^31: the added fraction is
// below (r + 1) / c <= 1 and (n m) >> 31 is exactly q. The product needs 48 bits.
inline int32_t jpgQuantize(int32_t v, uint32_t multiplier, uint32_t half)
{
    const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
    const auto q = static_cast<int32_t>((uint64_t{magnitude + half} * multiplier) >> 31);
    return v < 0 ? -q : q;
}

// The division in 16-bit lanes, for divisors c = 8 e (e = 1..255, a table entry): with L = ceil(log2 e),
// the multiplier m = ceil(2^(15+L) / e) (2^15..65028) and the scale 2^(14-L) (64..2^14). For n = |v| + 4e
// (at most 33788) and n' = floor(n / 8), floor(n / c) = floor(n' / e) = floor(n' m / 2^(15+L)), as
// m = (2^(15+L) + f) / e with 0 <= f < e <= 2^L and n' f < 4224 x 2^L < 2^(15+L) (the argument of
// jpgQuantize). Unsigned 16-bit high products give it: the high half of (8 n') m is floor(n' m / 2^13), and
// that of its product with the scale is the quotient.
struct JpgLaneDivisor {
    uint16_t multiplier;
    uint16_t scale;
};
JpgLaneDivisor jpgLaneDivisorOf(uint32_t entry);

// The block coder's form of a table of entries (1..255 each, in zig-zag order): the divisors are 8 x these.
void jpgMakeDivisors(const int32_t entries[64], JpgDivisors *out);

// A block's coefficients (natural order) quantized into zig-zag order; returns the mask of the non-zero
// ones (bit k for zig-zag index k). The plain loop of jpgQuantize, and an SSE2 form where the build has it
// (the block coder's choice).
uint64_t jpgQuantizeBlockPlain(const int16_t coefficients[64], const JpgDivisors *divisors,
                               int16_t quantized[64]);
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
uint64_t jpgQuantizeBlockSse2(const int16_t coefficients[64], const JpgDivisors *divisors,
                              int16_t quantized[64]);
#endif

// Codes one 8 x 8 block (T.81 F.1.2.1 and F.1.2.2): the DC difference, then the AC coefficients in
// zig-zag order. `coefficients` are in natural order, `divisors` in zig-zag order; `previousDc` is the
// component's last quantized DC.
void jpgCodeBlock(JpgStream *stream, const int16_t coefficients[64], const JpgDivisors *divisors,
                  int32_t *previousDc, const JpgHuffEncoder *dc, const JpgHuffEncoder *ac);

#endif
