// The lossless writer's difference kernel with AVX2: sixteen samples per step. Compiled for any x86-64
// processor (the instructions are enabled for this function only) and run only where the processor
// reports AVX2. The function keeps its few 256-bit values in registers and calls nothing while it holds
// them: MinGW-w64's GCC cannot align the stack to 32 bytes for a 256-bit spill, so none must happen.
#include "jpeg/jpgKernelsLossless.h"

#ifdef KLV_JPEG_AVX2_KERNELS
#include <immintrin.h>

__attribute__((target("avx2"))) bool jpgDifferenceIndicesAvx2(const uint8_t *line, uint32_t first,
                                                              uint32_t end, uint32_t nf, uint16_t *index)
{
    const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(kJpgDifferenceBias));
    // Indices 0..4094 are exactly those that saturating subtraction of 4094 takes to 0.
    const __m256i last = _mm256_set1_epi16(static_cast<int16_t>(kJpgDifferenceEntries - 1));
    __m256i beyond = _mm256_setzero_si256();
    uint32_t i = first;
    for (; i + 16 <= end; i += 16) {
        const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + 2 * size_t{i}));
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + 2 * size_t{i - nf}));
        const __m256i value = _mm256_add_epi16(_mm256_sub_epi16(current, left), bias);
        beyond = _mm256_or_si256(beyond, _mm256_subs_epu16(value, last));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(index + (i - first)), value);
    }
    const bool vectorBeyond = _mm256_testz_si256(beyond, beyond) == 0;
    _mm256_zeroupper();
    return jpgDifferenceIndicesPlain(line, i, end, nf, index + (i - first)) || vectorBeyond;
}
#endif
