// Lossless line delivery (T.81 H.1.2.1, H.2): one routine per sample width, component count and predictor,
// chosen once per call, each with the Huffman decoding written inline so that a sample costs one table
// lookup in the common case and no call or branch on the predictor.
#include "jpeg/jpgRCore.h"

#include "jpeg/jpg.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

struct LineJob {
    const JpgHuffDecoder *table[4]; // per scan component
    const uint32_t *pairs;          // pair lookup of components 0 and Nf - 1 (one or two components)
    uint32_t *pairWait;             // lines to decode before the pair lookup is tried again
    uint32_t width;                 // X
    bool bmi2;                      // the processor has x86 BMI2 (shifts by a register in one step)
    int32_t initial;                // 2^(P - Pt - 1): the prediction of a line's first pixel after a restart
};

// The sample is stored modulo 2^8 or 2^16 (H.2.1: the reconstruction wraps like the encoder's difference).
template <typename T> JPG_INLINE T wrap(int32_t value)
{
    return static_cast<T>(static_cast<uint32_t>(value));
}

// One sample of a line after its first pixel; ra holds Ra of each component and becomes this sample.
// Paired: fills only before the first of two samples (see jpgDecodeNextDifference) and skips the checks
// for the end of the staged bytes; First: the first of the two.
template <typename T, uint32_t Nf, int Predictor, bool Paired, uint32_t C, bool First = C % 2 == 0>
JPG_INLINE bool decodeSample(JpgBitSource &source, const JpgHuffDecoder (&tables)[Nf], uint32_t i, T *out,
                             const T *above, int32_t (&ra)[Nf])
{
    int32_t difference = 0;
    if (!jpgDecodeNextDifference < !Paired, Paired && !First > (source, &tables[C], difference))
        return false;
    int32_t px = 0;
    if constexpr (Predictor == 0)
        px = ra[C];
    else
        px = jpgPredict<Predictor>(ra[C], above[i + C], above[i + C - Nf]);
    const T value = wrap<T>(px + difference);
    out[i + C] = value;
    ra[C] = value;
    return true;
}

// Two samples of a line, at out[i] and out[i + 1]: two pixels of a single component, or the two
// components of a pixel. Where the next bits hold a pair of short codes, one lookup gives both
// differences; otherwise the two are decoded one by one, as decodeSample does it. The pair's index is
// taken before the fill, like a single code's, and counts only where its bits were held.
template <typename T, uint32_t Nf, int Predictor>
JPG_INLINE bool decodeTwo(JpgBitSource &source, const JpgHuffDecoder (&tables)[Nf], const uint32_t *pairs,
                          uint32_t i, T *out, const T *above, int32_t (&ra)[Nf], uint32_t &misses)
{
    static_assert(Nf == 1 || Nf == 2);
    const uint64_t acc = source.acc;
    const uint32_t held = source.bits;
    jpgFillBits<false>(source);
    const uint32_t pair = pairs[acc >> (64 - kJpgPairBits)];
    const uint32_t used = pair & 0xFF;
    int32_t difference = 0;
    int32_t second = 0;
    if (used - 1 < held) { // 1..held; 0 wraps around
        source.acc <<= used;
        source.bits -= used;
        difference = static_cast<int32_t>(pair << 12) >> 20; // arithmetic shifts extend the sign
        second = static_cast<int32_t>(pair) >> 20;
    } else {
        ++misses; // counted on the longer way only
        if (!jpgDecodeIndexed<false>(source, &tables[0], jpgFirstLevelIndex(acc), difference))
            return false;
    }
    int32_t px = 0;
    if constexpr (Predictor == 0)
        px = ra[0];
    else
        px = jpgPredict<Predictor>(ra[0], above[i], above[i - Nf]);
    const T value = wrap<T>(px + difference);
    out[i] = value;
    ra[0] = value;
    if (used - 1 >= held && !jpgDecodeNextDifference<false, true>(source, &tables[Nf - 1], second))
        return false;
    constexpr uint32_t c = Nf - 1;
    if constexpr (Predictor == 0)
        px = ra[c];
    else
        px = jpgPredict<Predictor>(ra[c], above[i + 1], above[i + 1 - Nf]);
    const T next = wrap<T>(px + second);
    out[i + 1] = next;
    ra[c] = next;
    return true;
}

