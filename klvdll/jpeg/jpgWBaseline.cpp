// The baseline writer (T.81 baseline sequential, Huffman-coded, SOF0): quality-scaled Annex K tables,
// 4:2:0 colour MCUs built straight from the caller's rows by the colour kernels, or through a sample
// buffer for grey frames and processors without colour kernels.
#include "jpeg/jpgKernels.h"
#include "jpeg/jpgTables.h"
#include "jpeg/jpgWCore.h"
#include "jpeg/jpgWVLC.h"

#include <algorithm>
#include <cstring>

namespace {

// Sampling layouts packed one byte per component, first component in the highest byte, horizontal
// factor in the high nibble and vertical in the low: grey is one 1x1 component, colour is a 2x2
// first component followed by two 1x1 components.
constexpr uint32_t kGreyLayout = 0x11;
constexpr uint32_t kColourLayout = 0x221111;

// Annex K style scaling of a table entry by quality q.
int32_t scaleEntry(int32_t entry, int32_t quality)
{
    // For quality 90, s = 200 - 180 = 20, so an entry of 16 becomes (20 * 16 + 50) / 100 = 3; for
    // quality 25, s = 200 and 16 becomes 32. Quality above 100 gives s = 0, and the clamp then
    // turns every entry into 1.
    const int32_t s = quality <= 0    ? 5000
                      : quality > 100 ? 0
                      : quality >= 50 ? 200 - 2 * quality
                                      : 5000 / quality;
    const int32_t scaled = (s * entry + 50) / 100;
    // Results are kept in 1..255 so that each entry fits the 8-bit (Pq = 0) table written below.
    return scaled == 0 ? 1 : (scaled >= 256 ? 255 : scaled);
}

// Scales context->quant in place, so afterwards the context holds exactly the values written to
// the DQT segment. Divisors are rebuilt from those values even when the segment write failed; that
// status is still returned.
JpgStatus writeQuantizationTables(JpgContext *context)
{
    // Two tables of 65 bytes each: one Pq/Tq byte followed by 64 entries, 130 bytes in one DQT
    // segment.
    uint8_t content[2 * 65];
    for (uint32_t t = 0; t < 2; ++t) {
        content[65 * t] = static_cast<uint8_t>(t); // Pq = 0, Tq = t
        for (int k = 0; k < 64; ++k) {
            context->quant[t][k] = scaleEntry(context->quant[t][k], context->quality);
            content[65 * t + 1 + static_cast<uint32_t>(k)] = static_cast<uint8_t>(context->quant[t][k]);
        }
    }
    const JpgStatus status = jpgWriteSegment(context, kJpgDQT, content, sizeof content);
    for (uint32_t t = 0; t < 2; ++t)
        jpgMakeDivisors(context->quant[t], &context->divisors[t]);
    return status;
}

void setGeometry(JpgContext *context)
{
    // A single component always gets the 1x1 layout, whatever samplingFactors held.
    const uint32_t nf = context->components;
    if (nf == 1)
        context->samplingFactors = kGreyLayout;
    uint32_t hMax = 1, vMax = 1, sumHV = 0;
    for (uint32_t i = 0; i < nf; ++i) {
        JpgComponent &c = context->comp[i];
        // Component i takes byte nf-1-i from the bottom. With three components and 0x221111,
        // component 0 gets 0x22 (2x2, four blocks per MCU) and components 1 and 2 get 0x11.
        c.sampling = (context->samplingFactors >> (8 * (nf - 1 - i))) & 0xFF;
        const uint32_t h = c.sampling >> 4, v = c.sampling & 0x0F;
        c.blocksPerMcu = h * v;
        sumHV += h * v;
        hMax = h > hMax ? h : hMax;
        vMax = v > vMax ? v : vMax;
    }
    context->hMax = hMax;
    context->vMax = vMax;
    context->mcuWidth = 8 * hMax;
    context->mcuHeight = 8 * vMax;
    // Partial MCUs count as whole ones: a width of 100 with 16-pixel MCUs gives 7 MCUs per line.
    context->mcusPerLine = (context->samplesPerLine + context->mcuWidth - 1) / context->mcuWidth;
    context->mcuLines = (context->lines + context->mcuHeight - 1) / context->mcuHeight;
    // Output growth step: the frame's sample count times quality / 1024, whole 64 KiB steps, at least one.
    const uint64_t samples = uint64_t{context->samplesPerLine} * context->lines * sumHV / (hMax * vMax);
    const uint64_t estimate =
        samples * static_cast<uint64_t>(context->quality < 0 ? 0 : context->quality) / 1024;
    const uint64_t steps = (estimate + kJpgGrowthStep - 1) / kJpgGrowthStep;
    context->stream.growth = static_cast<size_t>((steps == 0 ? 1 : steps) * kJpgGrowthStep);
}

JpgStatus writeBaselineHeaders(JpgContext *context)
{
    for (uint32_t i = 0; i < context->components; ++i) {
        JpgComponent &c = context->comp[i];
        // Component 0 uses quantisation and Huffman tables 0 (the luminance sets); every other
        // component uses tables 1.
        const uint32_t selector = i == 0 ? 0 : 1;
        c.tq = c.td = c.ta = selector;
    }
    JpgStatus status = writeQuantizationTables(context);
    if (status != JPG_OK)
        return status;
    // First field is Tc in the high nibble (0 DC, 1 AC) and Th in the low nibble.
    const JpgTableSpec tables[4] = {
        {0x00, kJpgDcLuminanceCounts.data(), kJpgDcLuminanceSymbols.data()},
        {0x01, kJpgDcChrominanceCounts.data(), kJpgDcChrominanceSymbols.data()},
        {0x10, kJpgAcLuminanceCounts.data(), kJpgAcLuminanceSymbols.data()},
        {0x11, kJpgAcChrominanceCounts.data(), kJpgAcChrominanceSymbols.data()},
    };
    status = jpgWriteHuffmanTables(context, tables, 4);
    if (status != JPG_OK)
        return status;
    // Runs after the tables are written and before the frame header, fixing the sampling factors
    // and MCU counts used from here on.
    setGeometry(context);
    // Full spectral range and no successive approximation, as a sequential scan requires.
    context->ss = 0;
    context->se = 63;
    context->ah = 0;
    context->al = 0;
    status = jpgWriteFrameHeader(context);
    if (status == JPG_OK)
        status = jpgWriteScanHeader(context);
    // Binds each component's divisors and encoders from its selectors; the DC prediction starts at
    // 0 for the scan.
    for (uint32_t i = 0; i < context->components; ++i) {
        JpgComponent &c = context->comp[i];
        c.divisors = &context->divisors[c.tq];
        c.dcEncoder = context->huff[0][c.td].encoder;
        c.acEncoder = context->huff[1][c.ta].encoder;
        c.previousDc = 0;
    }
    return status;
}

JpgStatus startBaselineFrame(JpgContext *context, const JpgRect *rect)
{
    // Width must be 1..65535. Height 0 is accepted: lines then stays 0, and the writer's closing
    // call emits a DNL with the lines actually written.
    if (rect->width < 1 || rect->width > 0xFFFF || rect->height < 0 || rect->height > 0xFFFF)
        return JPG_ERR_INVALID_PARAMETER;
    context->lines = static_cast<uint32_t>(rect->height);
    context->frameMarker = kJpgSOF0;
    context->samplesPerLine = static_cast<uint32_t>(rect->width);
    context->components = static_cast<uint32_t>(rect->channels);
    context->precision = 8;
    for (uint32_t i = 0; i < context->components; ++i)
        context->comp[i].ci = i + 1;
    context->frameStarted = 1;
    return writeBaselineHeaders(context);
}

// One MCU line's worth of work: where the rows come from and how many of them the image supplies.
struct McuJob {
    const JpgWriterKernels *kernels;
    const uint8_t *rows; // first image row of the MCU line
    size_t stride;
    uint32_t imageRows; // rows of this MCU line taken from the image
    uint32_t width;     // X
    int16_t *buffer;    // sample buffer of one MCU, Nf x 256 values
};

// Colour MCU straight from the image rows by the row kernels: even rows give Y' and the chroma of the even
// pixels. A partial MCU's rows are converted from a zero-padded copy, and every value outside the image is
// then set to 0, as the buffered path leaves it.
void fillColourDirect(const McuJob &job, uint32_t column, uint32_t columns, int16_t blocks[6][64])
{
    int16_t y[256];
    // Room for 16 pixels of three bytes. Only the first 3 * columns bytes are ever overwritten, so
    // the tail stays zero for every row.
    uint8_t padded[48] = {};
    // Each chroma value covers two pixels: 5 image columns give 3 chroma columns.
    const uint32_t chromaColumns = (columns + 1) / 2;
    for (uint32_t r = 0; r < 16; ++r) {
        const bool even = (r & 1) == 0;
        int16_t *luma = y + 16 * r;
        // Even row r holds chroma row r / 2, which starts at 8 * (r / 2) = 4 * r.
        int16_t *cb = blocks[4] + 4 * r;
        int16_t *cr = blocks[5] + 4 * r;
        if (r >= job.imageRows) {
            std::fill(luma, luma + 16, int16_t{0});
            if (even) {
                std::fill(cb, cb + 8, int16_t{0});
                std::fill(cr, cr + 8, int16_t{0});
            }
            continue;
        }
        const uint8_t *pixels = job.rows + r * job.stride + 3 * size_t{column};
        // A partial MCU is read from the padded copy, so the kernel never reads past the last
        // pixel of the row.
        if (columns < 16) {
            std::memcpy(padded, pixels, 3 * size_t{columns});
            pixels = padded;
        }
        if (even)
            job.kernels->colourRowSubsampled(pixels, luma, cb, cr);
        else
            job.kernels->lumaRow(pixels, luma);
        // Values the kernel made from padding bytes are replaced by 0.
        std::fill(luma + columns, luma + 16, int16_t{0});
        if (even) {
            std::fill(cb + chromaColumns, cb + 8, int16_t{0});
            std::fill(cr + chromaColumns, cr + 8, int16_t{0});
        }
    }
    // Cuts the 16x16 luma into four 8x8 blocks: b = 0 top-left, 1 top-right, 2 bottom-left, 3
    // bottom-right. For b = 3 and r = 0, the copy starts at row 8, column 8.
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t r = 0; r < 8; ++r)
            std::memcpy(blocks[b] + 8 * r, y + 16 * (8 * (b >> 1) + r) + 8 * (b & 1), 8 * sizeof(int16_t));
}

