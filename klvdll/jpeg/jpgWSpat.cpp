// The lossless writer (T.81 Annex H, Huffman-coded, SOF3): headers, prediction and coding of the
// differences. Line routines are specialised per sample width and predictor and chosen once per call.
#include "jpeg/jpgKernelsLossless.h"
#include "jpeg/jpgTables.h"
#include "jpeg/jpgWCore.h"
#include "jpeg/jpgWVLC.h"

#include <cstring>

namespace {

// Category S and additional bits of every difference -2047..+2047 with the code of S in DC table 0, packed
// into one word each.
JpgStatus buildLosslessCodes(JpgContext *context, const JpgHuffEncoder *encoder)
{
    auto *codes = static_cast<uint32_t *>(jpgAlloc(kJpgLosslessEntries * sizeof(uint32_t)));
    if (codes == nullptr)
        return JPG_ERR_NO_MEMORY;
    for (int32_t i = 0; i < kJpgLosslessEntries; ++i) {
        const JpgCategoryEntry category = kJpgCategoryTable[static_cast<size_t>(i)];
        const uint32_t length = encoder->length[category.size] + category.size;
        const uint32_t pattern = encoder->code[category.size] << category.size | category.bits;
        codes[i] = pattern << kJpgPackedLengthBits | length;
    }
    jpgFree(context->losslessCodes);
    context->losslessCodes = codes;
    return JPG_OK;
}

JpgStatus writeLosslessHeaders(JpgContext *context)
{
    for (JpgComponent &component : context->comp) {
        component.td = 0;
        component.ta = 0;
    }
    const JpgTableSpec table =
        context->precision <= 8
            ? JpgTableSpec{0x00, kJpgDcLuminanceCounts.data(), kJpgDcLuminanceSymbols.data()}
            : JpgTableSpec{0x00, kJpgLosslessCounts.data(), kJpgLosslessSymbols.data()};
    JpgStatus status = jpgWriteHuffmanTables(context, &table, 1);
    if (status != JPG_OK)
        return status;
    for (uint32_t i = 0; i < context->components; ++i) {
        JpgComponent &component = context->comp[i];
        component.ci = i;
        component.sampling = 0x11;
        component.tq = 0;
    }
    status = buildLosslessCodes(context, context->huff[0][0].encoder);
    if (status != JPG_OK)
        return status;
    context->se = 0;
    context->ah = 0;
    context->al = 0;
    status = jpgWriteFrameHeader(context);
    return status != JPG_OK ? status : jpgWriteScanHeader(context);
}

// What a line routine needs: the bit stream, the component count, the packed code table, the Huffman code
// of every category for differences beyond the table and the kernel that makes a line's table indices.
struct LineCoder {
    JpgStream *stream;
    uint32_t components;
    uint32_t width;
    const uint32_t *codes;
    const JpgHuffEncoder *encoder;
    int32_t firstPrediction; // 2^(P-1)
    JpgDifferenceKernel differences;
};

#if defined(_MSC_VER)
#define JPG_WRITER_INLINE __forceinline
#define JPG_WRITER_NOINLINE __declspec(noinline)
#else
#define JPG_WRITER_INLINE inline __attribute__((always_inline))
#define JPG_WRITER_NOINLINE __attribute__((noinline))
#endif

// The stream's bit state, copied into a local for the length of a line. Its address never escapes, so the
// accumulator, the free-bit count and the staging position stay in registers across the byte stores into
// the staging buffer (which may alias anything); they go back into the stream at the end of the line.
// The line's accumulator is 64 bits wide and goes out 8 bytes at a time: whether a code completes the
// accumulator follows the data with no pattern a predictor could learn, so the fewer the flushes, the
// fewer the mispredicted branches (one in about 12 codes of a clean frame instead of one in 6).
struct LineBits {
    JpgStream *stream;
    uint64_t accumulator; // the pending bits at the bottom; what lies above them is of no account
    uint32_t freeBits;    // 1..64 between codes
    size_t staged;
};

JPG_WRITER_INLINE LineBits loadBits(JpgStream *stream)
{
    return {stream, stream->accumulator, 32 + stream->freeBits, stream->staged};
}

// Back into the stream's 32-bit accumulator: a complete word of the pending bits goes out first.
JPG_WRITER_INLINE void storeBits(const LineBits &bits)
{
    uint32_t pending = 64 - bits.freeBits;
    bits.stream->staged = bits.staged;
    if (pending >= 32) {
        pending -= 32;
        jpgEmitWord(bits.stream, static_cast<uint32_t>(bits.accumulator >> pending));
    }
    bits.stream->accumulator = static_cast<uint32_t>(bits.accumulator & ((uint64_t{1} << pending) - 1));
    bits.stream->freeBits = 32 - pending;
}

// Eight complete bytes with a 0xFF among them, or a staging buffer near its end: the stream's own emitter,
// a word at a time; returns the new staging position.
JPG_WRITER_NOINLINE size_t emitLongSlow(JpgStream *stream, size_t staged, uint64_t bytes)
{
    stream->staged = staged;
    jpgEmitWord(stream, static_cast<uint32_t>(bytes >> 32));
    jpgEmitWord(stream, static_cast<uint32_t>(bytes));
    return stream->staged;
}

// jpgAppendBits on the local state (length 1..31): the same bytes in the same order.
JPG_WRITER_INLINE void appendBits(LineBits &bits, uint32_t pattern, uint32_t length)
{
    if (length < bits.freeBits) {
        bits.accumulator = (bits.accumulator << length) | pattern;
        bits.freeBits -= length;
        return;
    }
    // The code completes the accumulator: its first bits fill it, the rest stay pending. Here
    // 1 <= freeBits <= length <= 31, so both shifts are defined.
    const uint32_t spill = length - bits.freeBits;
    const uint64_t full = (bits.accumulator << bits.freeBits) | (pattern >> spill);
    const uint64_t inverted = ~full;
    const bool hasFF = ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0;
    if (!hasFF && bits.staged < kJpgStagingSize - 16) { // no byte to stuff: the 8 bytes in one store
        const uint8_t bytes[8] = {static_cast<uint8_t>(full >> 56), static_cast<uint8_t>(full >> 48),
                                  static_cast<uint8_t>(full >> 40), static_cast<uint8_t>(full >> 32),
                                  static_cast<uint8_t>(full >> 24), static_cast<uint8_t>(full >> 16),
                                  static_cast<uint8_t>(full >> 8),  static_cast<uint8_t>(full)};
        std::memcpy(bits.stream->staging + bits.staged, bytes, 8);
        bits.staged += 8;
    } else {
        bits.staged = emitLongSlow(bits.stream, bits.staged, full);
    }
    bits.accumulator = pattern;
    bits.freeBits = 64 - spill;
}

// Code and additional bits of a difference beyond the code tables (only two-byte samples, |d| >= 2048).
JPG_WRITER_NOINLINE JpgLosslessCode largeDifferenceCode(const LineCoder &coder, int32_t d)
{
    const JpgCategory category = jpgCategory(d);
    const uint32_t size = category.size;
    if (size == 16) // the difference 32768 has no additional bits (H.1.2.2)
        return {coder.encoder->length[16], coder.encoder->code[16]};
    return {coder.encoder->length[size] + size, coder.encoder->code[size] << size | category.bits};
}

JPG_WRITER_INLINE void appendPacked(LineBits &bits, uint32_t packed)
{
    appendBits(bits, packed >> kJpgPackedLengthBits, packed & ((1u << kJpgPackedLengthBits) - 1));
}

// d already reduced modulo 2^16 into -32767..+32768.
JPG_WRITER_INLINE void emitReduced(const LineCoder &coder, LineBits &bits, int32_t d)
{
    const uint32_t index = static_cast<uint32_t>(d + kJpgLosslessRange);
    if (index < static_cast<uint32_t>(kJpgLosslessEntries)) {
        appendPacked(bits, coder.codes[index]);
    } else {
        const JpgLosslessCode code = largeDifferenceCode(coder, d);
        appendBits(bits, code.pattern, code.length);
    }
}

JPG_WRITER_INLINE void emitDifference(const LineCoder &coder, LineBits &bits, int32_t difference)
{
    // Reduce modulo 2^16 into -32767..+32768 (T.81 H.1.2.1).
    emitReduced(coder, bits, ((difference + 32767) & 0xFFFF) - 32767);
}

// Codes n differences given as the kernel's table indices. Without an index beyond the table (the
// kernel says so for the whole run) each code is one load and one append.
template <bool MayBeBeyond>
JPG_WRITER_INLINE void codeIndices(const LineCoder &coder, LineBits &bits, const uint16_t *index, uint32_t n)
{
    const uint32_t *codes = coder.codes; // a local: the staging stores could alias the coder's copy
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = index[k];
        if (!MayBeBeyond || i < kJpgDifferenceEntries)
            appendPacked(bits, codes[i]);
        else // the index is d + 2047 modulo 2^16: back to d reduced into -32767..+32768
            emitReduced(coder, bits, static_cast<int32_t>((i - kJpgDifferenceBias + 32767) & 0xFFFF) - 32767);
    }
}

