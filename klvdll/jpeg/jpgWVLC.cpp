// Closing the entropy-coded data before a marker (T.81 F.1.2.3: the last byte is padded with 1-bits).
#include "jpeg/jpgWVLC.h"

JpgStatus jpgCloseBits(JpgStream* stream)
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
