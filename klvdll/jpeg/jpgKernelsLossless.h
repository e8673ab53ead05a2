// The lossless writer's line kernel: the predictor-1 differences of a line of two-byte samples turned into
// indices of the writer's code table, many samples per instruction where the processor allows. A plain
// loop (the reference in tests and the routine on processors without a vector kernel), an SSE2 kernel on
// x86 builds that have SSE2 and an AVX2 kernel on x86-64, chosen once per process.
#ifndef KLV_JPEG_JPGKERNELSLOSSLESS_H
#define KLV_JPEG_JPGKERNELSLOSSLESS_H

#include <cstdint>
#include <span>

// The code table covers the differences -2047..+2047 at index d + 2047; larger ones are coded apart.
inline constexpr uint32_t kJpgDifferenceBias = 2047;
inline constexpr uint32_t kJpgDifferenceEntries = 2 * kJpgDifferenceBias + 1;

// For each sample i of [first, end) of a line of interleaved two-byte samples in host order (any
// alignment): index[i - first] = (sample[i] - sample[i - nf] + 2047) mod 2^16, the table index of its
// difference from Ra. Requires nf <= first <= end. Returns true when some index is kJpgDifferenceEntries or
// more (a difference beyond +-2047), so that a run of codes without one can skip the range check.
using JpgDifferenceKernel = bool (*)(const uint8_t *line, uint32_t first, uint32_t end, uint32_t nf,
                                     uint16_t *index);

struct JpgNamedDifferenceKernel {
    const char *name;
    JpgDifferenceKernel kernel;
};

bool jpgDifferenceIndicesPlain(const uint8_t *line, uint32_t first, uint32_t end, uint32_t nf,
                               uint16_t *index);
#if defined(__SSE2__) || defined(_M_X64)
#define KLV_JPEG_SSE2_KERNELS 1
bool jpgDifferenceIndicesSse2(const uint8_t *line, uint32_t first, uint32_t end, uint32_t nf,
                              uint16_t *index);
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define KLV_JPEG_AVX2_KERNELS 1
bool jpgDifferenceIndicesAvx2(const uint8_t *line, uint32_t first, uint32_t end, uint32_t nf,
                              uint16_t *index);
#endif

// Every kernel this build has that this processor runs, the plain loop first; the last is the fastest.
std::span<const JpgNamedDifferenceKernel> jpgDifferenceKernels();
// The kernel the writer uses: chosen on the first call, the same for the life of the process.
JpgDifferenceKernel jpgChooseDifferenceKernel();

#endif