// Samples nf and on of a line of two-byte samples, each predicted by Ra: the kernel makes the table
// indices of a run of samples at a time, then the run is coded.
inline constexpr uint32_t kIndexRun = 512;
static_assert(kJpgDifferenceEntries == static_cast<uint32_t>(kJpgLosslessEntries));

JPG_WRITER_INLINE void codeRaSamples(const LineCoder &coder, LineBits &bits, const uint8_t *line)
{
    uint16_t index[kIndexRun];
    const uint32_t count = coder.width * coder.components;
    for (uint32_t first = coder.components; first < count; first += kIndexRun) {
        const uint32_t end = count - first < kIndexRun ? count : first + kIndexRun;
        if (coder.differences(line, first, end, coder.components, index))
            codeIndices<true>(coder, bits, index, end - first);
        else
            codeIndices<false>(coder, bits, index, end - first);
    }
}

template <typename T> inline int32_t sampleAt(const uint8_t *line, uint32_t index)
{
    T value;
    std::memcpy(&value, line + index * sizeof(T), sizeof(T)); // host order, any alignment
    return value;
}

// First line of the scan or of a restart interval: 2^(P-1) for the first pixel, then Ra.
template <typename T> void codeFirstLine(const LineCoder &coder, const uint8_t *line)
{
    const uint32_t nf = coder.components;
    LineBits bits = loadBits(coder.stream);
    for (uint32_t c = 0; c < nf; ++c)
        emitDifference(coder, bits, sampleAt<T>(line, c) - coder.firstPrediction);
    if constexpr (sizeof(T) == 2) {
        codeRaSamples(coder, bits, line);
    } else {
        const uint32_t count = coder.width * nf;
        for (uint32_t i = nf; i < count; ++i)
            emitDifference(coder, bits, sampleAt<T>(line, i) - sampleAt<T>(line, i - nf));
    }
    storeBits(bits);
}

