// The plain binning loop and the choice of the row-pair kernel; the vector kernel lives in
// BinningKernelsSse2.cpp.
#include "pipeline/BinningKernels.h"

#include <array>

namespace {

// SSE2 is the whole of the choice: it is part of every processor a build with it runs on.
constexpr std::array kKernels{
    NamedBinRowKernel{"plain", BinRowPairPlain},
#ifdef KLV_BINNING_SSE2
    NamedBinRowKernel{"sse2", BinRowPairSse2},
#endif
};

} // namespace

void AddBinPlain(const uint16_t *top, const uint16_t *bottom, uint32_t first, uint32_t members,
                 uint32_t scale, int32_t *rgb)
{
    int64_t red = 0, green = 0, blue = 0;
    for (uint32_t c = first; c < first + members; ++c) {
        red += top[2 * c + 1];
        green += top[2 * c];
        blue += bottom[2 * c];
    }
    rgb[0] += ScaleBinSum(red, scale);
    rgb[1] += ScaleBinSum(green, scale);
    rgb[2] += ScaleBinSum(blue, scale);
}

void BinRowPairPlain(const uint16_t *top, const uint16_t *bottom, uint32_t /*rowCells*/,
                     const BinLayout &cells, int32_t *rgb)
{
    for (size_t b = 0; b < cells.first.size(); ++b)
        AddBinPlain(top, bottom, cells.first[b], cells.members[b], cells.scale[b], rgb + 3 * b);
}

std::span<const NamedBinRowKernel> BinRowKernels()
{
    return kKernels;
}

BinRowKernel ChooseBinRowKernel()
{
    return kKernels.back().kernel;
}