// Colour MCU through the sample buffer, for kernels without row routines: converted pixels interleaved, 0
// outside the image; then the Y quadrants and the even-row, even-column chroma values are cut out.
void fillColourBuffered(const McuJob &job, uint32_t column, uint32_t columns, int16_t blocks[6][64])
{
    // 256 pixels of three converted values each.
    std::memset(job.buffer, 0, 768 * sizeof(int16_t));
    for (uint32_t r = 0; r < job.imageRows; ++r) {
        const uint8_t *pixels = job.rows + r * job.stride + 3 * size_t{column};
        int16_t *out = job.buffer + 48 * r;
        for (uint32_t i = 0; i < columns; ++i)
            jpgConvertPixel(pixels + 3 * i, out + 3 * i);
    }
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t c = 0; c < 8; ++c)
                blocks[b][8 * r + c] = job.buffer[3 * (16 * (8 * (b >> 1) + r) + 8 * (b & 1) + c)];
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 8; ++c) {
            // Chroma is subsampled by taking the value at pixel (2r, 2c), not by averaging.
            const int16_t *pixel = job.buffer + 3 * (16 * (2 * r) + 2 * c);
            blocks[4][8 * r + c] = pixel[1];
            blocks[5][8 * r + c] = pixel[2];
        }
}

