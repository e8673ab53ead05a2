// Correction passes over the sensor mosaic. Each is one plain sweep; tables are validated up front so the
// inner loops index without checks.
#include "pipeline/RawCorrection.h"

#include "Invariant.h"
#include "pipeline/CorrectionKernels.h"

#include <algorithm>

namespace {

inline uint16_t ScaleByGain(uint16_t sample, uint8_t gain)
{
    // Gain 128 is unity; the sample is read as signed 16-bit and the shift is arithmetic.
    return static_cast<uint16_t>((gain * static_cast<int16_t>(sample) + 64) >> 7);
}

// The gain layout the table's size selects, when it fits a width x height mosaic; nullptr otherwise.
const CameraGeometry *SelectGainGeometry(size_t gainsSize, uint32_t width, uint32_t height)
{
    const CameraGeometry *g = FindCameraGeometry(gainsSize == kModel1BlockGainsSize ? 1 : 2);
    const size_t blockRowsNeeded = (height + g->gainBlockRows - 1) / g->gainBlockRows;
    if (g->width != width || g->height != height || width % 2 != 0 || (width + 3) / 4 > g->gainsPerRow ||
        gainsSize / 3 < blockRowsNeeded * g->gainsPerRow) {
        return nullptr;
    }
    return g;
}

// The planes of one mosaic row: even rows hold B at even and A at odd columns, odd rows C at even and B at
// odd columns.
struct RowGains {
    const uint8_t *even;
    const uint8_t *odd;
};

RowGains GainsOfRow(std::span<const uint8_t> gains, const CameraGeometry &g, uint32_t blockRow, bool oddRow)
{
    const size_t planeSize = gains.size() / 3;
    const uint8_t *planeA = gains.data();
    const uint8_t *planeB = planeA + planeSize;
    const uint8_t *planeC = planeB + planeSize;
    const size_t blockBase = size_t{g.gainsPerRow} * blockRow;
    return oddRow ? RowGains{planeC + blockBase, planeB + blockBase}
                  : RowGains{planeB + blockBase, planeA + blockBase};
}

inline uint16_t OffsetAndClamp(uint16_t columnOffset, uint16_t rowOffset, uint16_t sample)
{
    // The sum wraps like 16-bit arithmetic before the clamp, as the camera's tables expect.
    const auto sum = static_cast<int16_t>(columnOffset + rowOffset + sample);
    return static_cast<uint16_t>(std::clamp<int>(sum, 0, kMaxOffsetSample));
}

} // namespace

bool ApplyResponseCurve(std::span<uint16_t> samples, std::span<const uint16_t> curve)
{
    if (curve.size() <= kMaxRawSample) {
        return false;
    }
    // Fold the range check into one flag so the loop stays branch-free for the common (valid) case.
    uint16_t largest = 0;
    for (uint16_t &s : samples) {
        const uint16_t v = s;
        largest = std::max(largest, v);
        s = curve[std::min<uint16_t>(v, kMaxRawSample)];
    }
    return largest <= kMaxRawSample;
}

bool ApplyLineOffsets(std::span<uint16_t> mosaic, uint32_t width, uint32_t height,
                      std::span<const uint16_t> columnOffsets, std::span<const uint16_t> rowOffsets)
{
    if (columnOffsets.size() != width || rowOffsets.size() != height ||
        mosaic.size() != uint64_t{width} * height) {
        return false;
    }
    uint16_t *line = mosaic.data();
    for (uint32_t y = 0; y < height; ++y, line += width) {
        const uint16_t rowOffset = rowOffsets[y];
        for (uint32_t x = 0; x < width; ++x) {
            line[x] = OffsetAndClamp(columnOffsets[x], rowOffset, line[x]);
        }
    }
    return true;
}

bool ApplyBlockGains(std::span<uint16_t> mosaic, uint32_t width, uint32_t height,
                     std::span<const uint8_t> gains)
{
    const CameraGeometry *g = SelectGainGeometry(gains.size(), width, height);
    if (g == nullptr || mosaic.size() != uint64_t{width} * height) {
        return false;
    }
    uint16_t *line = mosaic.data();
    for (uint32_t y = 0; y < height; ++y, line += width) {
        const RowGains row = GainsOfRow(gains, *g, y / g->gainBlockRows, y % 2 != 0);
        for (uint32_t x = 0; x < width; x += 2) {
            line[x] = ScaleByGain(line[x], row.even[x / 4]);
            line[x + 1] = ScaleByGain(line[x + 1], row.odd[x / 4]);
        }
    }
    return true;
}

bool MosaicCorrector::Prepare(uint32_t width, uint32_t height, const CorrectionTables &t)
{
    gainGeometry_ = SelectGainGeometry(t.blockGains.size(), width, height);
    if (gainGeometry_ == nullptr || t.curve.size() <= kMaxRawSample || t.columnOffsets.size() != width ||
        t.rowOffsets.size() != height) {
        tables_ = nullptr;
        return false;
    }
    tables_ = &t;
    width_ = width;
    height_ = height;
    inRange_ = true;
    kernel_ = ChooseCorrectionKernel();
    expandedBlockRow_ = UINT32_MAX;
    return true;
}

void MosaicCorrector::ExpandGains(uint32_t blockRow)
{
    for (uint32_t parity = 0; parity < 2; ++parity) {
        const RowGains row = GainsOfRow(tables_->blockGains, *gainGeometry_, blockRow, parity != 0);
        std::vector<uint16_t> &line = rowGains_[parity];
        line.resize(width_);
        for (uint32_t x = 0; x < width_; x += 2) {
            line[x] = row.even[x / 4];
            line[x + 1] = row.odd[x / 4];
        }
    }
    expandedBlockRow_ = blockRow;
}

void MosaicCorrector::CorrectRows(uint16_t *rows, uint32_t firstRow, uint32_t count)
{
    KLV_INVARIANT(tables_ != nullptr && firstRow <= height_ && count <= height_ - firstRow);
    uint16_t *line = rows;
    bool inRange = true;
    for (uint32_t y = firstRow; y < firstRow + count; ++y, line += width_) {
        const uint32_t blockRow = y / gainGeometry_->gainBlockRows;
        if (blockRow != expandedBlockRow_) {
            ExpandGains(blockRow);
        }
        const CorrectionRowTables row{tables_->curve.data(), tables_->columnOffsets.data(),
                                      tables_->rowOffsets[y], rowGains_[y % 2].data()};
        inRange = kernel_(line, width_, row) && inRange;
    }
    inRange_ = inRange_ && inRange;
}

bool CorrectMosaic(std::span<uint16_t> mosaic, uint32_t width, uint32_t height, const CorrectionTables &t)
{
    MosaicCorrector corrector;
    if (mosaic.size() != uint64_t{width} * height || !corrector.Prepare(width, height, t)) {
        return false;
    }
    corrector.CorrectRows(mosaic.data(), 0, height);
    return corrector.SamplesInRange();
}
