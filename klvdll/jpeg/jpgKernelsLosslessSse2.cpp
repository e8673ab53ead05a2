// The lossless writer's difference kernel with SSE2: eight samples per step.
#include "jpeg/jpgKernelsLossless.h"

#ifdef KLV_JPEG_SSE2_KERNELS
#include <emmintrin.h>

bool jpgDifferenceIndicesSse2(const uint8_t *line, uint32_t first, uint32_t end, uint32_t nf, uint16_t *index)
{
    // 16-bit lanes wrap as the table index does. Indices 0..4094 are exactly those that saturating
    // subtraction of 4094 takes to 0.
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(kJpgDifferenceBias));
    const __m128i last = _mm_set1_epi16(static_cast<int16_t>(kJpgDifferenceEntries - 1));
    __m128i beyond = _mm_setzero_si128();
    uint32_t i = first;
    for (; i + 8 <= end; i += 8) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 2 * size_t{i}));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 2 * size_t{i - nf}));
        const __m128i value = _mm_add_epi16(_mm_sub_epi16(current, left), bias);
        beyond = _mm_or_si128(beyond, _mm_subs_epu16(value, last));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(index + (i - first)), value);
    }
    const bool tail = jpgDifferenceIndicesPlain(line, i, end, nf, index + (i - first));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF || tail;
}
#endif
