// The matrix kernels with SSE2: the forward DCT with the arithmetic of forwardDctMatrix
// (jpgKernelsMatrix.cpp), eight vectors at once, and the colour conversion of whole MCU rows with that of
// jpgConvertPixel, eight pixels at once.
//
// Each output of a transform pass is a weighted sum of the vector's eight samples, the butterfly being
// folded into the weights: output k = sum over j < 4 of w(k, j) x_j + w(k, 7 - j) x_(7-j). With the pair
// (x_j, x_(7-j)) in one 32-bit lane, _mm_madd_epi16 forms both products and their sum in 32 bits, so four
// of them give the exact sum the scalar kernel forms from its butterfly; the roundings are the same shifts,
// and _mm_packs_epi32 saturates to 16 bits as jpgSaturate16 does.
//
// No sum can overflow for any 16-bit input, not only for level-shifted samples: the magnitudes of the
// weights of one output add up to at most 2 x 14845 (odd outputs), 4 x 7569 (2 and 6) or 8 x 8 (0 and 4,
// first pass), so |sum| <= 32768 x 30276 < 2^30. The scalar kernel's 32-bit sums stay within the same
// bound, so the two agree on every block.
#include "jpeg/jpgKernels.h"

#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
#include "jpeg/jpgKernelsDct.h"

#include <array>
#include <cstring>
#include <emmintrin.h>
#include <utility>

namespace {

// Weights of one pass: for each output k and pair j, w(k, j) in the low and w(k, 7 - j) in the high half of
// a 32-bit lane, repeated over the four lanes. `scale` weighs the plain sums of outputs 0 and 4 (8 in the
// first pass, whose outputs 0 and 4 are 8 (f0 +- f1); 1 in the second).
struct PassWeights {
    alignas(16) std::array<std::array<std::array<int32_t, 4>, 4>, 8> lanes;
};

constexpr int32_t pairLane(int32_t low, int32_t high)
{
    return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFFu) | static_cast<uint32_t>(high) << 16);
}

constexpr PassWeights passWeights(int32_t scale)
{
    // w(k, j) for j < 4; w(k, 7 - j) is w(k, j) for even k (sums s_j) and -w(k, j) for odd k (differences
    // d_j).
    int32_t w[8][4] = {};
    for (int j = 0; j < 4; ++j) {
        w[0][j] = scale;                               // f0 + f1
        w[4][j] = (j == 0 || j == 3) ? scale : -scale; // f0 - f1
    }
    const int32_t e0[4] = {1, 0, 0, -1}; // e0 = s0 - s3
    const int32_t e1[4] = {0, 1, -1, 0}; // e1 = s1 - s2
    for (int j = 0; j < 4; ++j) {
        w[2][j] = kJpgRotationLarge * e0[j] + kJpgRotationSmall * e1[j];
        w[6][j] = kJpgRotationSmall * e0[j] - kJpgRotationLarge * e1[j];
        for (int i = 0; i < 4; ++i)
            w[2 * i + 1][j] = kJpgOdd[i][j];
    }
    PassWeights weights{};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 4; ++j) {
            const int32_t mirrored = (k & 1) != 0 ? -w[k][j] : w[k][j];
            for (int32_t &lane : weights.lanes[k][j])
                lane = pairLane(w[k][j], mirrored);
        }
    return weights;
}

constexpr PassWeights kFirstPass = passWeights(8);
constexpr PassWeights kSecondPass = passWeights(1);

// The rounding of a pass: bias and shift of outputs 0 and 4, then of the rotated ones.
struct PassRounding {
    int32_t plainBias;
    int32_t plainShift;
    int32_t rotatedBias;
    int32_t rotatedShift;
};

// Both passes round as jpgRoundFirst and jpgRoundSecond do; the first keeps 8 (f0 +- f1) whole.
constexpr PassRounding kFirstRounding = {0, 0, 256, 9};
constexpr PassRounding kSecondRounding = {4, 3, 16384, 15};

inline __m128i weightsOf(const PassWeights &weights, int k, int j)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(
        weights.lanes[static_cast<size_t>(k)][static_cast<size_t>(j)].data()));
}

// One pass over eight vectors: x[j] holds sample j of each vector (one vector per 16-bit lane); out[k]
// receives output k of each.
inline void pass(const __m128i x[8], const PassWeights &weights, const PassRounding &rounding, __m128i out[8])
{
    __m128i low[4], high[4]; // (x_j, x_(7-j)) of vectors 0..3 and 4..7
    for (int j = 0; j < 4; ++j) {
        low[j] = _mm_unpacklo_epi16(x[j], x[7 - j]);
        high[j] = _mm_unpackhi_epi16(x[j], x[7 - j]);
    }
    for (int k = 0; k < 8; ++k) {
        __m128i sumLow = _mm_madd_epi16(low[0], weightsOf(weights, k, 0));
        __m128i sumHigh = _mm_madd_epi16(high[0], weightsOf(weights, k, 0));
        for (int j = 1; j < 4; ++j) {
            sumLow = _mm_add_epi32(sumLow, _mm_madd_epi16(low[j], weightsOf(weights, k, j)));
            sumHigh = _mm_add_epi32(sumHigh, _mm_madd_epi16(high[j], weightsOf(weights, k, j)));
        }
        const bool plain = (k & 3) == 0;
        const __m128i bias = _mm_set1_epi32(plain ? rounding.plainBias : rounding.rotatedBias);
        const __m128i shift = _mm_cvtsi32_si128(plain ? rounding.plainShift : rounding.rotatedShift);
        out[k] = _mm_packs_epi32(_mm_sra_epi32(_mm_add_epi32(sumLow, bias), shift),
                                 _mm_sra_epi32(_mm_add_epi32(sumHigh, bias), shift));
    }
}