// Following line: Rb for the first pixel, then the predictor.
template <typename T, int Predictor>
void codeLine(const LineCoder &coder, const uint8_t *line, const uint8_t *above)
{
    const uint32_t nf = coder.components;
    LineBits bits = loadBits(coder.stream);
    for (uint32_t c = 0; c < nf; ++c)
        emitDifference(coder, bits, sampleAt<T>(line, c) - sampleAt<T>(above, c));
    if constexpr (sizeof(T) == 2 && Predictor == 1) {
        codeRaSamples(coder, bits, line);
    } else {
        const uint32_t count = coder.width * nf;
        for (uint32_t i = nf; i < count; ++i) {
            const int32_t ra = sampleAt<T>(line, i - nf);
            const int32_t rb = sampleAt<T>(above, i);
            const int32_t rc = sampleAt<T>(above, i - nf);
            emitDifference(coder, bits, sampleAt<T>(line, i) - jpgPredict<Predictor>(ra, rb, rc));
        }
    }
    storeBits(bits);
}

using FirstLineRoutine = void (*)(const LineCoder &, const uint8_t *);
using LineRoutine = void (*)(const LineCoder &, const uint8_t *, const uint8_t *);

template <typename T>
constexpr LineRoutine kLineRoutines[7] = {codeLine<T, 1>, codeLine<T, 2>, codeLine<T, 3>, codeLine<T, 4>,
                                          codeLine<T, 5>, codeLine<T, 6>, codeLine<T, 7>};

