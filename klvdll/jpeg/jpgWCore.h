// Writer internals shared by the lossless and the baseline frame writers: argument checks of a
// frame-writing call and the header segments (DHT, SOF, SOS) laid out from the context.
#ifndef KLV_JPEG_JPGWCORE_H
#define KLV_JPEG_JPGWCORE_H

#include "jpeg/jpgShare.h"

// One Huffman table to define: its Tc/Th byte and its DHT counts and symbols.
struct JpgTableSpec {
    uint8_t tcth;
    const uint8_t *counts;
    const uint8_t *symbols;
};

// Builds each table into its slot with its encoding forms and writes them as one DHT segment.
JpgStatus jpgWriteHuffmanTables(JpgContext *context, const JpgTableSpec *tables, int count);
// SOF (the context's frame marker) and SOS from the context's frame, component and scan fields.
JpgStatus jpgWriteFrameHeader(JpgContext *context);
JpgStatus jpgWriteScanHeader(JpgContext *context);

// Checks shared by the frame-writing calls; on success *outContext is the live context.
// Invalid handle, null rect or data: JPG_ERR_INVALID_POINTER; lines < 1: JPG_ERR_INVALID_PARAMETER.
JpgStatus jpgCheckFrameCall(JpgHandle handle, const JpgRect *rect, int32_t lines, JpgContext **outContext);
// Lines left of the frame: JPG_ERR_FAILED after the last line, JPG_ERR_INVALID_PARAMETER when `lines`
// exceeds what remains (or, for a frame whose line count the DNL gives, what 16 bits can count).
JpgStatus jpgCheckLinesLeft(const JpgContext *context, int32_t lines);
// The rect must hold `lines` lines of `lineBytes` sample bytes each, bytesPerLine apart.
JpgStatus jpgCheckRectCovers(const JpgRect *rect, int32_t lines, uint64_t lineBytes);

#endif
