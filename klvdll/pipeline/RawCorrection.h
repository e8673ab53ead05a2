// The three correction passes that turn decoded sensor samples into the corrected mosaic: the response
// curve (GrayResponseCurve), the column and row offsets, and the block gains. Each pass works in place on
// one buffer of samples in host order and checks its table against the mosaic before touching a sample.
#ifndef KLV_PIPELINE_RAWCORRECTION_H
#define KLV_PIPELINE_RAWCORRECTION_H

#include "pipeline/CameraModel.h"
#include "pipeline/CorrectionKernels.h"

#include <cstdint>
#include <span>
#include <vector>

// Largest raw sample the response curve accepts; a curve needs one entry more than this.
inline constexpr uint16_t kMaxRawSample = 1024;
// Corrected samples are clamped to 12 bits after the line offsets.
inline constexpr int kMaxOffsetSample = 4095;
// The block-gain table size that selects the first model's geometry; every other size selects the second.
inline constexpr size_t kModel1BlockGainsSize = 48174;

// Pass 1: every sample becomes curve[sample]. Fails for a sample above 1024 or a curve of fewer than
// 1025 entries.
bool ApplyResponseCurve(std::span<uint16_t> samples, std::span<const uint16_t> curve);

// Pass 2: columnOffset[x] + rowOffset[y] + sample, wrapped to signed 16 bits and clamped to 0..4095.
// Fails unless there is exactly one column offset per column and one row offset per row.
bool ApplyLineOffsets(std::span<uint16_t> mosaic, uint32_t width, uint32_t height,
                      std::span<const uint16_t> columnOffsets, std::span<const uint16_t> rowOffsets);

// Pass 3: (gain x sample + 64) >> 7 with the gain of the photosite's plane (A red, B green, C blue) for its
// 4-column by block-row block; not clamped. The table's size selects the geometry; fails when that
// geometry is not width x height or a plane is shorter than the blocks need.
bool ApplyBlockGains(std::span<uint16_t> mosaic, uint32_t width, uint32_t height,
                     std::span<const uint8_t> gains);

// The calibration tables of one input, converted to host order.
struct CorrectionTables {
    std::vector<uint16_t> curve;
    std::vector<uint16_t> columnOffsets;
    std::vector<uint16_t> rowOffsets;
    std::span<const uint8_t> blockGains; // in the input, or in convertedGains
    std::vector<uint8_t> convertedGains; // gains of a table stored wider than bytes
};

// All three passes in one sweep, band by band: the same checks and the same result as
// ApplyResponseCurve, ApplyLineOffsets and ApplyBlockGains run one after the other (which stay as the
// plain reference). The decoder hands each band of rows over while it is still in cache.
class MosaicCorrector {
public:
    // False when the tables do not fit a width x height mosaic; no row may be corrected then.
    bool Prepare(uint32_t width, uint32_t height, const CorrectionTables &tables);
    // Corrects `count` rows from firstRow on, which lie at rows, width samples each.
    void CorrectRows(uint16_t *rows, uint32_t firstRow, uint32_t count);
    // False once a corrected row held a raw sample above 1024.
    bool SamplesInRange() const { return inRange_; }

private:
    void ExpandGains(uint32_t blockRow);

    const CorrectionTables *tables_ = nullptr;
    const CameraGeometry *gainGeometry_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool inRange_ = true;
    CorrectionRowKernel kernel_ = nullptr;
    // The gain of every photosite of an even and of an odd row of the current block row.
    std::vector<uint16_t> rowGains_[2];
    uint32_t expandedBlockRow_ = UINT32_MAX;
};

// The whole mosaic in one call.
bool CorrectMosaic(std::span<uint16_t> mosaic, uint32_t width, uint32_t height,
                   const CorrectionTables &tables);

#endif
