// The reader's interface and header parsing: opening a stream held in memory, the marker search, the
// table segments (DHT, DQT, DRI), the frame header and the first scan header (T.81 B.2, B.3, H.1.1).
#include "jpeg/jpgRCore.h"

#include "Invariant.h"

#include "jpeg/jpg.h"

#include <cstring>
#include <new>

namespace {

// ---- Header bytes -------------------------------------------------------------------------------------

// One header byte; past the end of the stream 0xFF (eight 1-bits), so the next marker search ends with the
// end-of-stream status.
uint32_t headerByte(JpgReaderState *rs)
{
    --rs->segmentLeft;
    const int byte = jpgFetchByte(rs->source);
    return byte < 0 ? 0xFFu : static_cast<uint32_t>(byte);
}

uint32_t headerWord(JpgReaderState *rs)
{
    const uint32_t high = headerByte(rs);
    return high << 8 | headerByte(rs);
}

JpgStatus endOfStreamStatus(const JpgReaderState *rs)
{
    return rs->source.endState == kJpgSourceFailed ? JPG_ERR_READ : JPG_ERR_END_OF_DATA;
}

// Skips what is left unread of the current segment, from the staged bytes first, then by seeking.
JpgStatus skipSegmentRest(JpgContext *ctx, JpgReaderState *rs)
{
    if (rs->segmentLeft <= 0) {
        rs->segmentLeft = 0;
        return JPG_OK;
    }
    const auto left = static_cast<uint64_t>(rs->segmentLeft);
    rs->segmentLeft = 0;
    JpgBitSource &source = rs->source;
    const auto staged = static_cast<uint64_t>(source.limit - source.next);
    if (left <= staged) {
        source.next += left;
        return JPG_OK;
    }
    source.next = source.limit;
    return jpgStreamSeek(&ctx->stream, static_cast<int64_t>(left - staged), 1, nullptr);
}

// T.81 B.1.1.2: markers are found after any 0xFF fill bytes; 0xFF 0x00 is not a marker.
JpgStatus searchMarker(JpgContext *ctx, JpgReaderState *rs, uint32_t &marker)
{
    const JpgStatus skipped = skipSegmentRest(ctx, rs);
    if (skipped != JPG_OK)
        return skipped;
    for (;;) {
        int byte = jpgFetchByte(rs->source);
        if (byte < 0)
            return endOfStreamStatus(rs);
        if (byte != 0xFF)
            continue;
        do {
            byte = jpgFetchByte(rs->source);
            if (byte < 0)
                return endOfStreamStatus(rs);
        } while (byte == 0xFF);
        if (byte == 0x00)
            continue;
        marker = 0xFF00u | static_cast<uint32_t>(byte);
        if (byte <= 0xBF)
            return JPG_SEGMENT_COMPLETE; // reserved marker (all bits set)
        if (marker >= kJpgRST0 && marker <= kJpgEOI)
            return JPG_OK;                      // RST0..RST7, SOI, EOI: no segment
        const uint32_t length = headerWord(rs); // counts itself
        rs->segmentLeft = static_cast<int64_t>(length) - 2;
        return JPG_OK;
    }
}

// ---- Table segments -----------------------------------------------------------------------------------

JpgStatus readHuffmanTables(JpgContext *ctx, JpgReaderState *rs)
{
    while (rs->segmentLeft > 0) {
        JpgDhtData &data = ctx->dhtBuild[0];
        const int64_t content = rs->segmentLeft;
        data.tcth = static_cast<uint8_t>(headerByte(rs));
        for (uint8_t &count : data.counts)
            count = static_cast<uint8_t>(headerByte(rs));
        const uint32_t total = jpgDhtSymbolCount(data.counts);
        if (content - 17 - static_cast<int64_t>(total) < 0)
            return JPG_ERR_SEGMENT_LENGTH;
        const uint32_t tc = data.tcth >> 4;
        const uint32_t th = data.tcth & 0x0F;
        if (tc > 1 || th > 3 || total > 256 || rs->pendingCount == kJpgMaxPendingTables)
            return JPG_ERR_BAD_STREAM;
        for (uint32_t i = 0; i < total; ++i)
            data.symbols[i] = static_cast<uint8_t>(headerByte(rs));
        JpgHuffSlot *slot = &ctx->huff[tc][th];
        JpgStatus status = jpgBuildCodeList(slot, data.counts, data.symbols);
        // Only DC-class tables get lookups: a lossless scan uses no other, and DCT data is never decoded.
        if (status == JPG_OK && tc == 0)
            status = jpgBuildHuffDecoder(slot);
        if (status != JPG_OK)
            return status;
        rs->pending[rs->pendingCount++] = data.tcth;
    }
    return JPG_OK;
}

JpgStatus readQuantizationTables(JpgContext *ctx, JpgReaderState *rs)
{
    while (rs->segmentLeft > 0) {
        const uint32_t pqtq = headerByte(rs);
        const bool wide = (pqtq >> 4) == 1;
        if (rs->segmentLeft - (wide ? 128 : 64) < 0)
            return JPG_ERR_SEGMENT_LENGTH;
        const uint32_t tq = pqtq & 0x0F;
        if (tq > 3)
            return JPG_ERR_BAD_STREAM;
        for (int32_t &entry : ctx->quant[tq])
            entry = static_cast<int32_t>(wide ? headerWord(rs) : headerByte(rs));
    }
    return JPG_OK;
}

bool isIgnoredMarker(uint32_t marker)
{
    return marker == 0xFFC7 || marker == 0xFFC8 || (marker >= kJpgRST0 && marker <= kJpgEOI) ||
           marker == kJpgDNL || marker == 0xFFDE || marker == 0xFFDF ||
           (marker >= 0xFFE0 && marker <= 0xFFFE);
}

// Reads markers and table segments until a marker that belongs to the caller (frame, DAC, SOS).
JpgStatus readTables(JpgContext *ctx, JpgReaderState *rs, uint32_t &marker)
{
    for (;;) {
        const JpgStatus found = searchMarker(ctx, rs, marker);
        if (found != JPG_OK)
            return found;
        JpgStatus status = JPG_OK;
        if (marker == kJpgDHT) {
            status = readHuffmanTables(ctx, rs);
        } else if (marker == kJpgDQT) {
            status = readQuantizationTables(ctx, rs);
        } else if (marker == kJpgDRI) {
            if (rs->segmentLeft != 2)
                return JPG_ERR_SEGMENT_LENGTH;
            ctx->restartInterval = headerWord(rs);
        } else if (!isIgnoredMarker(marker)) {
            return JPG_OK;
        }
        if (status != JPG_OK)
            return status;
    }
}

// ---- Frame and scan headers ---------------------------------------------------------------------------

JpgStatus readScanComponents(JpgContext *ctx, JpgReaderState *rs, uint32_t ns)
{
    uint32_t carried = 0; // frame components named by the scan, one bit each
    for (uint32_t i = 0; i < ns; ++i) {
        const uint32_t cs = headerByte(rs);
        const uint32_t tables = headerByte(rs);
        uint32_t f = 0;
        while (f < ctx->components && ctx->comp[f].ci != cs)
            ++f;
        const uint32_t td = tables >> 4;
        const uint32_t ta = tables & 0x0F;
        // A selector must name a frame component, and each one once: a component listed twice would take
        // the samples of another (T.81 B.2.3: the Csj are distinct and among the frame's Ci).
        if (f == ctx->components || (carried & 1u << f) != 0 || td > 3 || ta > 3)
            return JPG_ERR_BAD_STREAM;
        ctx->scanSelector[i] = cs;
        ctx->comp[f].td = td;
        ctx->comp[f].ta = ta;
        rs->scanFrameComponent[i] = f;
        rs->scanTable[i] = ctx->huff[0][td].decoder;
        carried |= 1u << f;
    }
    ctx->ss = headerByte(rs);
    ctx->se = headerByte(rs);
    const uint32_t ahal = headerByte(rs);
    ctx->ah = ahal >> 4;
    ctx->al = ahal & 0x0F;

    for (uint32_t i = 0; i < ns; ++i) {
        const JpgComponent &component = ctx->comp[rs->scanFrameComponent[i]];
        const bool needsAc = ctx->frameMarker == kJpgSOF2 && !(ctx->ss == 0 && ctx->se == 0);
        if (needsAc ? ctx->huff[1][component.ta].codes == nullptr : rs->scanTable[i] == nullptr)
            return JPG_ERR_BAD_STREAM;
    }
    if (ctx->frameMarker == kJpgSOF3) {
        // The line decoder takes Nf samples per pixel with categories up to 16 (T.81 H.1.2.2).
        if (carried != (1u << ctx->components) - 1)
            return JPG_ERR_BAD_STREAM;
        for (uint32_t i = 0; i < ns; ++i)
            if (rs->scanTable[i]->maxSymbol > 16)
                return JPG_ERR_BAD_STREAM;
    }
    return JPG_OK;
}

JpgStatus readScanHeader(JpgContext *ctx, JpgReaderState *rs)
{
    uint32_t marker = 0;
    const JpgStatus status = readTables(ctx, rs, marker);
    rs->pendingCount = 0;
    if (status != JPG_OK)
        return status;
    if (marker != kJpgSOS)
        return JPG_ERR_BAD_STREAM; // the frame's tables are followed by something other than its scan
    const uint32_t ns = headerByte(rs);
    if (ns == 0 || ns > 4)
        return JPG_ERR_BAD_STREAM;
    ctx->scanComponents = ns;
    const JpgStatus components = readScanComponents(ctx, rs, ns);
    if (components != JPG_OK)
        return components;
    rs->samplesSinceRestart = 0;
    rs->segmentLeft = 0; // the entropy-coded data follows the scan header
    return JPG_OK;
}

JpgStatus readFrameHeader(JpgContext *ctx, JpgReaderState *rs)
{
    uint32_t marker = 0;
    const JpgStatus status = readTables(ctx, rs, marker);
    if (status != JPG_OK)
        return status;
    if (marker < kJpgSOF0 || marker > kJpgSOF3)
        return JPG_ERR_UNSUPPORTED;
    ctx->frameMarker = marker;
    ctx->precision = headerByte(rs);
    ctx->lines = headerWord(rs);
    ctx->samplesPerLine = headerWord(rs);
    const uint32_t nf = headerByte(rs);
    if (nf > 4)
        return JPG_ERR_UNSUPPORTED; // before any component is stored: there are four slots
    if (nf == 0)
        return JPG_ERR_BAD_STREAM;
    ctx->components = nf;
    ctx->hMax = 0;
    ctx->vMax = 0;
    for (uint32_t i = 0; i < nf; ++i) {
        JpgComponent &component = ctx->comp[i];
        component.ci = headerByte(rs);
        component.sampling = headerByte(rs);
        component.tq = headerByte(rs);
        if (nf == 1)
            component.sampling = 0x11;
        const uint32_t h = component.sampling >> 4;
        const uint32_t v = component.sampling & 0x0F;
        ctx->hMax = h > ctx->hMax ? h : ctx->hMax;
        ctx->vMax = v > ctx->vMax ? v : ctx->vMax;
    }
    if (ctx->hMax > 2 || ctx->vMax > 2)
        return JPG_ERR_UNSUPPORTED;
    return readScanHeader(ctx, rs);
}

JpgStatus parseHeaders(JpgContext *ctx, JpgReaderState *rs)
{
    rs->eoiSeen = false;
    rs->firstLine = true;
    rs->pendingCount = 0;
    rs->segmentLeft = 0;
    ctx->lines = 0;
    ctx->samplesPerLine = 0;
    ctx->restartInterval = 0;
    for (auto &table : ctx->quant)
        table[0] = 0; // not defined
    const JpgStatus status = readFrameHeader(ctx, rs);
    if (status != JPG_OK)
        return status;
    if (ctx->frameMarker == kJpgSOF3) {
        const size_t bytes = static_cast<size_t>(ctx->components) * ctx->samplesPerLine * 2;
        ctx->previousLine = static_cast<uint8_t *>(jpgAlloc(bytes));
        return ctx->previousLine == nullptr ? JPG_ERR_NO_MEMORY : JPG_OK;
    }
    for (uint32_t i = 0; i < ctx->components; ++i) {
        const uint32_t tq = ctx->comp[i].tq;
        if (tq > 3 || ctx->quant[tq][0] == 0)
            return JPG_ERR_BAD_STREAM;
    }
    return JPG_OK;
}

// ---- Opening ------------------------------------------------------------------------------------------

// Looks for an EOI pair at offsets size - 2 down to 1, reading the stream backwards a staging buffer at a
// time (pairs that straddle two blocks are covered by a one-byte overlap).
JpgStatus findEoi(JpgStream *stream, int64_t size, bool &found)
{
    found = false;
    uint8_t *block = stream->staging;
    int64_t last = size - 2; // start of the last pair still to test
    while (last >= 1) {
        const int64_t from = last - static_cast<int64_t>(kJpgStagingSize) + 2 > 1
                                 ? last - static_cast<int64_t>(kJpgStagingSize) + 2
                                 : 1;
        const JpgStatus seek = jpgStreamSeek(stream, from, 0, nullptr);
        if (seek != JPG_OK)
            return seek;
        const size_t want = static_cast<size_t>(last + 2 - from);
        if (jpgStreamRead(stream, block, want) != want)
            return JPG_ERR_READ;
        for (int64_t at = last; at >= from; --at) {
            if (block[at - from] == 0xFF && block[at - from + 1] == 0xD9) {
                found = true;
                return JPG_OK;
            }
        }
        last = from - 1;
    }
    return JPG_OK;
}

void destroyReader(JpgContext *ctx)
{
    JpgReaderState *rs = ctx->reader;
    if (rs == nullptr)
        return;
    jpgFree(rs->scratchLine);
    jpgFree(rs->pairLookup);
    rs->~JpgReaderState();
    jpgFree(rs);
    ctx->reader = nullptr;
}

JpgStatus openReader(JpgContext *ctx, JpgReaderState *rs, uint32_t flags)
{
    rs->source.stream = &ctx->stream;
    if (jpgFetchByte(rs->source) != 0xFF || jpgFetchByte(rs->source) != 0xD8)
        return JPG_ERR_BAD_STREAM;
    if ((flags & 6u) == 0) {
        bool found = false;
        const JpgStatus status = findEoi(&ctx->stream, static_cast<int64_t>(ctx->stream.size), found);
        if (status != JPG_OK)
            return status;
        if (!found)
            return JPG_ERR_BAD_STREAM;
        const JpgStatus back = jpgStreamSeek(&ctx->stream, 2, 0, nullptr);
        if (back != JPG_OK)
            return back;
        rs->source.next = rs->source.limit = nullptr; // staged bytes were overwritten by the search
    }
    return parseHeaders(ctx, rs);
}

} // namespace