// The samples of a pixel, spelled out for the component count so that each keeps its table in place.
template <typename T, uint32_t Nf, int Predictor, bool Paired, uint32_t... C>
JPG_INLINE bool decodePixel(JpgBitSource &source, const JpgHuffDecoder (&tables)[Nf], uint32_t i, T *out,
                            const T *above, int32_t (&ra)[Nf], std::integer_sequence<uint32_t, C...>)
{
    return (decodeSample<T, Nf, Predictor, Paired, C>(source, tables, i, out, above, ra) && ...);
}

// The samples of a line after its first pixel, continuing from left (Ra of each component). Paired: two
// samples per fill, components 0 and 1, 2 and 3 of a pixel, or two pixels of a single component; with one
// or two components and a pair lookup (pairs not null), both through it where they fit, and pairMisses
// counts where they did not.
template <typename T, uint32_t Nf, int Predictor, bool Paired>
JPG_INLINE bool decodeRest(JpgBitSource &shared, const JpgHuffDecoder (&tables)[Nf], const uint32_t *pairs,
                           uint32_t width, T *out, const T *above, int32_t (&left)[Nf], uint32_t &pairMisses)
{
    JpgBitSource source = shared; // a local copy keeps the bit buffer in registers across the stores
    int32_t ra[Nf];
    for (uint32_t c = 0; c < Nf; ++c)
        ra[c] = left[c];
    bool ok = true;
    uint32_t x = 1;
    if constexpr (Paired && Nf <= 2) {
        if (pairs != nullptr) {
            uint32_t misses = 0;
            if constexpr (Nf == 1) {
                for (; x + 1 < width && ok; x += 2)
                    ok = decodeTwo<T, 1, Predictor>(source, tables, pairs, x, out, above, ra, misses);
            } else {
                for (; x < width && ok; ++x)
                    ok = decodeTwo<T, 2, Predictor>(source, tables, pairs, x * 2, out, above, ra, misses);
            }
            pairMisses = misses;
        }
    }
    if constexpr (Paired && Nf == 1) {
        for (; x + 1 < width && ok; x += 2) {
            ok = decodeSample<T, 1, Predictor, true, 0, true>(source, tables, x, out, above, ra) &&
                 decodeSample<T, 1, Predictor, true, 0, false>(source, tables, x + 1, out, above, ra);
        }
    }
    for (; x < width && ok; ++x)
        ok = decodePixel<T, Nf, Predictor, Paired>(source, tables, x * Nf, out, above, ra,
                                                   std::make_integer_sequence<uint32_t, Nf>{});
    shared = source;
    return ok;
}