// Grey MCU: plain bytes into the buffer (0 outside the image), minus 128 into the block.
void fillGrey(const McuJob &job, uint32_t column, uint32_t columns, int16_t blocks[6][64])
{
    std::memset(job.buffer, 0, 64 * sizeof(int16_t));
    for (uint32_t r = 0; r < job.imageRows; ++r) {
        const uint8_t *pixels = job.rows + r * job.stride + column;
        for (uint32_t c = 0; c < columns; ++c)
            job.buffer[8 * r + c] = pixels[c];
    }
    for (int i = 0; i < 64; ++i)
        blocks[0][i] = static_cast<int16_t>(job.buffer[i] - 128);
}

void codeMcu(JpgContext *context, int16_t blocks[6][64])
{
    uint32_t block = 0;
    for (uint32_t i = 0; i < context->components; ++i) {
        JpgComponent &c = context->comp[i];
        // Blocks are consumed in component order: for colour, four Y blocks, then Cb, then Cr.
        // That matches the order the fill routines leave them in.
        for (uint32_t b = 0; b < c.blocksPerMcu; ++b, ++block) {
            // Transforms the block in place, then codes it against the component's running DC
            // predictor.
            context->kernels->forwardDct(blocks[block]);
            jpgCodeBlock(&context->stream, blocks[block], c.divisors, &c.previousDc, c.dcEncoder,
                         c.acEncoder);
        }
    }
}

