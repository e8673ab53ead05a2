// The correction of one mosaic row (response curve, column and row offsets with the clamp, block gains)
// as one kernel: a plain loop (the reference in tests and the routine on processors without a vector
// kernel), an SSE2 kernel where the build has SSE2 and an AVX2 kernel on x86-64, chosen once per process.
#ifndef KLV_PIPELINE_CORRECTIONKERNELS_H
#define KLV_PIPELINE_CORRECTIONKERNELS_H

#include <cstdint>
#include <cstring>
#include <span>

// What a row kernel reads besides the row: the response curve (at least 1025 entries, so that every
// accepted raw sample 0..1024 has one), the column offsets (one per sample of the row), the row's offset
// and its gains expanded to one per sample (0..255).
struct CorrectionRowTables {
    const uint16_t *curve;
    const uint16_t *columns;
    uint16_t rowOffset;
    const uint16_t *gains;
};

// Corrects width samples in place: curve[min(s, 1024)], plus column and row offset in wrapping 16-bit
// arithmetic, clamped to 0..4095, times the gain with rounding ((g x v + 64) >> 7). Returns false when a
// raw sample was above 1024 (the row is still corrected, as if that sample were 1024).
using CorrectionRowKernel = bool (*)(uint16_t *row, uint32_t width, const CorrectionRowTables &tables);

struct NamedCorrectionKernel {
    const char *name;
    CorrectionRowKernel kernel;
};

bool CorrectRowPlain(uint16_t *row, uint32_t width, const CorrectionRowTables &tables);
#if defined(__SSE2__) || defined(_M_X64)
#define KLV_CORRECTION_SSE2 1
bool CorrectRowSse2(uint16_t *row, uint32_t width, const CorrectionRowTables &tables);
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define KLV_CORRECTION_AVX2 1
bool CorrectRowAvx2(uint16_t *row, uint32_t width, const CorrectionRowTables &tables);
#endif

// Every kernel takes a row in chunks of this many samples: the chunk's curve entries are looked up into a
// small buffer first, and the arithmetic, which then has no table load in its way, reads them back while
// they are in cache.
inline constexpr uint32_t kCorrectionChunk = 256;

#if defined(KLV_CORRECTION_SSE2) || defined(KLV_CORRECTION_AVX2)

#if defined(__GNUC__) || defined(__clang__)
#define KLV_CORRECTION_INLINE inline __attribute__((always_inline))
#else
#define KLV_CORRECTION_INLINE inline
#endif

// Replaces each of count curve indices (each at most 1024) with its curve entry, two at a time: one
// 4-byte load and one 4-byte store serve two table loads. This ran faster than vector gathers and than
// four at a time on the processors measured. Inlined always, so that an AVX2 kernel calls nothing while
// it holds its vectors.
KLV_CORRECTION_INLINE void LookUpCurveChunk(uint16_t *values, uint32_t count, const uint16_t *curve)
{
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        uint32_t two;
        std::memcpy(&two, values + i, sizeof two);
        two = uint32_t{curve[two & 0xFFFF]} | uint32_t{curve[two >> 16]} << 16;
        std::memcpy(values + i, &two, sizeof two);
    }
    if (i < count)
        values[i] = curve[values[i]];
}
#endif

// Every kernel this build has that this processor runs, the plain loop first; the last is the fastest.
std::span<const NamedCorrectionKernel> CorrectionKernels();
// The kernel the corrections use: chosen on the first call, the same for the life of the process.
CorrectionRowKernel ChooseCorrectionKernel();

#endif
