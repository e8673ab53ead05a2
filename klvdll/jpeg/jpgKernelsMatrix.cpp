// The matrix-form forward DCT (rows first, then columns) and the colour kernels that read image rows
// straight into blocks; installed when the processor reports SSE or MMX.
#include "jpeg/jpgKernels.h"
#include "jpeg/jpgKernelsDct.h"

namespace {

// Fills only the rotated outputs 1, 2, 3, 5, 6 and 7; out[0] and out[4] stay unset because callers
// form them from f0 and f1.
void matrixSums(const JpgButterfly &b, int32_t out[8])
{
    for (int i = 0; i < 4; ++i)
        out[2 * i + 1] =
            kJpgOdd[i][0] * b.d[0] + kJpgOdd[i][1] * b.d[1] + kJpgOdd[i][2] * b.d[2] + kJpgOdd[i][3] * b.d[3];
    out[2] = kJpgRotationLarge * b.e0 + kJpgRotationSmall * b.e1;
    out[6] = kJpgRotationSmall * b.e0 - kJpgRotationLarge * b.e1;
}

void forwardDctMatrix(int16_t block[64])
{
    // Saturated to 16 bits between passes, unlike the factored kernel's 32-bit pass.
    int16_t pass[64]; // each pass stores its results saturated to 16 bits
    for (int row = 0; row < 8; ++row) {
        const JpgButterfly b = jpgButterfly(block + row * 8, 1);
        int32_t sums[8];
        matrixSums(b, sums);
        int16_t *out = pass + row * 8;
        // The first pass keeps 8 (f0 + f1) unrounded: a flat row of 10s gives f0 + f1 = 80, so
        // out[0] = 640.
        out[0] = jpgSaturate16(8 * (b.f0 + b.f1));
        out[4] = jpgSaturate16(8 * (b.f0 - b.f1));
        for (int k : kJpgRotatedOutputs)
            out[k] = jpgSaturate16(jpgRoundFirst(sums[k]));
    }
    for (int col = 0; col < 8; ++col) {
        const JpgButterfly b = jpgButterfly(pass + col, 8);
        int32_t sums[8];
        matrixSums(b, sums);
        // The second pass rounds a division by 8: a column of 640s gives (5120 + 4) >> 3 = 640.
        block[0 * 8 + col] = jpgSaturate16((b.f0 + b.f1 + 4) >> 3);
        block[4 * 8 + col] = jpgSaturate16((b.f0 - b.f1 + 4) >> 3);
        for (int k : kJpgRotatedOutputs)
            block[k * 8 + col] = jpgSaturate16(jpgRoundSecond(sums[k]));
    }
}

// Chroma keeps only the even pixels of the 16, so cb and cr get 8 samples each, with no averaging.
void colourRowSubsampled(const uint8_t *bgr, int16_t *y, int16_t *cb, int16_t *cr)
{
    for (int i = 0; i < 16; ++i) {
        int16_t ycc[3];
        jpgConvertPixel(bgr + 3 * i, ycc);
        y[i] = ycc[0];
        if ((i & 1) == 0) {
            cb[i / 2] = ycc[1];
            cr[i / 2] = ycc[2];
        }
    }
}

void lumaRow(const uint8_t *bgr, int16_t *y)
{
    for (int i = 0; i < 16; ++i) {
        int16_t ycc[3];
        jpgConvertPixel(bgr + 3 * i, ycc);
        y[i] = ycc[0];
    }
}

} // namespace

const JpgWriterKernels kJpgMatrixKernels = {forwardDctMatrix, colourRowSubsampled, lumaRow};
