// The generic forward DCT (factored form: columns first, then rows), used when the processor reports
// neither SSE nor MMX. Its rounding differs from the matrix form by at most one unit in some outputs.
#include "jpeg/jpgKernels.h"
#include "jpeg/jpgKernelsDct.h"

namespace {

// The six rotated outputs (1, 2, 3, 5, 6, 7) of one vector, before rounding.
struct OddEven {
    int32_t out[8];
};

OddEven factoredSums(const JpgButterfly &b)
{
    OddEven r{};
    r.out[2] = 2217 * (b.e0 + b.e1) + 3135 * b.e0;
    r.out[6] = 2217 * b.e0 - 5352 * b.e1;
    const int32_t a = ((b.d[1] + b.d[2]) * 2896 + 2048) >> 12;
    const int32_t c = ((b.d[1] - b.d[2]) * 2896 + 2048) >> 12;
    const int32_t z0 = b.d[0] + a;
    const int32_t z1 = b.d[0] - a;
    const int32_t z2 = b.d[3] + c;
    const int32_t z3 = b.d[3] - c;
    r.out[1] = 5681 * z0 + 1130 * z2;
    r.out[7] = 1130 * z0 - 5681 * z2;
    r.out[3] = 4816 * z1 - 3218 * z3;
    r.out[5] = 3218 * z1 + 4816 * z3;
    return r;
}

void forwardDctFactored(int16_t block[64])
{
    int32_t pass[64]; // first-pass results stay 32-bit
    for (int col = 0; col < 8; ++col) {
        const JpgButterfly b = jpgButterfly(block + col, 8);
        const OddEven r = factoredSums(b);
        pass[0 * 8 + col] = 8 * (b.f0 + b.f1);
        pass[4 * 8 + col] = 8 * (b.f0 - b.f1);
        for (int k : kJpgRotatedOutputs)
            pass[k * 8 + col] = jpgRoundFirst(r.out[k]);
    }
    for (int row = 0; row < 8; ++row) {
        const JpgButterfly b = jpgButterfly(pass + row * 8, 1);
        const OddEven r = factoredSums(b);
        int16_t *out = block + row * 8;
        out[0] = jpgSaturate16((b.f0 + b.f1 + 4) >> 3);
        out[4] = jpgSaturate16((b.f0 - b.f1 + 4) >> 3);
        for (int k : kJpgRotatedOutputs)
            out[k] = jpgSaturate16(jpgRoundSecond(r.out[k]));
    }
}

} // namespace

// No colour kernels: the baseline writer converts through its generic routine.
const JpgWriterKernels kJpgGenericKernels = {forwardDctFactored, nullptr, nullptr};
