// Closing the entropy-coded data before a marker (T.81 F.1.2.3: the last byte is padded with 1-bits).
#include "jpeg/jpgWVLC.h"

#include <bit>

JpgStatus jpgCloseBits(JpgStream *stream)
{
    // freeBits below 32 means bits are pending. With 13 pending bits, freeBits is 19, so fill is 3
    // and freeBits becomes 16. That leaves (32 - 16) / 8 = 2 bytes, which are sent high byte
    // first, byte by byte with stuffing.
    if (stream->freeBits < 32) {
        const uint32_t fill = stream->freeBits % 8;
        stream->accumulator = (stream->accumulator << fill) | ((1u << fill) - 1u);
        stream->freeBits -= fill;
        const uint32_t pending = (32 - stream->freeBits) / 8;
        for (uint32_t i = pending; i > 0; --i) {
            const uint8_t byte = static_cast<uint8_t>(stream->accumulator >> (8 * (i - 1)));
            jpgStreamPutByte(stream, byte);
            if (byte == 0xFF)
                jpgStreamPutByte(stream, 0x00);
        }
    }
    // Resets to an empty accumulator, so the coding after the marker starts on a byte boundary.
    stream->accumulator = 0;
    stream->freeBits = 32;
    return stream->error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

JpgLaneDivisor jpgLaneDivisorOf(uint32_t entry)
{
    // The entry must be 1..255. Entry 1 gives multiplier 2^15 and scale 2^14. Entry 255 gives L =
    // 8, multiplier ceil(2^23 / 255) = 32897 and scale 64.
    uint32_t bits = 0; // ceil(log2 entry)
    while ((1u << bits) < entry)
        ++bits;
    return {static_cast<uint16_t>(((1u << (15 + bits)) + entry - 1) / entry),
            static_cast<uint16_t>(1u << (14 - bits))};
}

void jpgMakeDivisors(const int32_t entries[64], JpgDivisors *out)
{
    for (int k = 0; k < 64; ++k) {
        const auto entry = static_cast<uint32_t>(entries[k]);
        // This is done for each zig-zag position. Entry 16 gives c = 128, half 64 and multiplier
        // 2^24. The lane form keeps the same half in 16 bits.
        const uint32_t c = 8 * entry;
        out->multiplier[k] = jpgMultiplierOf(c);
        out->half[k] = c >> 1;
        const JpgLaneDivisor lane = jpgLaneDivisorOf(entry);
        out->laneHalf[k] = static_cast<uint16_t>(c >> 1);
        out->laneMultiplier[k] = lane.multiplier;
        out->laneScale[k] = lane.scale;
    }
}

uint64_t jpgQuantizeBlockPlain(const int16_t coefficients[64], const JpgDivisors *divisors,
                               int16_t quantized[64])
{
    uint64_t nonZero = 0;
    for (int k = 0; k < 64; ++k) {
        // Reading through kJpgZigzag puts the output in zig-zag order. Bit k of the mask is set
        // when quantized[k] is non-zero, and bit 0 is the DC.
        const int32_t q = jpgQuantize(coefficients[kJpgZigzag[static_cast<size_t>(k)]],
                                      divisors->multiplier[k], divisors->half[k]);
        quantized[k] = static_cast<int16_t>(q); // |q| <= 4096, the divisors being 8 or more
        nonZero |= uint64_t{q != 0} << k;
    }
    return nonZero;
}

void jpgCodeBlock(JpgStream *stream, const int16_t coefficients[64], const JpgDivisors *divisors,
                  int32_t *previousDc, const JpgHuffEncoder *dc, const JpgHuffEncoder *ac)
{
    // The coefficients are quantized first, with a mask of the non-zero ones, so that coding visits only
    // those: a branch on each coefficient being zero is mispredicted often.
    int16_t quantized[64];
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
    uint64_t nonZero = jpgQuantizeBlockSse2(coefficients, divisors, quantized);
#else
    uint64_t nonZero = jpgQuantizeBlockPlain(coefficients, divisors, quantized);
#endif
    const int32_t dcValue = quantized[0];
    // The DC is coded as the difference from the component's previous quantized DC, and previousDc
    // then becomes this block's DC.
    const JpgCategory dcCategory = jpgCategoryOf(dcValue - *previousDc);
    *previousDc = dcValue;
    jpgAppendBits(stream, dc->code[dcCategory.size] << dcCategory.size | dcCategory.bits,
                  dc->length[dcCategory.size] + dcCategory.size);

    // Bit 0 is cleared so the loop visits only AC coefficients.
    nonZero &= ~uint64_t{1};
    int last = 0; // zig-zag index of the last coded coefficient (0: the DC)
    while (nonZero != 0) {
        const int k = std::countr_zero(nonZero);
        nonZero &= nonZero - 1;
        // The run is the count of zeros between the last coded index and k. With last 0 and k 20,
        // the run is 19: one ZRL, then rs = 3 << 4 | size.
        auto run = static_cast<uint32_t>(k - last - 1);
        last = k;
        for (; run >= 16; run -= 16) // ZRL: sixteen zeros
            jpgAppendBits(stream, ac->code[0xF0], ac->length[0xF0]);
        const JpgCategory category = jpgCategoryOf(quantized[k]);
        const uint32_t rs = run << 4 | category.size;
        // The shifted code is ORed with the additional bits, so code and bits go in one append.
        jpgAppendBits(stream, ac->shiftedCode[rs] | category.bits, ac->shiftedLength[rs]);
    }
    // An EOB is sent unless index 63 was coded. An all-zero AC leaves last at 0 and so gets an
    // EOB.
    if (last != 63) // EOB
        jpgAppendBits(stream, ac->code[0x00], ac->length[0x00]);
}
