// Closing the entropy-coded data before a marker (T.81 F.1.2.3: the last byte is padded with 1-bits).
#include "jpeg/jpgWVLC.h"

JpgStatus jpgCloseBits(JpgStream *stream)
{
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
    stream->accumulator = 0;
    stream->freeBits = 32;
    return stream->error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

namespace {

// sign(v) * floor((|v| + floor(c/2)) / c): rounding half away from zero.
inline int32_t quantize(int32_t v, int32_t c)
{
    const int32_t magnitude = v < 0 ? -v : v;
    const int32_t q = (magnitude + (c >> 1)) / c;
    return v < 0 ? -q : q;
}

} // namespace

void jpgCodeBlock(JpgStream *stream, const int16_t coefficients[64], const int32_t divisors[64],
                  int32_t *previousDc, const JpgHuffEncoder *dc, const JpgHuffEncoder *ac)
{
    const int32_t dcValue = quantize(coefficients[0], divisors[0]);
    const JpgCategory dcCategory = jpgCategoryOf(dcValue - *previousDc);
    *previousDc = dcValue;
    jpgAppendBits(stream, dc->code[dcCategory.size] << dcCategory.size | dcCategory.bits,
                  dc->length[dcCategory.size] + dcCategory.size);

    uint32_t run = 0;
    for (int k = 1; k < 64; ++k) {
        const int32_t q = quantize(coefficients[kJpgZigzag[static_cast<size_t>(k)]], divisors[k]);
        if (q == 0) {
            ++run;
            continue;
        }
        for (; run >= 16; run -= 16) // ZRL: sixteen zeros
            jpgAppendBits(stream, ac->code[0xF0], ac->length[0xF0]);
        const JpgCategory category = jpgCategoryOf(q);
        const uint32_t rs = run << 4 | category.size;
        jpgAppendBits(stream, ac->shiftedCode[rs] | category.bits, ac->shiftedLength[rs]);
        run = 0;
    }
    if (run != 0) // EOB
        jpgAppendBits(stream, ac->code[0x00], ac->length[0x00]);
}
