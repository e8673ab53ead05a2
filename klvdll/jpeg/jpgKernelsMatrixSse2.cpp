// The matrix-form forward DCT with SSE2: the arithmetic of forwardDctMatrix (jpgKernelsMatrix.cpp), eight
// vectors at once. Each output of a pass is a weighted sum of the vector's eight samples, the butterfly
// being folded into the weights: output k = sum over j < 4 of w(k, j) x_j + w(k, 7 - j) x_(7-j). With the
// pair (x_j, x_(7-j)) in one 32-bit lane, _mm_madd_epi16 forms both products and their sum in 32 bits, so
// four of them give the exact sum the scalar kernel forms from its butterfly; the roundings are the same
// shifts, and _mm_packs_epi32 saturates to 16 bits as jpgSaturate16 does.
//
// No sum can overflow for any 16-bit input, not only for level-shifted samples: a weight is at most 5681 in
// magnitude, and the weights of one output add up to at most 2 x 14845 (odd outputs), 4 x 7569 (2 and 6)
// or 8 x 8 (0 and 4, first pass), so |sum| <= 32768 x 29690 < 2^30. The scalar kernel's 32-bit sums stay
// within the same bound, so the two agree on every block.
#include "jpeg/jpgKernels.h"

#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
#include "jpeg/jpgKernelsDct.h"

#include <array>
#include <emmintrin.h>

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

} // namespace

const JpgWriterKernels kJpgMatrixSse2Kernels = {forwardDctMatrixSse2, jpgColourRowPlain,
                                                jpgColourRowSubsampledPlain, jpgLumaRowPlain};
#endif
