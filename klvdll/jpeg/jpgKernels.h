// The baseline writer's transform and colour kernels and the process-wide table of the installed ones.
// Two kernel families exist: the matrix form (installed when the processor reports SSE or MMX) and the
// generic factored transform (installed otherwise, without colour kernels). Each is exact to its own
// arithmetic; the colour conversion gives the same values in every routine.
#ifndef KLV_JPEG_JPGKERNELS_H
#define KLV_JPEG_JPGKERNELS_H

#include <cstdint>

struct JpgWriterKernels {
    // In place: 64 level-shifted samples in, 8 x the 2-D DCT (T.81 A.3.3) out, natural order.
    void (*forwardDct)(int16_t block[64]);
    // Colour kernels (null in the generic table). Pixels are blue, green, red bytes.
    // 16 pixels to 16 Y' and the Cb', Cr' of the 8 even pixels.
    void (*colourRowSubsampled)(const uint8_t *bgr, int16_t *y, int16_t *cb, int16_t *cr);
    // 16 pixels to 16 Y'.
    void (*lumaRow)(const uint8_t *bgr, int16_t *y);
};

extern const JpgWriterKernels kJpgMatrixKernels;
extern const JpgWriterKernels kJpgGenericKernels;

// The matrix form with its transform in SSE2 (jpgKernelsMatrixSse2.cpp): the same values as the plain
// matrix kernels for every block, several times faster. Built where the compiler targets SSE2, which every
// processor that runs such a build has; the plain matrix kernels serve ARM, s390x and x86 builds without it.
#if defined(__SSE2__) || defined(_M_X64)
#define KLV_JPEG_SSE2_WRITER_KERNELS 1
extern const JpgWriterKernels kJpgMatrixSse2Kernels;
#endif

// x86 processors are the ones whose features are probed (CPUID); the oldest of them lack MMX and SSE.
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define KLV_JPEG_X86 1
inline constexpr bool kJpgX86Processor = true;
#else
inline constexpr bool kJpgX86Processor = false;
#endif

// The kernels for a feature word (JPG_CPU_ bits) on an x86 processor or another one. The generic transform
// is there for x86 processors without MMX and SSE; other processors (ARM, s390x, POWER) have no such sets
// to report and take the matrix form, so that every 64-bit machine writes the same bytes. An x86 processor
// that reports SSE2 takes the SSE2 matrix kernels where the build has them.
const JpgWriterKernels *jpgChooseWriterKernels(uint32_t features, bool x86Processor);

// Chooses the kernels for a feature word on this processor, stores them as the process-wide table and
// returns them.
const JpgWriterKernels *jpgInstallWriterKernels(uint32_t features);

// The colour conversion (T.81/JFIF) in 12-bit fixed point: the weights of red, green and blue in Y', Cb'
// and Cr', and the biases, which round (+2048) and, for Y', shift the level by -128.
inline constexpr int32_t kJpgLumaWeights[3] = {1225, 2404, 467};
inline constexpr int32_t kJpgBlueDifferenceWeights[3] = {-691, -1357, 2048};
inline constexpr int32_t kJpgRedDifferenceWeights[3] = {2048, -1715, -333};
inline constexpr int32_t kJpgLumaBias = 2048 - 128 * 4096;
inline constexpr int32_t kJpgChromaBias = 2048;

// The generic colour routine: one pixel to Y', Cb', Cr'.
inline void jpgConvertPixel(const uint8_t *bgr, int16_t *ycc)
{
    const int32_t b = bgr[0];
    const int32_t g = bgr[1];
    const int32_t r = bgr[2];
    const auto convert = [&](const int32_t(&w)[3], int32_t bias) {
        // >> of a negative sum is an arithmetic shift (defined since C++20).
        return static_cast<int16_t>((w[0] * r + w[1] * g + w[2] * b + bias) >> 12);
    };
    ycc[0] = convert(kJpgLumaWeights, kJpgLumaBias);
    ycc[1] = convert(kJpgBlueDifferenceWeights, kJpgChromaBias);
    ycc[2] = convert(kJpgRedDifferenceWeights, kJpgChromaBias);
}

#endif
