// The binning of one row pair: each bin's red, green and blue sites summed over its cells and scaled. A
// plain loop (the reference in tests and the routine on processors without a vector kernel) and an SSE2
// kernel where the build has SSE2, chosen once per process. Sums of whole numbers: every kernel gives the
// same values whatever order it adds them in.
#ifndef KLV_PIPELINE_BINNINGKERNELS_H
#define KLV_PIPELINE_BINNINGKERNELS_H

#include "pipeline/Binning.h"

#include <cstdint>
#include <span>

// A bin's sum times its scale numerator over 512, truncated.
inline int32_t ScaleBinSum(int64_t sum, uint32_t scale)
{
    return static_cast<int32_t>((sum * scale) >> 9);
}

// One bin of a row pair: red (top row, odd sites), green (top row, even sites) and blue (bottom row, even
// sites) of cells [first, first + members), each scaled, added to rgb[0..2].
void AddBinPlain(const uint16_t *top, const uint16_t *bottom, uint32_t first, uint32_t members,
                 uint32_t scale, int32_t *rgb);

// Bins one row pair into the sums of its output row: top and bottom rows of rowCells 2 x 2 cells each,
// rgb three running sums for each bin of cells, to which the pair's scaled values are added. Bins may
// reach at most to the row's last cell.
using BinRowKernel = void (*)(const uint16_t *top, const uint16_t *bottom, uint32_t rowCells,
                              const BinLayout &cells, int32_t *rgb);

struct NamedBinRowKernel {
    const char *name;
    BinRowKernel kernel;
};

void BinRowPairPlain(const uint16_t *top, const uint16_t *bottom, uint32_t rowCells, const BinLayout &cells,
                     int32_t *rgb);
#if defined(__SSE2__) || defined(_M_X64)
#define KLV_BINNING_SSE2 1
void BinRowPairSse2(const uint16_t *top, const uint16_t *bottom, uint32_t rowCells, const BinLayout &cells,
                    int32_t *rgb);
#endif

// Every kernel this build has, the plain loop first; the last is the fastest.
std::span<const NamedBinRowKernel> BinRowKernels();
// The kernel the binning uses, the same for the life of the process.
BinRowKernel ChooseBinRowKernel();

#endif