JpgStatus codeMcuLine(JpgContext *context, const McuJob &job)
{
    const bool colour = context->components == 3;
    const uint32_t mcuWidth = context->mcuWidth;
    const bool direct = colour && job.kernels->colourRowSubsampled != nullptr;
    alignas(16) int16_t blocks[6][64];
    for (uint32_t column = 0; column < job.width; column += mcuWidth) {
        // The last MCU column may be partial: a width of 100 at column 96 leaves 4 columns.
        const uint32_t columns = job.width - column < mcuWidth ? job.width - column : mcuWidth;
        if (!colour)
            fillGrey(job, column, columns, blocks);
        else if (direct)
            fillColourDirect(job, column, columns, blocks);
        else
            fillColourBuffered(job, column, columns, blocks);
        codeMcu(context, blocks);
    }
    return context->stream.error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

} // namespace

JpgStatus jpgWriteFromRect(JpgHandle handle, const JpgRect *rect, int32_t lines)
{
    JpgContext *context = nullptr;
    JpgStatus status = jpgCheckFrameCall(handle, rect, lines, &context);
    if (status != JPG_OK)
        return status;
    // The first call fixes the frame from this rect; every later call must continue an SOF0 frame.
    if (context->frameStarted == 0) {
        if (rect->channels != 1 && rect->channels != 3)
            return JPG_ERR_UNSUPPORTED;
        if (rect->bitsPerSample != 8) // the baseline process codes 8-bit samples only
            return JPG_ERR_UNSUPPORTED;
        // Each line must hold width * channels bytes.
        status = jpgCheckRectCovers(rect, lines,
                                    uint64_t{static_cast<uint32_t>(rect->width < 0 ? 0 : rect->width)} *
                                        static_cast<uint32_t>(rect->channels));
        if (status == JPG_OK && rect->height != 0 && lines > rect->height)
            status = JPG_ERR_INVALID_PARAMETER;
        if (status == JPG_OK)
            status = startBaselineFrame(context, rect);
        if (status != JPG_OK)
            return status;
    } else if (context->frameMarker != kJpgSOF0) {
        return JPG_ERR_UNSUPPORTED;
    }
    // Rebuilds the packed layout from the components so it can be compared with the only two
    // layouts the fill routines handle.
    const uint32_t layout =
        context->components == 1
            ? context->comp[0].sampling
            : context->comp[0].sampling << 16 | context->comp[1].sampling << 8 | context->comp[2].sampling;
    if (layout != (context->components == 1 ? kGreyLayout : kColourLayout))
        return JPG_ERR_UNSUPPORTED; // no block-fetch routines for other layouts
    status = jpgCheckLinesLeft(context, lines);
    if (status == JPG_OK)
        status = jpgCheckRectCovers(rect, lines, uint64_t{context->samplesPerLine} * context->components);
    if (status != JPG_OK)
        return status;

    auto *buffer = static_cast<int16_t *>(jpgAlloc(context->components * 256 * sizeof(int16_t)));
    if (buffer == nullptr)
        return JPG_ERR_NO_MEMORY;
    McuJob job{context->kernels,        rect->data, static_cast<size_t>(rect->bytesPerLine), 0,
               context->samplesPerLine, buffer};
    const uint32_t mcuHeight = context->mcuHeight;
    const uint32_t count = static_cast<uint32_t>(lines);
    // With 37 lines and 16-line MCUs, the MCU lines start at rows 0, 16 and 32 and take 16, 16 and
    // 5 image rows.
    for (uint32_t row = 0; row < count && status == JPG_OK; row += mcuHeight) {
        job.rows = rect->data + size_t{row} * job.stride;
        job.imageRows = count - row < mcuHeight ? count - row : mcuHeight;
        status = codeMcuLine(context, job);
    }
    jpgFree(buffer);
    // Lines are counted only when the whole call succeeded.
    if (status == JPG_OK)
        context->linesWritten += count;
    return status;
}
