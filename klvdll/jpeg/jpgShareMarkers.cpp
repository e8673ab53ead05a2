// Marker segments as the writer lays them out, Huffman code lists built from DHT data (T.81 Annex C),
// the writer's encoding forms of a table and the category rule shared by writer and reader.
#include "jpeg/jpgShare.h"
#include "jpeg/jpgTables.h"
#include "jpeg/jpgWVLC.h"

#include <cstring>

JpgStatus jpgPutMarker(JpgContext *context, uint32_t marker)
{
    JpgStream *stream = &context->stream;
    jpgCloseBits(stream);
    jpgStreamPutByte(stream, static_cast<uint8_t>(marker >> 8));
    jpgStreamPutByte(stream, static_cast<uint8_t>(marker & 0xFF));
    return stream->error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

JpgStatus jpgBeginSegment(JpgContext *context, uint32_t marker, uint32_t contentLength)
{
    // The 2-byte length field counts itself: content beyond 65533 bytes cannot be described.
    if (marker < 0xFFC0 || marker > 0xFFFE || contentLength == 0 || contentLength > 0xFFFF - 2)
        return JPG_ERR_INVALID_PARAMETER;
    context->segmentLength = contentLength;
    context->segmentWritten = 0;
    const JpgStatus status = jpgPutMarker(context, marker);
    if (status != JPG_OK)
        return status;
    const uint32_t length = contentLength + 2;
    jpgStreamPutByte(&context->stream, static_cast<uint8_t>(length >> 8));
    jpgStreamPutByte(&context->stream, static_cast<uint8_t>(length & 0xFF));
    return context->stream.error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

JpgStatus jpgWriteSegmentContent(JpgContext *context, const uint8_t *bytes, uint32_t n, uint32_t *written)
{
    if (written != nullptr)
        *written = 0;
    if (bytes == nullptr)
        return JPG_ERR_INVALID_POINTER;
    if (n == 0)
        return JPG_ERR_INVALID_PARAMETER;
    const uint32_t left = context->segmentLength - context->segmentWritten;
    if (left == 0)
        return JPG_SEGMENT_COMPLETE;
    const uint32_t count = n < left ? n : left;
    for (uint32_t i = 0; i < count; ++i)
        jpgStreamPutByte(&context->stream, bytes[i]);
    context->segmentWritten += count;
    if (written != nullptr)
        *written = count;
    return context->stream.error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

JpgStatus jpgWriteSegment(JpgContext *context, uint32_t marker, const uint8_t *bytes, uint32_t n)
{
    const JpgStatus status = jpgBeginSegment(context, marker, n);
    if (status != JPG_OK)
        return status;
    return jpgWriteSegmentContent(context, bytes, n, nullptr);
}

void jpgReleaseHuffSlot(JpgHuffSlot *slot)
{
    jpgFree(slot->codes);
    jpgFree(slot->encoder);
    if (slot->decoder != nullptr && slot->freeDecoder != nullptr)
        slot->freeDecoder(slot->decoder);
    *slot = JpgHuffSlot{};
}

uint32_t jpgDhtSymbolCount(const uint8_t counts[16])
{
    uint32_t total = 0;
    for (int i = 0; i < 16; ++i)
        total += counts[i];
    return total;
}

JpgStatus jpgBuildCodeList(JpgHuffSlot *slot, const uint8_t counts[16], const uint8_t *symbols)
{
    if (counts == nullptr || symbols == nullptr)
        return JPG_ERR_INVALID_POINTER;
    // A possible prefix code leaves room for every length's codes (Kraft): after length l there are
    // 2^l - (codes so far, scaled) free codes. All-ones codes are allowed here; Annex C only forbids
    // them in tables a writer generates, and the fixed tables never use them.
    uint32_t total = 0;
    uint32_t space = 1;
    for (int l = 0; l < 16; ++l) {
        space <<= 1;
        if (counts[l] > space)
            return JPG_ERR_BAD_STREAM;
        space -= counts[l];
        total += counts[l];
    }
    if (total > 256)
        return JPG_ERR_BAD_STREAM;

    jpgReleaseHuffSlot(slot);
    auto *codes = static_cast<JpgCode *>(jpgAlloc((total + 1) * sizeof(JpgCode)));
    if (codes == nullptr)
        return JPG_ERR_NO_MEMORY;
    // T.81 C.1 (sizes) and C.2 (codes): within a length codes count up; a longer length doubles the code.
    uint32_t code = 0;
    uint32_t k = 0;
    int maxLength = 0;
    for (int l = 1; l <= 16; ++l) {
        for (uint32_t i = 0; i < counts[l - 1]; ++i, ++k) {
            codes[k] = {code, symbols[k], static_cast<uint16_t>(l)};
            ++code;
            maxLength = l;
        }
        code <<= 1;
    }
    codes[total] = {0, 0, 0};
    slot->codes = codes;
    slot->count = static_cast<int32_t>(total);
    slot->maxLength = maxLength;
    return JPG_OK;
}

JpgStatus jpgBuildEncoder(JpgHuffSlot *slot)
{
    if (slot->codes == nullptr)
        return JPG_ERR_BAD_STREAM;
    auto *encoder = static_cast<JpgHuffEncoder *>(jpgAlloc(sizeof(JpgHuffEncoder)));
    if (encoder == nullptr)
        return JPG_ERR_NO_MEMORY;
    std::memset(encoder, 0, sizeof(JpgHuffEncoder)); // undefined symbols have length 0
    for (const JpgCode *c = slot->codes; c->length != 0; ++c) {
        const uint32_t size = c->symbol & 0x0F; // AC: additional bits of RS; DC forms ignore the shifted form
        encoder->code[c->symbol] = c->code;
        encoder->length[c->symbol] = static_cast<uint8_t>(c->length);
        encoder->shiftedCode[c->symbol] = c->code << size;
        encoder->shiftedLength[c->symbol] = static_cast<uint8_t>(c->length + size);
    }
    jpgFree(slot->encoder);
    slot->encoder = encoder;
    return JPG_OK;
}

uint32_t jpgFillDht(JpgDhtData *data, uint8_t tcth, const uint8_t counts[16], const uint8_t *symbols)
{
    const uint32_t total = jpgDhtSymbolCount(counts);
    data->tcth = tcth;
    std::memcpy(data->counts, counts, 16);
    std::memcpy(data->symbols, symbols, total);
    return 17 + total;
}

JpgCategory jpgCategory(int32_t value)
{
    if (value >= -2047 && value <= 2047) {
        const JpgCategoryEntry entry = kJpgCategoryTable[static_cast<size_t>(value + 2047)];
        return {entry.size, entry.bits};
    }
    // Beyond the table: count the significant bits of |v| in unsigned arithmetic (|INT32_MIN| fits).
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint32_t size = 0;
    while (size < 32 && (magnitude >> size) != 0)
        ++size;
    if (size >= 16) // T.81 H.1.2.2: category 16 (the difference 32768) carries no additional bits
        return {size, 0};
    const uint32_t raw = value < 0 ? static_cast<uint32_t>(value) - 1u : static_cast<uint32_t>(value);
    return {size, raw & ((1u << size) - 1u)};
}
