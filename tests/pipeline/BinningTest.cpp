// Mosaic binning: the reciprocal scale, the bin layout the position counter gives for both models, and
// the output values those decide.
#include "pipeline/Binning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// The scale as the camera software derived it: 1/n in single precision expanded greedily over the weights
// 1/4 .. 1/512, each remainder rounded to single precision. Returns the numerator over 512.
uint32_t GreedyReciprocal(uint32_t n)
{
    float remainder = 1.0f / static_cast<float>(n);
    uint32_t k = 0;
    for (uint32_t w = 128; w >= 1; w /= 2) {
        const float weight = static_cast<float>(w) / 512.0f;
        if (weight <= remainder) {
            remainder = static_cast<float>(remainder - weight);
            k += w;
        }
    }
    return k;
}

TEST(QuantizeReciprocal, MatchesTheGreedyPowerOfTwoExpansion)
{
    for (uint32_t n = 1; n <= 1200; ++n) {
        ASSERT_EQ(QuantizeReciprocal(n), GreedyReciprocal(n)) << "n = " << n;
    }
    EXPECT_EQ(QuantizeReciprocal(1), 255u);
    EXPECT_EQ(QuantizeReciprocal(2), 255u);
    EXPECT_EQ(QuantizeReciprocal(3), 170u);
    EXPECT_EQ(QuantizeReciprocal(4), 128u);
    EXPECT_EQ(QuantizeReciprocal(7), 73u);
}

struct LayoutCase {
    const char *name;
    int model;
    bool horizontal;
    std::map<uint32_t, uint32_t> binsBySize; // members -> number of bins
    uint32_t used;
    uint32_t firstBin;
};

class BinLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BinLayoutTable, ClosesEveryBinWithTheTabulatedSizes)
{
    const LayoutCase &c = GetParam();
    const BinningParameters &p = *FindBinningParameters(c.model);
    const BinLayout layout = c.horizontal
                                 ? ComputeBinLayout(p.mosaicWidth / 2, p.outputWidth, p.horizontalStep)
                                 : ComputeBinLayout(p.mosaicHeight / 2, p.outputHeight, p.verticalStep);
    std::map<uint32_t, uint32_t> sizes;
    uint32_t used = 0;
    for (size_t b = 0; b < layout.members.size(); ++b) {
        ++sizes[layout.members[b]];
        EXPECT_EQ(layout.first[b], used) << "bins follow each other without gaps";
        EXPECT_EQ(layout.scale[b], QuantizeReciprocal(layout.members[b])) << "bin " << b << " closed";
        used += layout.members[b];
    }
    EXPECT_EQ(sizes, c.binsBySize);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(layout.members.front(), c.firstBin);
}

INSTANTIATE_TEST_SUITE_P(BothModels, BinLayoutTable,
                         ::testing::Values(LayoutCase{"Model1Columns", 1, true, {{3, 143}, {4, 109}}, 865, 4},
                                           LayoutCase{"Model1Rows", 1, false, {{3, 95}, {4, 73}}, 577, 4},
                                           LayoutCase{"Model2Columns", 2, true, {{6, 246}, {7, 6}}, 1518, 7},
                                           LayoutCase{"Model2Rows", 2, false, {{6, 163}, {5, 5}}, 1003, 6}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BinLayout, LeavesABinUnscaledWhenTheUnitsRunOutBeforeItCloses)
{
    // Step 60 over 4 units: bin 0 takes units 0 and 1 and closes at unit 2; bin 1 never closes.
    const BinLayout layout = ComputeBinLayout(4, 3, 60.0f);
    EXPECT_EQ(layout.members, (std::vector<uint32_t>{2, 2, 0}));
    EXPECT_EQ(layout.scale, (std::vector<uint32_t>{255, 512, 512}));
}

class Model1Binning : public ::testing::Test {
protected:
    const BinningParameters &p = *FindBinningParameters(1);
    std::vector<uint16_t> mosaic = std::vector<uint16_t>(size_t{p.mosaicWidth} * p.mosaicHeight, 1000);

    std::vector<uint16_t> Bin() const
    {
        std::vector<uint16_t> out(kRgbImageBytes / 2);
        EXPECT_TRUE(BinMosaicToRgb(mosaic, out, p));
        return out;
    }
    uint16_t &At(uint32_t x, uint32_t y) { return mosaic[size_t{y} * p.mosaicWidth + x]; }
};

TEST_F(Model1Binning, UniformMosaicGives1000Or996Or992ByBinMembers)
{
    const auto out = Bin();
    std::map<uint16_t, size_t> counts;
    for (size_t i = 0; i < out.size(); i += 3) {
        EXPECT_TRUE(out[i] == out[i + 1] && out[i + 1] == out[i + 2]);
        ++counts[out[i]];
    }
    // 4/4 members keep 1000; one axis of 3 gives floor(3000 x 170 / 512) = 996; both give
    // floor(2988 x 170 / 512) = 992. Counts from 109/143 columns and 73/95 rows of 4/3 members.
    EXPECT_EQ(counts[1000], 109u * 73u);
    EXPECT_EQ(counts[996], 109u * 95u + 143u * 73u);
    EXPECT_EQ(counts[992], 143u * 95u);
    EXPECT_EQ(out[0], 1000); // the first bin holds 4 cells and the first row 4 row pairs
}

TEST_F(Model1Binning, TakesRedGreenBlueFromTheirSitesAndIgnoresTheSecondGreen)
{
    for (uint32_t y = 0; y < p.mosaicHeight; ++y) {
        for (uint32_t x = 0; x < p.mosaicWidth; ++x) {
            const bool evenRow = y % 2 == 0, evenColumn = x % 2 == 0;
            At(x, y) = evenRow ? (evenColumn ? 2000 : 1000) : (evenColumn ? 3000 : 4000);
        }
    }
    const auto out = Bin();
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 2000);
    EXPECT_EQ(out[2], 3000);
}