// Rows of an 8 x 8 matrix of 16-bit values into its columns.
inline void transpose(const __m128i in[8], __m128i out[8])
{
    __m128i a[8], b[8];
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm_unpacklo_epi16(in[2 * i], in[2 * i + 1]);
        a[2 * i + 1] = _mm_unpackhi_epi16(in[2 * i], in[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        b[4 * i] = _mm_unpacklo_epi32(a[4 * i], a[4 * i + 2]);
        b[4 * i + 1] = _mm_unpackhi_epi32(a[4 * i], a[4 * i + 2]);
        b[4 * i + 2] = _mm_unpacklo_epi32(a[4 * i + 1], a[4 * i + 3]);
        b[4 * i + 3] = _mm_unpackhi_epi32(a[4 * i + 1], a[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = _mm_unpacklo_epi64(b[i], b[i + 4]);
        out[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[i + 4]);
    }
}

// Rows first (the block transposed, so that each register holds one sample of all eight rows), then the
// columns of the first pass's results, transposed back into rows; the second pass leaves the block in
// natural order.
void forwardDctMatrixSse2(int16_t block[64])
{
    __m128i rows[8], columns[8], firstPass[8], firstRows[8], result[8];
    for (int r = 0; r < 8; ++r)
        rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * r));
    transpose(rows, columns);
    pass(columns, kFirstPass, kFirstRounding, firstPass);
    transpose(firstPass, firstRows);
    pass(firstRows, kSecondPass, kSecondRounding, result);
    for (int r = 0; r < 8; ++r)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(block + 8 * r), result[r]);
}

// Blue, green and red of eight pixels, one per 16-bit lane.
struct Planes {
    __m128i b, g, r;
};

inline int wordAt(const uint8_t *bytes)
{
    uint16_t word;
    std::memcpy(&word, bytes, sizeof word); // any alignment
    return word;
}

// Pixels first, first + step, ... (eight of them) of a row of blue, green, red bytes. Each pixel's first
// two bytes (blue, green) and its last two (green, red) go into a lane by one insert each, which reads no
// byte beyond the pixel.
template <size_t... Lane>
inline Planes planesOf(const uint8_t *bgr, size_t first, size_t step, std::index_sequence<Lane...>)
{
    __m128i blueGreen = _mm_setzero_si128(), greenRed = _mm_setzero_si128();
    ((blueGreen =
          _mm_insert_epi16(blueGreen, wordAt(bgr + 3 * (first + step * Lane)), static_cast<int>(Lane))),
     ...);
    ((greenRed =
          _mm_insert_epi16(greenRed, wordAt(bgr + 3 * (first + step * Lane) + 1), static_cast<int>(Lane))),
     ...);
    return {_mm_and_si128(blueGreen, _mm_set1_epi16(0xFF)), _mm_srli_epi16(blueGreen, 8),
            _mm_srli_epi16(greenRed, 8)};
}

inline Planes planesOf(const uint8_t *bgr, size_t first, size_t step)
{
    return planesOf(bgr, first, step, std::make_index_sequence<8>());
}

// (w[0] r + w[1] g + w[2] b + bias) >> 12 in eight lanes, as jpgConvertPixel forms it: two _mm_madd_epi16
// of the pairs (r, g) and (b, bias / 2048) with (w[0], w[1]) and (w[2], 2048) give the 32-bit sum.
inline __m128i convert(const Planes &p, const int32_t (&w)[3], int32_t bias)
{
    static_assert(kJpgLumaBias % 2048 == 0 && kJpgChromaBias % 2048 == 0);
    const __m128i redGreenWeights = _mm_set1_epi32(pairLane(w[0], w[1]));
    const __m128i blueBiasWeights = _mm_set1_epi32(pairLane(w[2], 2048));
    const __m128i biasUnits = _mm_set1_epi16(static_cast<int16_t>(bias / 2048));
    const auto half = [&](__m128i redGreen, __m128i blueBias) {
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(redGreen, redGreenWeights),
                                            _mm_madd_epi16(blueBias, blueBiasWeights)),
                              12);
    };
    return _mm_packs_epi32(half(_mm_unpacklo_epi16(p.r, p.g), _mm_unpacklo_epi16(p.b, biasUnits)),
                           half(_mm_unpackhi_epi16(p.r, p.g), _mm_unpackhi_epi16(p.b, biasUnits)));
}

// Y' of 16 pixels into y, from the even and the odd pixels apart; returns the even pixels' planes.
inline Planes lumaOfSixteen(const uint8_t *bgr, int16_t *y)
{
    const Planes even = planesOf(bgr, 0, 2);
    const __m128i evenLuma = convert(even, kJpgLumaWeights, kJpgLumaBias);
    const __m128i oddLuma = convert(planesOf(bgr, 1, 2), kJpgLumaWeights, kJpgLumaBias);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y), _mm_unpacklo_epi16(evenLuma, oddLuma));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y + 8), _mm_unpackhi_epi16(evenLuma, oddLuma));
    return even;
}

void colourRowSubsampledSse2(const uint8_t *bgr, int16_t *y, int16_t *cb, int16_t *cr)
{
    const Planes even = lumaOfSixteen(bgr, y);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cb),
                     convert(even, kJpgBlueDifferenceWeights, kJpgChromaBias));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cr),
                     convert(even, kJpgRedDifferenceWeights, kJpgChromaBias));
}

void lumaRowSse2(const uint8_t *bgr, int16_t *y)
{
    lumaOfSixteen(bgr, y);
}

} // namespace

const JpgWriterKernels kJpgMatrixSse2Kernels = {forwardDctMatrixSse2, colourRowSubsampledSse2, lumaRowSse2};
#endif
