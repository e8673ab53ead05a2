// The row correction with SSE2, eight photosites a step. A chunk of the row is taken in two sweeps: the
// first clamps the raw samples to the curve's range into a small buffer (and notes any above it), the
// curve is looked up there, and the second adds the offsets, clamps and applies the gains.
#include "pipeline/CorrectionKernels.h"

#ifdef KLV_CORRECTION_SSE2
#include "pipeline/RawCorrection.h"

#include <algorithm>
#include <emmintrin.h>

bool CorrectRowSse2(uint16_t *row, uint32_t width, const CorrectionRowTables &t)
{
    // 16-bit adds wrap like the plain sum; after the clamp the value is 0..4095 and the gain 0..255, so
    // the signed 16 x 16 products are exact in 32 bits and the rounded quotient (at most 8160) packs back
    // without saturating.
    const __m128i maxRaw = _mm_set1_epi16(static_cast<int16_t>(kMaxRawSample));
    const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(t.rowOffset));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(kMaxOffsetSample);
    const __m128i half = _mm_set1_epi32(64);
    __m128i over = zero; // raw samples above 1024 leave a non-zero lane
    alignas(16) uint16_t curved[kCorrectionChunk];
    uint32_t x = 0;
    while (width - x >= 8) {
        const uint32_t chunk = std::min(kCorrectionChunk, (width - x) / 8 * 8);
        for (uint32_t i = 0; i < chunk; i += 8) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x + i));
            const __m128i excess = _mm_subs_epu16(raw, maxRaw);
            over = _mm_or_si128(over, excess);
            _mm_store_si128(reinterpret_cast<__m128i *>(curved + i),
                            _mm_sub_epi16(raw, excess)); // min(raw, 1024)
        }
        LookUpCurveChunk(curved, chunk, t.curve);
        for (uint32_t i = 0; i < chunk; i += 8) {
            const __m128i value = _mm_load_si128(reinterpret_cast<const __m128i *>(curved + i));
            const __m128i column = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t.columns + x + i));
            const __m128i gain = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t.gains + x + i));
            __m128i sum = _mm_add_epi16(_mm_add_epi16(column, offset), value);
            sum = _mm_min_epi16(_mm_max_epi16(sum, zero), top);
            const __m128i low = _mm_mullo_epi16(sum, gain);
            const __m128i high = _mm_mulhi_epi16(sum, gain);
            const __m128i first = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), half), 7);
            const __m128i second = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(low, high), half), 7);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x + i), _mm_packs_epi32(first, second));
        }
        x += chunk;
    }
    const bool inRange = _mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) == 0xFFFF;
    const CorrectionRowTables rest{t.curve, t.columns + x, t.rowOffset, t.gains + x};
    return CorrectRowPlain(row + x, width - x, rest) && inRange;
}
#endif
