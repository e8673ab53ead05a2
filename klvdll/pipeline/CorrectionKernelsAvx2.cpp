// The row correction with AVX2, sixteen photosites a step, in the SSE2 kernel's two sweeps over a chunk.
// Compiled for any x86-64 processor (the instructions are enabled for this function only) and run only
// where the processor reports AVX2. The function keeps its 256-bit values in registers and calls nothing
// while it holds them (the curve lookup is inlined): MinGW-w64's GCC cannot align the stack to 32 bytes
// for a 256-bit spill, so none must happen.
#include "pipeline/CorrectionKernels.h"

#ifdef KLV_CORRECTION_AVX2
#include "pipeline/RawCorrection.h"

#include <algorithm>
#include <immintrin.h>

__attribute__((target("avx2"))) bool CorrectRowAvx2(uint16_t *row, uint32_t width,
                                                    const CorrectionRowTables &t)
{
    // The same arithmetic as the SSE2 kernel, in lanes of sixteen; the packs work within each 128-bit
    // half, and so do the unpacks that feed them, so the order of the photosites is kept.
    const __m256i maxRaw = _mm256_set1_epi16(static_cast<int16_t>(kMaxRawSample));
    const __m256i offset = _mm256_set1_epi16(static_cast<int16_t>(t.rowOffset));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(kMaxOffsetSample);
    const __m256i half = _mm256_set1_epi32(64);
    __m256i over = zero;
    alignas(16) uint16_t curved[kCorrectionChunk]; // read and written unaligned: see above
    uint32_t x = 0;
    while (width - x >= 16) {
        const uint32_t chunk = std::min(kCorrectionChunk, (width - x) / 16 * 16);
        for (uint32_t i = 0; i < chunk; i += 16) {
            const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + x + i));
            const __m256i excess = _mm256_subs_epu16(raw, maxRaw);
            over = _mm256_or_si256(over, excess);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(curved + i), _mm256_sub_epi16(raw, excess));
        }
        LookUpCurveChunk(curved, chunk, t.curve);
        for (uint32_t i = 0; i < chunk; i += 16) {
            const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(curved + i));
            const __m256i column = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t.columns + x + i));
            const __m256i gain = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t.gains + x + i));
            __m256i sum = _mm256_add_epi16(_mm256_add_epi16(column, offset), value);
            sum = _mm256_min_epi16(_mm256_max_epi16(sum, zero), top);
            const __m256i low = _mm256_mullo_epi16(sum, gain);
            const __m256i high = _mm256_mulhi_epi16(sum, gain);
            const __m256i first =
                _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(low, high), half), 7);
            const __m256i second =
                _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(low, high), half), 7);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(row + x + i), _mm256_packs_epi32(first, second));
        }
        x += chunk;
    }
    const bool inRange = _mm256_testz_si256(over, over) != 0;
    _mm256_zeroupper();
    const CorrectionRowTables rest{t.curve, t.columns + x, t.rowOffset, t.gains + x};
    return CorrectRowPlain(row + x, width - x, rest) && inRange;
}
#endif
