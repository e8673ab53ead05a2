// Pieces both forward-DCT kernels share: the butterfly of one 8-sample vector, the rounding of a pass
// and the 16-bit saturation. Inputs are level-shifted samples (-128..128), so the 32-bit sums of either
// pass cannot overflow.
#ifndef KLV_JPEG_JPGKERNELSDCT_H
#define KLV_JPEG_JPGKERNELSDCT_H

#include <cstdint>

struct JpgButterfly {
    int32_t d[4]; // x_k - x_(7-k)
    int32_t e0;   // s0 - s3
    int32_t e1;   // s1 - s2
    int32_t f0;   // s0 + s3
    int32_t f1;   // s1 + s2
};

template <typename T> inline JpgButterfly jpgButterfly(const T *x, int stride)
{
    int32_t s[4];
    JpgButterfly b{};
    for (int k = 0; k < 4; ++k) {
        const int32_t a = x[k * stride];
        const int32_t c = x[(7 - k) * stride];
        s[k] = a + c;
        b.d[k] = a - c;
    }
    b.e0 = s[0] - s[3];
    b.e1 = s[1] - s[2];
    b.f0 = s[0] + s[3];
    b.f1 = s[1] + s[2];
    return b;
}

// Coefficient rows of the matrix form's odd outputs (4096 * sqrt(2) * cos(k pi / 16), rounded as the kernel
// rounds), applied to d[0..3], and its rotation of outputs 2 and 6: 5352 e0 + 2217 e1 and 2217 e0 - 5352 e1.
inline constexpr int32_t kJpgOdd[4][4] = {
    {5681, 4816, 3218, 1130},    // output 1
    {4816, -1129, -5680, -3218}, // output 3
    {3218, -5680, 1130, 4816},   // output 5
    {1130, -3217, 4816, -5681},  // output 7
};
inline constexpr int32_t kJpgRotationLarge = 5352;
inline constexpr int32_t kJpgRotationSmall = 2217;

// Outputs computed from rotation sums; 0 and 4 come from f0 and f1 alone.
inline constexpr int kJpgRotatedOutputs[6] = {1, 2, 3, 5, 6, 7};

// First pass: odd and 2/6 outputs (sum + 256) >> 9; second pass: (sum + 16384) >> 15.
inline int32_t jpgRoundFirst(int32_t sum)
{
    return (sum + 256) >> 9;
}
inline int32_t jpgRoundSecond(int32_t sum)
{
    return (sum + 16384) >> 15;
}
inline int16_t jpgSaturate16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

#endif
