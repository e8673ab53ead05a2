// The correction of one mosaic row (response curve, column and row offsets with the clamp, block gains)
// as one kernel: a plain loop (the reference in tests and the routine on processors without a vector
// kernel), an SSE2 kernel where the build has SSE2 and an AVX2 kernel on x86-64, chosen once per process.
#ifndef KLV_PIPELINE_CORRECTIONKERNELS_H
#define KLV_PIPELINE_CORRECTIONKERNELS_H

#include <cstdint>
#include <span>

// What a row kernel reads besides the row: the response curve widened to 32 bits (at least 1025
// entries, so that every accepted raw sample 0..1024 has one), the column offsets (one per sample of the
// row), the row's offset and its gains expanded to one per sample (0..255).
struct CorrectionRowTables {
    const uint32_t *curve;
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

// Every kernel this build has that this processor runs, the plain loop first; the last is the fastest.
std::span<const NamedCorrectionKernel> CorrectionKernels();
// The kernel the corrections use: chosen on the first call, the same for the life of the process.
CorrectionRowKernel ChooseCorrectionKernel();

#endif