bool jpgScanInFrameOrder(const JpgContext *ctx)
{
    for (uint32_t i = 0; i < ctx->scanComponents; ++i)
        if (ctx->reader->scanFrameComponent[i] != i)
            return false;
    return true;
}

// The line routines store a pixel's samples in the order the scan codes them; the caller's layout is the
// frame's, whatever order the scan lists the components in (T.81 A.2.3: the scan order is only the order
// of the coded data units). Rare enough to be a pass of its own over the lines just delivered.
void jpgPlaceInFrameOrder(const JpgContext *ctx, const JpgRect *rect, uint32_t lines)
{
    const uint32_t nf = ctx->components;
    const uint32_t *frameIndex = ctx->reader->scanFrameComponent;
    const size_t sampleBytes = ctx->precision <= 8 ? 1 : 2;
    const size_t pixelBytes = nf * sampleBytes;
    // jpgReadSpatialToRect checked the rectangle (checkRect) before any line was decoded into it.
    KLV_INVARIANT(nf <= 4 && static_cast<uint64_t>(rect->bytesPerLine) >= ctx->samplesPerLine * pixelBytes);
    for (uint32_t n = 0; n < lines; ++n) {
        uint8_t *pixel = rect->data + static_cast<size_t>(n) * static_cast<size_t>(rect->bytesPerLine);
        for (uint32_t x = 0; x < ctx->samplesPerLine; ++x, pixel += pixelBytes) {
            uint8_t scanOrder[8];
            std::memcpy(scanOrder, pixel, pixelBytes);
            for (uint32_t i = 0; i < nf; ++i)
                std::memcpy(pixel + frameIndex[i] * sampleBytes, scanOrder + i * sampleBytes, sampleBytes);
        }
    }
}

