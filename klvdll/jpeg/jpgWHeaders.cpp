// Header segments of the writer's frames, laid out from the context (T.81 B.2.2, B.2.3, B.2.4.2).
#include "jpeg/jpgWCore.h"

// Each spec picks its slot from its Tc/Th byte: the class from the high nibble and the destination
// from the low two bits, so 0x10 is huff[1][0] and 0x01 is huff[0][1]. The code list and encoder
// are built before anything is written, so a failing table returns with no DHT segment out. The
// local buffer is sized for four tables of up to 256 symbols each.
JpgStatus jpgWriteHuffmanTables(JpgContext *context, const JpgTableSpec *tables, int count)
{
    uint8_t content[4 * (17 + 256)];
    uint32_t length = 0;
    for (int i = 0; i < count; ++i) {
        const JpgTableSpec &table = tables[i];
        JpgHuffSlot *slot = &context->huff[table.tcth >> 4][table.tcth & 3];
        JpgStatus status = jpgBuildCodeList(slot, table.counts, table.symbols);
        if (status == JPG_OK)
            status = jpgBuildEncoder(slot);
        if (status != JPG_OK)
            return status;
        JpgDhtData *dht = &context->dhtBuild[i];
        const uint32_t bytes = jpgFillDht(dht, table.tcth, table.counts, table.symbols);
        content[length] = dht->tcth;
        for (int l = 0; l < 16; ++l)
            content[length + 1 + l] = dht->counts[l];
        // The size jpgFillDht returns includes the Tc/Th byte and the 16 counts, so bytes - 17 is
        // the symbol count.
        for (uint32_t k = 0; k < bytes - 17; ++k)
            content[length + 17 + k] = dht->symbols[k];
        length += bytes;
    }
    return jpgWriteSegment(context, kJpgDHT, content, length);
}

// SOF content is P, Y, X and Nf, then Ci, Hi/Vi and Tq for each component. Y is the context's line
// count, which is 0 when a DNL gives it. Three components give 6 + 9 = 15 bytes.
JpgStatus jpgWriteFrameHeader(JpgContext *context)
{
    uint8_t content[6 + 3 * 4];
    content[0] = static_cast<uint8_t>(context->precision);
    jpgPutBigEndian(content + 1, context->lines, 2);
    jpgPutBigEndian(content + 3, context->samplesPerLine, 2);
    content[5] = static_cast<uint8_t>(context->components);
    for (uint32_t i = 0; i < context->components; ++i) {
        const JpgComponent &c = context->comp[i];
        content[6 + 3 * i] = static_cast<uint8_t>(c.ci);
        content[7 + 3 * i] = static_cast<uint8_t>(c.sampling);
        content[8 + 3 * i] = static_cast<uint8_t>(c.tq);
    }
    return jpgWriteSegment(context, context->frameMarker, content, 6 + 3 * context->components);
}

// The scan takes every frame component in frame order: it records Ns and selector i for component
// i in the context, writes Ci and Td/Ta for each, then Ss, Se and Ah/Al. One component gives 6
// bytes.
JpgStatus jpgWriteScanHeader(JpgContext *context)
{
    uint8_t content[4 + 2 * 4];
    const uint32_t ns = context->components;
    context->scanComponents = ns;
    content[0] = static_cast<uint8_t>(ns);
    for (uint32_t i = 0; i < ns; ++i) {
        const JpgComponent &c = context->comp[i];
        context->scanSelector[i] = i;
        content[1 + 2 * i] = static_cast<uint8_t>(c.ci);
        content[2 + 2 * i] = static_cast<uint8_t>(c.td << 4 | c.ta);
    }
    content[1 + 2 * ns] = static_cast<uint8_t>(context->ss);
    content[2 + 2 * ns] = static_cast<uint8_t>(context->se);
    content[3 + 2 * ns] = static_cast<uint8_t>(context->ah << 4 | context->al);
    return jpgWriteSegment(context, kJpgSOS, content, 4 + 2 * ns);
}

// The pointers are checked before the line count, and *outContext is set only on success.
JpgStatus jpgCheckFrameCall(JpgHandle handle, const JpgRect *rect, int32_t lines, JpgContext **outContext)
{
    JpgContext *context = jpgValidateContext(handle);
    if (context == nullptr || rect == nullptr || rect->data == nullptr)
        return JPG_ERR_INVALID_POINTER;
    if (lines < 1)
        return JPG_ERR_INVALID_PARAMETER;
    *outContext = context;
    return JPG_OK;
}

JpgStatus jpgCheckLinesLeft(const JpgContext *context, int32_t lines)
{
    const uint64_t wanted = static_cast<uint64_t>(lines);
    // A DNL frame is limited only by the 16-bit count: with 65000 lines written, a call of 600 is
    // refused.
    if (context->lines == 0) // line count given by the DNL segment, a 16-bit number
        return context->linesWritten + wanted > 0xFFFF ? JPG_ERR_INVALID_PARAMETER : JPG_OK;
    if (context->linesWritten >= context->lines)
        return JPG_ERR_FAILED;
    // With 100 lines, 90 written and 20 wanted, 20 > 10 is refused.
    return wanted > context->lines - context->linesWritten ? JPG_ERR_INVALID_PARAMETER : JPG_OK;
}

JpgStatus jpgCheckRectCovers(const JpgRect *rect, int32_t lines, uint64_t lineBytes)
{
    if (rect->bytesPerLine < 0 || static_cast<uint64_t>(rect->bytesPerLine) < lineBytes)
        return JPG_ERR_INVALID_PARAMETER;
    // A stated data size must hold every line the call reads.
    const uint64_t needed =
        static_cast<uint64_t>(lines - 1) * static_cast<uint64_t>(rect->bytesPerLine) + lineBytes;
    // The last line needs only lineBytes, not a full stride: 3 lines, 1000 apart, of 960 bytes
    // need 2960. A dataSize of 0 states no size and skips this check.
    if (rect->dataSize < 0 || (rect->dataSize > 0 && static_cast<uint64_t>(rect->dataSize) < needed))
        return JPG_ERR_INVALID_PARAMETER;
    return JPG_OK;
}