// decodeRest compiled once for any processor and once, where the compiler can, for processors with BMI2,
// whose shifts and rotations by a register (several per code) are single steps.
template <typename T, uint32_t Nf, int Predictor, bool Paired>
bool decodeRestPlain(JpgBitSource &shared, const JpgHuffDecoder (&tables)[Nf], const uint32_t *pairs,
                     uint32_t width, T *out, const T *above, int32_t (&left)[Nf], uint32_t &pairMisses)
{
    return decodeRest<T, Nf, Predictor, Paired>(shared, tables, pairs, width, out, above, left, pairMisses);
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define JPG_HAS_BMI2_ROUTINES 1
template <typename T, uint32_t Nf, int Predictor, bool Paired>
__attribute__((target("bmi2"))) bool decodeRestBmi2(JpgBitSource &shared, const JpgHuffDecoder (&tables)[Nf],
                                                    const uint32_t *pairs, uint32_t width, T *out,
                                                    const T *above, int32_t (&left)[Nf], uint32_t &pairMisses)
{
    return decodeRest<T, Nf, Predictor, Paired>(shared, tables, pairs, width, out, above, left, pairMisses);
}
#endif

template <typename T, uint32_t Nf, int Predictor, bool Paired>
bool decodeRestFor(bool bmi2, JpgBitSource &shared, const JpgHuffDecoder (&tables)[Nf], const uint32_t *pairs,
                   uint32_t width, T *out, const T *above, int32_t (&left)[Nf], uint32_t &pairMisses)
{
#ifdef JPG_HAS_BMI2_ROUTINES
    if (bmi2)
        return decodeRestBmi2<T, Nf, Predictor, Paired>(shared, tables, pairs, width, out, above, left,
                                                        pairMisses);
#endif
    (void)bmi2;
    return decodeRestPlain<T, Nf, Predictor, Paired>(shared, tables, pairs, width, out, above, left,
                                                     pairMisses);
}

// A line whose pairs fit in fewer than one of kPairFewHits tries decodes slower through the pair lookup than
// without it (a miss costs a few instructions, a hit saves about ten times as many).
inline constexpr uint32_t kPairFewHits = 8;
inline constexpr uint32_t kPairRetryLines = 15;

// One line. Predictor 0 stands for the first line of the image or of a restart interval: its first pixel
// is predicted by 2^(P - Pt - 1), every further sample by Ra. On a following line the first pixel is
// predicted by Rb and every further sample by the predictor.
template <typename T, uint32_t Nf, int Predictor>
JpgStatus decodeLine(JpgBitSource &shared, const LineJob &job, T *out, const T *above)
{
    JpgBitSource source = shared;
    JpgHuffDecoder tables[Nf];
    for (uint32_t c = 0; c < Nf; ++c)
        tables[c] = *job.table[c];
    jpgFillBits(source); // from here on every decoded code leaves a first-level index held
    int32_t left[Nf];
    for (uint32_t c = 0; c < Nf; ++c) {
        int32_t difference = 0;
        if (!jpgDecodeNextDifference(source, &tables[c], difference)) {
            shared = source;
            return JPG_ERR_FAILED;
        }
        const int32_t px = Predictor == 0 ? job.initial : above[c];
        out[c] = wrap<T>(px + difference);
        left[c] = out[c];
    }
    // Nearly every line lies well before the end of the staged bytes; such a line need not look for the
    // end, and fills half as often.
    const auto staged = static_cast<uint64_t>(source.limit - source.next);
    const bool paired = staged > kJpgFillReach * (static_cast<uint64_t>(job.width) * Nf + 1);
    // The pair lookup pays where pairs of codes fit often (clean frames); where they seldom do (large
    // differences) each try only costs, so a line that found few leaves the next kPairRetryLines lines to
    // decode without it, and then tries again.
    const uint32_t *pairs = nullptr;
    if (paired && job.pairs != nullptr) {
        if (*job.pairWait == 0)
            pairs = job.pairs;
        else
            --*job.pairWait;
    }
    uint32_t pairMisses = 0;
    const bool ok = paired ? decodeRestFor<T, Nf, Predictor, true>(job.bmi2, source, tables, pairs, job.width,
                                                                   out, above, left, pairMisses)
                           : decodeRestFor<T, Nf, Predictor, false>(job.bmi2, source, tables, nullptr,
                                                                    job.width, out, above, left, pairMisses);
    if (pairs != nullptr) {
        const uint32_t tries = Nf == 1 ? (job.width - 1) / 2 : job.width - 1;
        if (tries - pairMisses < tries / kPairFewHits) // hits: misses never exceed tries
            *job.pairWait = kPairRetryLines;
    }
    shared = source;
    return ok ? JPG_OK : JPG_ERR_FAILED;
}

// A following line of a scan whose predictor is outside 1..7: the first pixel still follows Rb.
template <typename T, uint32_t Nf>
JpgStatus decodeBadPredictorLine(JpgBitSource &shared, const LineJob &job, T *out, const T *above)
{
    int32_t difference = 0;
    for (uint32_t c = 0; c < Nf; ++c) {
        if (!jpgDecodeDifference(shared, job.table[c], difference))
            return JPG_ERR_FAILED;
        out[c] = wrap<T>(above[c] + difference);
    }
    return JPG_ERR_INVALID_PARAMETER;
}

template <typename T> using LineRoutine = JpgStatus (*)(JpgBitSource &, const LineJob &, T *, const T *);

// Index 0: first line; 1..7: predictors; 8: a predictor outside 1..7.
inline constexpr uint32_t kBadPredictor = 8;

template <typename T, uint32_t Nf> constexpr std::array<LineRoutine<T>, 9> routinesOf()
{
    return {decodeLine<T, Nf, 0>, decodeLine<T, Nf, 1>, decodeLine<T, Nf, 2>,
            decodeLine<T, Nf, 3>, decodeLine<T, Nf, 4>, decodeLine<T, Nf, 5>,
            decodeLine<T, Nf, 6>, decodeLine<T, Nf, 7>, decodeBadPredictorLine<T, Nf>};
}

template <typename T>
constexpr std::array<std::array<LineRoutine<T>, 9>, 4> kRoutines = {routinesOf<T, 1>(), routinesOf<T, 2>(),
                                                                    routinesOf<T, 3>(), routinesOf<T, 4>()};

// After a line that completes a restart interval (counted at line ends only, T.81 H.2.1 with E.2.5).
JpgStatus finishLine(JpgContext *ctx, JpgReaderState *rs)
{
    if (rs->source.paddedBytes > kJpgMaxPaddedBytes)
        return JPG_ERR_BAD_STREAM;
    ++rs->linesDelivered;
    rs->samplesSinceRestart += ctx->samplesPerLine;
    if (ctx->restartInterval == 0 || rs->samplesSinceRestart != ctx->restartInterval)
        return JPG_OK;
    rs->firstLine = true;
    bool restartFound = false;
    const JpgStatus status = jpgReadRestart(rs->source, restartFound, rs->eoiSeen);
    if (restartFound)
        rs->samplesSinceRestart = 0;
    return status;
}

template <typename T>
JpgStatus deliverLines(JpgContext *ctx, JpgReaderState *rs, const JpgRect *rect, uint32_t count, bool aligned)
{
    const auto &routines = kRoutines<T>[ctx->components - 1];
    const LineRoutine<T> following = routines[ctx->ss >= 1 && ctx->ss <= 7 ? ctx->ss : kBadPredictor];
    LineJob job{};
    for (uint32_t i = 0; i < ctx->components; ++i)
        job.table[i] = rs->scanTable[i];
    job.pairs = rs->pairLookup;
    job.pairWait = &rs->pairWait;
    job.width = ctx->samplesPerLine;
#ifdef JPG_HAS_BMI2_ROUTINES
    job.bmi2 = !rs->plainRoutines && __builtin_cpu_supports("bmi2") != 0;
#endif
    job.initial = static_cast<int32_t>(1u << (ctx->precision - ctx->al - 1));

    const size_t lineBytes = static_cast<size_t>(ctx->samplesPerLine) * ctx->components * sizeof(T);
    const auto stride = static_cast<size_t>(rect->bytesPerLine);
    T *const keep = reinterpret_cast<T *>(ctx->previousLine); // codec heap blocks are suitably aligned
    const T *above = keep;
    JpgStatus status = JPG_OK;
    uint32_t n = 0;
    for (; n < count && status == JPG_OK; ++n) {
        uint8_t *destination = rect->data + n * stride;
        T *out = aligned ? reinterpret_cast<T *>(destination) : reinterpret_cast<T *>(rs->scratchLine);
        const LineRoutine<T> routine = rs->firstLine ? routines[0] : following;
        status = routine(rs->source, job, out, above);
        if (!aligned)
            std::memcpy(destination, out, lineBytes); // also a failed line's samples, as in place
        if (status != JPG_OK)
            break;
        rs->firstLine = false;
        if (aligned) {
            above = out;
        } else {
            std::memcpy(keep, out, lineBytes);
        }
        status = finishLine(ctx, rs);
    }
    // The last complete line of this call is the next call's line above.
    if (aligned && above != keep)
        std::memcpy(keep, above, lineBytes);
    return status;
}

// Checks the caller's rectangle against the frame before any line is written into it.
JpgStatus checkRect(const JpgContext *ctx, const JpgRect *rect, uint32_t count, size_t sampleBytes)
{
    const uint64_t lineBytes = static_cast<uint64_t>(ctx->samplesPerLine) * ctx->components * sampleBytes;
    if (rect->bytesPerLine < 0 || static_cast<uint64_t>(rect->bytesPerLine) < lineBytes || rect->dataSize < 0)
        return JPG_ERR_INVALID_PARAMETER;
    const uint64_t needed =
        static_cast<uint64_t>(count - 1) * static_cast<uint64_t>(rect->bytesPerLine) + lineBytes;
    if (rect->dataSize != 0 && needed > static_cast<uint64_t>(rect->dataSize))
        return JPG_ERR_INVALID_PARAMETER;
    return JPG_OK;
}

} // namespace