JpgContext *jpgValidateReader(JpgHandle handle)
{
    JpgContext *ctx = jpgValidateContext(handle);
    return ctx != nullptr && ctx->reader != nullptr ? ctx : nullptr;
}

JpgStatus jpgReadPrologFromMemory(const uint8_t *data, int32_t size, uint32_t flags, JpgHandle *outHandle)
{
    if (outHandle == nullptr)
        return JPG_ERR_INVALID_POINTER;
    *outHandle = nullptr;
    if (data == nullptr)
        return JPG_ERR_INVALID_POINTER;
    if (size <= 0)
        return JPG_ERR_INVALID_PARAMETER;
    JpgContext *ctx = jpgCreateContext();
    if (ctx == nullptr)
        return JPG_ERR_NO_MEMORY;
    void *memory = jpgAlloc(sizeof(JpgReaderState));
    if (memory == nullptr) {
        jpgDestroyContext(ctx);
        return JPG_ERR_NO_MEMORY;
    }
    ctx->reader = new (memory) JpgReaderState{};
    ctx->destroyReader = destroyReader;
    jpgStreamOpenSource(&ctx->stream, data, static_cast<size_t>(size));
    const JpgStatus status = openReader(ctx, ctx->reader, flags);
    if (status != JPG_OK) {
        jpgDestroyContext(ctx);
        return status;
    }
    *outHandle = ctx;
    return JPG_OK;
}

