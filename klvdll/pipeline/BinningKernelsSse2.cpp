// The binning of a row pair with SSE2: a bin of up to eight cells is read as one window of eight cells
// from each row, the cells beyond the bin masked off, and its sites summed in 32-bit lanes. Bins of both
// models hold 3 to 7 cells; a wider bin, or one whose window would pass the row's end, takes the plain
// loop.
#include "pipeline/BinningKernels.h"

#ifdef KLV_BINNING_SSE2
#include <emmintrin.h>

namespace {

constexpr uint32_t kWindowCells = 8; // two vectors of four cells (eight samples) per row

// The samples of a window widened to 32 bits and summed lane by lane: even sites in lanes 0 and 2, odd
// sites in lanes 1 and 3. Eight samples of at most 65535 fit easily.
inline __m128i WidenAndAdd(__m128i first, __m128i second)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(first, zero), _mm_unpackhi_epi16(first, zero)),
                         _mm_add_epi32(_mm_unpacklo_epi16(second, zero), _mm_unpackhi_epi16(second, zero)));
}

// Lanes 0 and 1 of the result: the sums of the even and of the odd sites.
inline __m128i FoldHalves(__m128i sums)
{
    return _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 2, 3, 2)));
}

} // namespace

void BinRowPairSse2(const uint16_t *top, const uint16_t *bottom, uint32_t rowCells, const BinLayout &cells,
                    int32_t *rgb)
{
    const __m128i firstLanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i secondLanes = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
    // Locals: the stores into rgb could otherwise alias the layout's vectors and reload them every bin.
    const uint32_t *firsts = cells.first.data();
    const uint32_t *memberCounts = cells.members.data();
    const uint32_t *scales = cells.scale.data();
    const size_t bins = cells.first.size();
    for (size_t b = 0; b < bins; ++b) {
        const uint32_t first = firsts[b];
        const uint32_t members = memberCounts[b];
        if (members > kWindowCells || first > rowCells || rowCells - first < kWindowCells) {
            AddBinPlain(top, bottom, first, members, scales[b], rgb + 3 * b);
            continue;
        }
        // Samples 0 .. 2 x members - 1 of the window belong to the bin.
        const __m128i count = _mm_set1_epi16(static_cast<int16_t>(2 * members));
        const __m128i firstMask = _mm_cmplt_epi16(firstLanes, count);
        const __m128i secondMask = _mm_cmplt_epi16(secondLanes, count);
        const auto *t = reinterpret_cast<const __m128i *>(top + 2 * size_t{first});
        const auto *u = reinterpret_cast<const __m128i *>(bottom + 2 * size_t{first});
        const __m128i topSums = FoldHalves(WidenAndAdd(_mm_and_si128(_mm_loadu_si128(t), firstMask),
                                                       _mm_and_si128(_mm_loadu_si128(t + 1), secondMask)));
        const __m128i bottomSums = FoldHalves(WidenAndAdd(_mm_and_si128(_mm_loadu_si128(u), firstMask),
                                                          _mm_and_si128(_mm_loadu_si128(u + 1), secondMask)));
        const uint32_t scale = scales[b];
        rgb[3 * b] += ScaleBinSum(_mm_cvtsi128_si32(_mm_shuffle_epi32(topSums, 1)), scale);
        rgb[3 * b + 1] += ScaleBinSum(_mm_cvtsi128_si32(topSums), scale);
        rgb[3 * b + 2] += ScaleBinSum(_mm_cvtsi128_si32(bottomSums), scale);
    }
}
#endif