JpgStatus jpgReadSpatialToRect(JpgHandle handle, JpgRect *rect, int32_t lines)
{
    JpgContext *ctx = jpgValidateReader(handle);
    if (ctx == nullptr || rect == nullptr || rect->data == nullptr)
        return JPG_ERR_INVALID_POINTER;
    JpgReaderState *rs = ctx->reader;
    if (ctx->frameMarker != kJpgSOF3)
        return JPG_ERR_UNSUPPORTED;
    if (ctx->lines == 0)
        return JPG_ERR_BAD_STREAM; // the line count would come from a DNL segment after the scan
    if (rs->linesDelivered >= ctx->lines)
        return JPG_ERR_FAILED;
    if (lines < 0)
        return JPG_ERR_INVALID_PARAMETER;
    const uint32_t remaining = ctx->lines - rs->linesDelivered;
    const uint32_t count =
        static_cast<uint32_t>(lines) < remaining ? static_cast<uint32_t>(lines) : remaining;
    // T.81 H.1.2.1 needs Pt < P for the initial prediction 2^(P - Pt - 1).
    if (ctx->precision < 2 || ctx->precision > 16 || ctx->al >= ctx->precision || ctx->samplesPerLine == 0)
        return JPG_ERR_BAD_STREAM;
    // Restarts are taken at line ends only (finishLine): an interval that ends inside a line would be
    // decoded as if it had none.
    if (ctx->restartInterval % ctx->samplesPerLine != 0)
        return JPG_ERR_UNSUPPORTED;
    if (count == 0)
        return JPG_OK;
    const size_t sampleBytes = ctx->precision <= 8 ? 1 : 2;
    const JpgStatus fits = checkRect(ctx, rect, count, sampleBytes);
    if (fits != JPG_OK)
        return fits;
    // Two-byte lines that the caller placed at odd addresses are decoded into an aligned line and copied.
    const bool aligned =
        sampleBytes == 1 ||
        (reinterpret_cast<uintptr_t>(rect->data) % alignof(uint16_t) == 0 && rect->bytesPerLine % 2 == 0);
    if (!aligned && rs->scratchLine == nullptr) {
        const size_t bytes = static_cast<size_t>(ctx->samplesPerLine) * ctx->components * 2;
        rs->scratchLine = static_cast<uint8_t *>(jpgAlloc(bytes));
        if (rs->scratchLine == nullptr)
            return JPG_ERR_NO_MEMORY;
    }
    if (ctx->components <= 2 && !rs->noPairLookup && rs->pairLookup == nullptr) {
        rs->pairLookup = static_cast<uint32_t *>(jpgAlloc(kJpgPairEntries * sizeof(uint32_t)));
        if (rs->pairLookup == nullptr)
            return JPG_ERR_NO_MEMORY;
        jpgBuildPairLookup(rs->scanTable[0], rs->scanTable[ctx->components - 1], rs->pairLookup);
    }
    const uint32_t before = rs->linesDelivered;
    const JpgStatus status = sampleBytes == 1 ? deliverLines<uint8_t>(ctx, rs, rect, count, true)
                                              : deliverLines<uint16_t>(ctx, rs, rect, count, aligned);
    if (!jpgScanInFrameOrder(ctx)) {
        // The routines decode in scan order and keep the line for the next call in that order; the
        // caller's lines, a failed one included, are rearranged into frame order afterwards.
        const uint32_t written = rs->linesDelivered - before + (status != JPG_OK ? 1 : 0);
        jpgPlaceInFrameOrder(ctx, rect, written < count ? written : count);
    }
    return status;
}