JpgStatus jpgReadGetProcess(JpgHandle handle, uint32_t *outProcess)
{
    JpgContext *ctx = jpgValidateReader(handle);
    if (ctx == nullptr || outProcess == nullptr)
        return JPG_ERR_INVALID_POINTER;
    // SOF0..SOF3 give 0x8000 >> n.
    *outProcess = JPG_PROCESS_BASELINE >> (ctx->frameMarker - kJpgSOF0);
    return JPG_OK;
}

JpgStatus jpgReadGetNumberOfChannels(JpgHandle handle, int32_t *outChannels)
{
    JpgContext *ctx = jpgValidateReader(handle);
    if (ctx == nullptr || outChannels == nullptr)
        return JPG_ERR_INVALID_POINTER;
    *outChannels = static_cast<int32_t>(ctx->components);
    return JPG_OK;
}

JpgStatus jpgReadGetBitsPerSample(JpgHandle handle, int32_t *outBits)
{
    JpgContext *ctx = jpgValidateReader(handle);
    if (ctx == nullptr || outBits == nullptr)
        return JPG_ERR_INVALID_POINTER;
    *outBits = static_cast<int32_t>(ctx->precision);
    return JPG_OK;
}

JpgStatus jpgReadGetImageSize(JpgHandle handle, int32_t *outWidth, int32_t *outHeight)
{
    JpgContext *ctx = jpgValidateReader(handle);
    if (ctx == nullptr || outWidth == nullptr || outHeight == nullptr)
        return JPG_ERR_INVALID_POINTER;
    *outWidth = static_cast<int32_t>(ctx->samplesPerLine);
    *outHeight = static_cast<int32_t>(ctx->lines);
    return JPG_OK;
}

JpgStatus jpgReadEpilog(JpgHandle handle)
{
    JpgContext *ctx = jpgValidateReader(handle);
    if (ctx == nullptr)
        return JPG_ERR_INVALID_POINTER;
    const JpgStatus freed = jpgFree(ctx->previousLine);
    ctx->previousLine = nullptr;
    const JpgStatus destroyed = jpgDestroyContext(ctx);
    return freed != JPG_OK ? freed : destroyed;
}