JpgStatus startLosslessFrame(JpgContext *context, const JpgRect *rect)
{
    // Frame limits of T.81 B.2.2 for a lossless frame; the line count may be 0 (given by DNL).
    if (rect->width < 1 || rect->width > 0xFFFF || rect->height < 0 || rect->height > 0xFFFF ||
        rect->channels < 1 || rect->channels > 4 || rect->bitsPerSample < 2 || rect->bitsPerSample > 16)
        return JPG_ERR_INVALID_PARAMETER;
    if (context->ss < 1 || context->ss > 7)
        return JPG_ERR_INVALID_PARAMETER;
    context->lines = static_cast<uint32_t>(rect->height);
    context->frameMarker = kJpgSOF3;
    context->samplesPerLine = static_cast<uint32_t>(rect->width);
    context->components = static_cast<uint32_t>(rect->channels);
    context->precision = static_cast<uint32_t>(rect->bitsPerSample);
    context->flags |= kJpgFlagFirstLine;
    context->frameStarted = 1;
    const JpgStatus status = writeLosslessHeaders(context);
    if (status != JPG_OK)
        return status;
    const size_t lineBytes = static_cast<size_t>(context->samplesPerLine) * context->components *
                             (context->precision <= 8 ? 1 : 2);
    context->previousLine = static_cast<uint8_t *>(jpgAlloc(lineBytes));
    return context->previousLine == nullptr ? JPG_ERR_NO_MEMORY : JPG_OK;
}

} // namespace

JpgStatus jpgWriteSpatialFromRect(JpgHandle handle, const JpgRect *rect, int32_t lines)
{
    JpgContext *context = nullptr;
    JpgStatus status = jpgCheckFrameCall(handle, rect, lines, &context);
    if (status != JPG_OK)
        return status;
    if (context->frameStarted == 0) {
        // Check the rect before anything is written, so a refused call leaves the stream as it was.
        const uint64_t lineBytes = static_cast<uint64_t>(rect->width < 0 ? 0 : rect->width) *
                                   static_cast<uint64_t>(rect->channels < 0 ? 0 : rect->channels) *
                                   (rect->bitsPerSample <= 8 ? 1u : 2u);
        status = jpgCheckRectCovers(rect, lines, lineBytes);
        if (status == JPG_OK && rect->height != 0 && lines > rect->height)
            status = JPG_ERR_INVALID_PARAMETER;
        if (status == JPG_OK)
            status = startLosslessFrame(context, rect);
        if (status != JPG_OK)
            return status;
    } else if (context->frameMarker != kJpgSOF3 || context->previousLine == nullptr) {
        return context->frameMarker != kJpgSOF3 ? JPG_ERR_UNSUPPORTED : JPG_ERR_FAILED;
    }
    status = jpgCheckLinesLeft(context, lines);
    if (status != JPG_OK)
        return status;
    const uint32_t sampleBytes = context->precision <= 8 ? 1 : 2;
    const size_t lineBytes = static_cast<size_t>(context->samplesPerLine) * context->components * sampleBytes;
    status = jpgCheckRectCovers(rect, lines, lineBytes);
    if (status != JPG_OK)
        return status;

    LineCoder coder{};
    coder.stream = &context->stream;
    coder.components = context->components;
    coder.width = context->samplesPerLine;
    coder.codes = context->losslessCodes;
    coder.differences = jpgChooseDifferenceKernel();
    coder.encoder = context->huff[0][0].encoder;
    coder.firstPrediction = 1 << (context->precision - 1);
    const FirstLineRoutine firstLine = sampleBytes == 1 ? codeFirstLine<uint8_t> : codeFirstLine<uint16_t>;
    const LineRoutine line =
        (sampleBytes == 1 ? kLineRoutines<uint8_t> : kLineRoutines<uint16_t>)[context->ss - 1];

    const size_t stride = static_cast<size_t>(rect->bytesPerLine);
    const uint8_t *above = context->previousLine;
    const uint8_t *current = rect->data;
    for (int32_t y = 0; y < lines; ++y, current += stride) {
        if ((context->flags & kJpgFlagFirstLine) != 0) {
            context->flags &= ~kJpgFlagFirstLine;
            firstLine(coder, current);
        } else {
            line(coder, current, above);
        }
        above = current;
        ++context->linesWritten;
        if (context->stream.error != 0)
            return JPG_ERR_WRITE;
    }
    if (context->lines != 0 && context->linesWritten == context->lines) {
        jpgFree(context->previousLine);
        context->previousLine = nullptr;
    } else {
        std::memcpy(context->previousLine, above, lineBytes);
    }
    return JPG_OK;
}