TEST_F(Model1Binning, IgnoresTheUnusedLastCellsAndRowPairs)
{
    const auto before = Bin();
    for (uint32_t y = 0; y < p.mosaicHeight; ++y) {
        for (uint32_t x = p.mosaicWidth - 6; x < p.mosaicWidth; ++x) {
            At(x, y) = 4000;
        }
    }
    for (uint32_t y = p.mosaicHeight - 6; y < p.mosaicHeight; ++y) {
        for (uint32_t x = 0; x < p.mosaicWidth; ++x) {
            At(x, y) = 4000;
        }
    }
    EXPECT_EQ(Bin(), before);
    At(p.mosaicWidth - 7, 0) = 4000; // the last used cell's red site
    EXPECT_NE(Bin(), before);
}

TEST(Binning, Model2KeepsTheSameLayoutAndScalesItsWiderBins)
{
    const BinningParameters &p = *FindBinningParameters(2);
    const std::vector<uint16_t> mosaic(size_t{p.mosaicWidth} * p.mosaicHeight, 1000);
    std::vector<uint16_t> out(kRgbImageBytes / 2);
    ASSERT_TRUE(BinMosaicToRgb(mosaic, out, p));
    EXPECT_EQ(out.size() * 2, 254016u);
    // Bin 0 has 7 cells: floor(7000 x 73 / 512) = 998, then 6 rows: floor(5988 x 85 / 512) = 994.
    // Bin 1 has 6 cells: floor(6000 x 85 / 512) = 996, then floor(5976 x 85 / 512) = 992.
    EXPECT_EQ(out[0], 994);
    EXPECT_EQ(out[3], 992);
}

TEST(Binning, SmallHandWorkedExample)
{
    // 8 x 4 mosaic to 2 x 1 pixels, steps 60 and 200. Columns: bin 0 = cells 0, 1 (closed, 255/512);
    // bin 1 = cells 2, 3 (never closed, unscaled). Rows: output row 0 = row pair 0 alone (closed, 255/512);
    // row pair 1 is not used.
    const BinningParameters p{8, 4, 2, 1, 60.0f, 200.0f};
    std::vector<uint16_t> m(32, 0);
    m[1] = 100; // red sites of row 0
    m[3] = 300;
    m[5] = 500;
    m[7] = 700;
    m[8 + 0] = 40;                            // blue site of cell 0
    std::fill(m.begin() + 16, m.end(), 9999); // row pair 1
    std::vector<uint16_t> out(6);
    ASSERT_TRUE(BinMosaicToRgb(m, out, p));
    EXPECT_EQ(out[0], (400 * 255 >> 9) * 255 >> 9); // 99
    EXPECT_EQ(out[2], (40 * 255 >> 9) * 255 >> 9);  // 9
    EXPECT_EQ(out[3], 1200 * 255 >> 9);             // 597
    EXPECT_EQ(out[0], 99);
    EXPECT_EQ(out[3], 597);
}

TEST(Binning, RejectsBuffersSmallerThanTheParametersSay)
{
    const BinningParameters p{8, 4, 2, 1, 60.0f, 200.0f};
    std::vector<uint16_t> m(31), out(6), small(5), full(32);
    EXPECT_FALSE(BinMosaicToRgb(m, out, p));
    EXPECT_FALSE(BinMosaicToRgb(full, small, p));
}

TEST(Binning, KnowsOnlyTheTwoModels)
{
    EXPECT_EQ(FindBinningParameters(0), nullptr);
    EXPECT_EQ(FindBinningParameters(3), nullptr);
    EXPECT_EQ(FindBinningParameters(-1), nullptr);
}

} // namespace

// Fed band by band, as the raw strip's pass feeds it, the binning gives what it gives the whole mosaic at
// once, whatever the band height (bins straddle the bands).
TEST(Binning, BandByBandEqualsTheWholeMosaic)
{
    for (int model : {1, 2}) {
        const BinningParameters &p = *FindBinningParameters(model);
        std::mt19937 random(static_cast<uint32_t>(model));
        std::vector<uint16_t> mosaic(size_t{p.mosaicWidth} * p.mosaicHeight);
        for (auto &v : mosaic)
            v = static_cast<uint16_t>(random() % 8192);
        std::vector<uint16_t> whole(kRgbImageBytes / 2);
        ASSERT_TRUE(BinMosaicToRgb(mosaic, whole, p));
        for (uint32_t bandRows : {2u, 6u, 16u}) {
            SCOPED_TRACE(::testing::Message() << "model " << model << ", bands of " << bandRows);
            std::vector<uint16_t> banded(whole.size(), 0xEEEE);
            RgbBinner binner(p, banded);
            for (uint32_t row = 0; row < p.mosaicHeight; row += bandRows) {
                const uint32_t rows = std::min(bandRows, p.mosaicHeight - row);
                binner.TakeRows(mosaic.data() + size_t{row} * p.mosaicWidth, row, rows);
            }
            binner.Finish();
            EXPECT_TRUE(banded == whole);
        }
    }
}
