// The block coder's quantization with SSE2: eight coefficients per step in 16-bit lanes, by the
// multipliers and scales of jpgLaneDivisorOf (jpgWVLC.h), which give the same quotients as the plain
// jpgQuantize for every 16-bit coefficient and every table entry.
#include "jpeg/jpgWVLC.h"

#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
#include <emmintrin.h>
#include <utility>

namespace {

// Eight coefficients in zig-zag order from `first` on, each put in its lane by one insert: writing them to
// memory one by one and loading them as a vector would stall on the store forwarding.
template <size_t... Lane>
inline __m128i zigzagVector(const int16_t coefficients[64], size_t first, std::index_sequence<Lane...>)
{
    __m128i v = _mm_setzero_si128();
    ((v = _mm_insert_epi16(v, coefficients[kJpgZigzag[first + Lane]], static_cast<int>(Lane))), ...);
    return v;
}

// Eight entries of a divisor table, which need not be aligned (the context comes from the heap).
inline __m128i tableLanes(const uint16_t *entries)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(entries));
}

} // namespace

uint64_t jpgQuantizeBlockSse2(const int16_t coefficients[64], const JpgDivisors *divisors,
                              int16_t quantized[64])
{
    const __m128i lowBits = _mm_set1_epi16(7);
    uint64_t nonZero = 0;
    for (size_t k = 0; k < 64; k += 16) {
        __m128i zero[2];
        for (size_t h = 0; h < 2; ++h) {
            const size_t at = k + 8 * h;
            const __m128i v = zigzagVector(coefficients, at, std::make_index_sequence<8>());
            const __m128i sign = _mm_srai_epi16(v, 15);
            // |v| as an unsigned lane (32768 for -32768); plus the addend it stays below 2^16.
            const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
            const __m128i n = _mm_add_epi16(magnitude, tableLanes(divisors->laneHalf + at));
            const __m128i eighths = _mm_andnot_si128(lowBits, n); // 8 floor(n / 8)
            const __m128i q =
                _mm_mulhi_epu16(_mm_mulhi_epu16(eighths, tableLanes(divisors->laneMultiplier + at)),
                                tableLanes(divisors->laneScale + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(quantized + at),
                             _mm_sub_epi16(_mm_xor_si128(q, sign), sign));
            zero[h] = _mm_cmpeq_epi16(q, _mm_setzero_si128());
        }
        const auto zeroBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(zero[0], zero[1])));
        nonZero |= uint64_t{~zeroBits & 0xFFFFu} << k;
    }
    return nonZero;
}
#endif
