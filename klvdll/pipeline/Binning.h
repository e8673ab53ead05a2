// The small RGB image (output image 2): the corrected mosaic reduced by averaging whole 2 x 2 cells over
// rectangular bins. Bins are laid out by a running single-precision position counter and their means use
// a reciprocal truncated to a multiple of 1/512; both decide the output values exactly.
#ifndef KLV_PIPELINE_BINNING_H
#define KLV_PIPELINE_BINNING_H

#include <cstdint>
#include <span>
#include <vector>

struct BinningParameters {
    uint32_t mosaicWidth;
    uint32_t mosaicHeight;
    uint32_t outputWidth;
    uint32_t outputHeight;
    float horizontalStep; // percent of one output pixel covered by one 2 x 2 cell
    float verticalStep;   // percent of one output row covered by one pair of mosaic rows
};

inline constexpr uint32_t kRgbWidth = 252;
inline constexpr uint32_t kRgbHeight = 168;
inline constexpr uint32_t kRgbImageBytes = kRgbWidth * kRgbHeight * 3 * 2;

// The parameter row of a camera model code, or nullptr for any other code.
const BinningParameters *FindBinningParameters(int modelCode);

// Numerator k of the bin scale k / 512 for a bin of n members: min(512 / n, 255); 0 for an empty bin.
uint32_t QuantizeReciprocal(uint32_t n);

// Where the bins of one axis lie: bin b takes `members[b]` consecutive units (cells or row pairs) from
// `first[b]`, and is scaled by `scale[b]` / 512 (512 for a bin the units ran out on before it closed).
// Bins past the last one reached have no members.
struct BinLayout {
    std::vector<uint32_t> first;
    std::vector<uint32_t> members;
    std::vector<uint32_t> scale;
};
BinLayout ComputeBinLayout(uint32_t units, uint32_t bins, float step);

// Bins the mosaic (mosaicWidth x mosaicHeight samples, host order) into outputWidth x outputHeight RGB
// pixels of three 16-bit samples (red, green, blue), host order. The output holds
// outputWidth x outputHeight x 3 values. Fails only when working storage cannot be had.
bool BinMosaicToRgb(std::span<const uint16_t> mosaic, std::span<uint16_t> output, const BinningParameters &p);

// The same binning fed with the mosaic a band of rows at a time, top to bottom, so that no whole mosaic
// has to be held: each output row is finished as soon as its last row pair has come. The sums are the
// same additions in the same order, so the output is that of BinMosaicToRgb.
class RgbBinner {
public:
    // Prepares for a mosaic of p's size, writing into output (outputWidth x outputHeight x 3 values, kept
    // by the caller until Finish); throws std::bad_alloc when working storage cannot be had.
    RgbBinner(const BinningParameters &p, std::span<uint16_t> output);
    // `count` mosaic rows from firstRow on, mosaicWidth samples each; firstRow and count are even, and
    // the bands follow one another without a gap.
    void TakeRows(const uint16_t *rows, uint32_t firstRow, uint32_t count);
    // Finishes the output rows that are left.
    void Finish();

private:
    void FinishRow();

    const BinningParameters &p_;
    BinLayout cells_;
    BinLayout rows_;
    std::vector<int32_t> sums_;
    std::span<uint16_t> output_;
    uint32_t row_ = 0; // the output row being summed
};

#endif
