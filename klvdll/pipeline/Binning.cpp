// Mosaic binning for the RGB image. The bin layout of each axis is worked out once from the position
// counter; the sweeps then only add samples, so no float arithmetic runs per photosite.
#include "pipeline/Binning.h"

#include "pipeline/BinningKernels.h"

#include <algorithm>
#include <new>

namespace {

// Steps are single-precision values; the literals are their exact decimal expansions.
constexpr BinningParameters kBinning[] = {
    {1736, 1160, kRgbWidth, kRgbHeight, 29.147464752197266f, 29.13793182373047f},
    {3048, 2016, kRgbWidth, kRgbHeight, 16.601049423217773f, 16.765872955322266f},
};

constexpr uint32_t kScaleOne = 512; // scale numerator of an unscaled bin

} // namespace

const BinningParameters *FindBinningParameters(int modelCode)
{
    if (modelCode < 1 || modelCode > 2) {
        return nullptr;
    }
    return &kBinning[modelCode - 1];
}

uint32_t QuantizeReciprocal(uint32_t n)
{
    return n == 0 ? 0 : std::min<uint32_t>(512 / n, 255);
}

BinLayout ComputeBinLayout(uint32_t units, uint32_t bins, float step)
{
    BinLayout layout;
    layout.first.assign(bins, 0);
    layout.members.assign(bins, 0);
    layout.scale.assign(bins, kScaleOne);
    if (bins == 0) {
        return layout;
    }
    float position = -100.0f;
    uint32_t bin = 0;
    uint32_t members = 0;
    for (uint32_t unit = 0; unit < units; ++unit) {
        if (position < 0) {
            ++members;
            position = static_cast<float>(position + step);
            continue;
        }
        layout.members[bin] = members;
        layout.scale[bin] = QuantizeReciprocal(members);
        if (++bin == bins) {
            return layout; // the remaining units are not used
        }
        layout.first[bin] = unit;
        members = 1;
        // Exact in double (three single-precision terms of similar size), rounded once.
        position = static_cast<float>(static_cast<double>(position) - 100.0 + static_cast<double>(step));
    }
    layout.members[bin] = members; // ran out of units before this bin closed: it stays unscaled
    for (uint32_t later = bin + 1; later < bins; ++later) {
        layout.first[later] = units;
    }
    return layout;
}

RgbBinner::RgbBinner(const BinningParameters &p, std::span<uint16_t> output)
    : p_(p), cells_(ComputeBinLayout(p.mosaicWidth / 2, p.outputWidth, p.horizontalStep)),
      rows_(ComputeBinLayout(p.mosaicHeight / 2, p.outputHeight, p.verticalStep)),
      sums_(size_t{p.outputWidth} * 3), output_(output)
{
}

void RgbBinner::FinishRow()
{
    const size_t rowValues = sums_.size();
    uint16_t *out = output_.data() + row_ * rowValues;
    for (size_t i = 0; i < rowValues; ++i) {
        out[i] = static_cast<uint16_t>(ScaleBinSum(sums_[i], rows_.scale[row_])); // low 16 bits
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    ++row_;
}

void RgbBinner::TakeRows(const uint16_t *rows, uint32_t firstRow, uint32_t count)
{
    const BinRowKernel binRowPair = ChooseBinRowKernel();
    const uint32_t firstPair = firstRow / 2;
    for (uint32_t pair = firstPair; pair < firstPair + count / 2; ++pair) {
        // Output rows whose pairs have all come are finished; bins take consecutive pairs in order.
        while (row_ < p_.outputHeight && pair >= rows_.first[row_] + rows_.members[row_]) {
            FinishRow();
        }
        if (row_ == p_.outputHeight || pair < rows_.first[row_]) {
            continue; // a pair that no bin takes
        }
        const uint16_t *top = rows + size_t{2} * (pair - firstPair) * p_.mosaicWidth;
        binRowPair(top, top + p_.mosaicWidth, p_.mosaicWidth / 2, cells_, sums_.data());
    }
}

void RgbBinner::Finish()
{
    while (row_ < p_.outputHeight) {
        FinishRow();
    }
}

bool BinMosaicToRgb(std::span<const uint16_t> mosaic, std::span<uint16_t> output, const BinningParameters &p)
{
    const uint64_t outValues = uint64_t{p.outputWidth} * p.outputHeight * 3;
    if (mosaic.size() < uint64_t{p.mosaicWidth} * p.mosaicHeight || output.size() < outValues) {
        return false;
    }
    try {
        RgbBinner binner(p, output);
        binner.TakeRows(mosaic.data(), 0, p.mosaicHeight & ~1u);
        binner.Finish();
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}
