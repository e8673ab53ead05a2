// Correction passes: response curve limits, offset wrap and clamp, block-gain arithmetic and geometry.
#include "pipeline/RawCorrection.h"
#include "pipeline/CameraModel.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<uint16_t> IdentityCurve(size_t entries)
{
    std::vector<uint16_t> curve(entries);
    std::iota(curve.begin(), curve.end(), uint16_t{0});
    return curve;
}

TEST(ResponseCurve, MapsEverySampleThroughTheCurve)
{
    std::vector<uint16_t> curve(1025);
    for (size_t i = 0; i < curve.size(); ++i) {
        curve[i] = static_cast<uint16_t>(i * 3 + 7);
    }
    std::vector<uint16_t> samples{0, 1, 512, 1024};
    ASSERT_TRUE(ApplyResponseCurve(samples, curve));
    EXPECT_EQ(samples, (std::vector<uint16_t>{7, 10, 1543, 3079}));
}

TEST(ResponseCurve, AcceptsSample1024AndRejects1025)
{
    const auto curve = IdentityCurve(2000); // a longer curve still caps raw samples at 1024
    std::vector<uint16_t> ok{1024, 3};
    EXPECT_TRUE(ApplyResponseCurve(ok, curve));
    std::vector<uint16_t> bad{3, 1025, 4};
    EXPECT_FALSE(ApplyResponseCurve(bad, curve));
}

TEST(ResponseCurve, RejectsCurveTooShortForEveryAcceptedSample)
{
    const auto curve = IdentityCurve(1024);
    std::vector<uint16_t> samples{0, 1};
    EXPECT_FALSE(ApplyResponseCurve(samples, curve));
}

TEST(LineOffsets, ClampsBelowZeroAndAbove4095)
{
    // 2 x 2 mosaic. Offsets are signed 16-bit values stored as SHORT.
    const std::vector<uint16_t> columns{static_cast<uint16_t>(-20), 100};
    const std::vector<uint16_t> rows{0, 4000};
    std::vector<uint16_t> m{10, 10, 10, 10};
    ASSERT_TRUE(ApplyLineOffsets(m, 2, 2, columns, rows));
    EXPECT_EQ(m, (std::vector<uint16_t>{0, 110, 3990, 4095}));
}

TEST(LineOffsets, WrapsSumIn16BitsBeforeClamping)
{
    // 0x7FFF + 0x7FFF + 4 wraps to 2 in 16 bits (not clamped to 4095 as a wide sum would be).
    const std::vector<uint16_t> columns{0x7FFF};
    const std::vector<uint16_t> rows{0x7FFF};
    std::vector<uint16_t> m{4};
    ASSERT_TRUE(ApplyLineOffsets(m, 1, 1, columns, rows));
    EXPECT_EQ(m[0], 2);
    // A curve value above 32767 reads as negative: 40000 - 65536 + 10 -> below 0 -> 0.
    std::vector<uint16_t> big{40000};
    const std::vector<uint16_t> ten{10}, zero{0};
    ASSERT_TRUE(ApplyLineOffsets(big, 1, 1, ten, zero));
    EXPECT_EQ(big[0], 0);
}

TEST(LineOffsets, RejectsTablesThatDoNotMatchTheMosaic)
{
    std::vector<uint16_t> m(6, 1);
    const std::vector<uint16_t> three(3), two(2), one(1), four(4);
    EXPECT_TRUE(ApplyLineOffsets(m, 3, 2, three, two));
    EXPECT_FALSE(ApplyLineOffsets(m, 3, 2, two, two));   // too few columns
    EXPECT_FALSE(ApplyLineOffsets(m, 3, 2, four, two));  // more columns than the mosaic has
    EXPECT_FALSE(ApplyLineOffsets(m, 3, 2, three, one)); // too few rows
}

class BlockGains : public ::testing::Test {
protected:
    static constexpr const CameraGeometry &kModel1 = kCameraModels[0];
    static constexpr const CameraGeometry &kModel2 = kCameraModels[1];

    static std::vector<uint16_t> Mosaic(const CameraGeometry &g, uint16_t value)
    {
        return std::vector<uint16_t>(size_t{g.width} * g.height, value);
    }
    static uint16_t At(const std::vector<uint16_t> &m, const CameraGeometry &g, uint32_t x, uint32_t y)
    {
        return m[size_t{y} * g.width + x];
    }
};

TEST_F(BlockGains, UnityGainKeepsAndFullScaleGainGives8158)
{
    std::vector<uint8_t> gains(kModel1BlockGainsSize, 128);
    auto m = Mosaic(kModel1, 4095);
    ASSERT_TRUE(ApplyBlockGains(m, kModel1.width, kModel1.height, gains));
    EXPECT_EQ(At(m, kModel1, 0, 0), 4095);
    EXPECT_EQ(At(m, kModel1, 1735, 1159), 4095);

    std::fill(gains.begin(), gains.end(), 255);
    ASSERT_TRUE(ApplyBlockGains(m, kModel1.width, kModel1.height, gains));
    EXPECT_EQ(At(m, kModel1, 7, 3), (255 * 4095 + 64) >> 7);
    EXPECT_EQ(At(m, kModel1, 7, 3), 8158); // not clamped to 12 bits
}

TEST_F(BlockGains, PicksPlaneBySiteAndBlockByFourColumnsAndBlockRows)
{
    // Model 1: 37 block rows of 434 gains per plane; plane A red, B green, C blue.
    std::vector<uint8_t> gains(kModel1BlockGainsSize, 128);
    const size_t plane = kModel1BlockGainsSize / 3;
    ASSERT_EQ(plane, 37u * 434u);
    const size_t block = 434 * 36 + 433; // last block row (rows 1152..1159), last 4 columns
    gains[block] = 0;                    // A
    gains[plane + block] = 64;           // B
    gains[2 * plane + block] = 192;      // C
    auto m = Mosaic(kModel1, 1000);
    ASSERT_TRUE(ApplyBlockGains(m, kModel1.width, kModel1.height, gains));
    EXPECT_EQ(At(m, kModel1, 1733, 1152), 0);    // even row, odd column: A
    EXPECT_EQ(At(m, kModel1, 1732, 1152), 500);  // even row, even column: B
    EXPECT_EQ(At(m, kModel1, 1735, 1159), 500);  // odd row, odd column: B
    EXPECT_EQ(At(m, kModel1, 1734, 1159), 1500); // odd row, even column: C
    EXPECT_EQ(At(m, kModel1, 1731, 1159), 1000); // column 1731 belongs to the block before
    EXPECT_EQ(At(m, kModel1, 1733, 1151), 1000); // row 1151 belongs to block row 35
}

TEST_F(BlockGains, TableSizeSelectsGeometryAndMustFitTheMosaic)
{
    // 48174 bytes select the first model's geometry, so a second-model mosaic is refused.
    std::vector<uint8_t> gains1(kModel1BlockGainsSize, 128);
    auto m2 = Mosaic(kModel2, 1);
    EXPECT_FALSE(ApplyBlockGains(m2, kModel2.width, kModel2.height, gains1));
    // Any other size selects the second model's: 32 block rows of 762 per plane are needed.
    std::vector<uint8_t> gains2(3 * 32 * 762, 128);
    EXPECT_TRUE(ApplyBlockGains(m2, kModel2.width, kModel2.height, gains2));
    gains2.resize(gains2.size() - 3);
    EXPECT_FALSE(ApplyBlockGains(m2, kModel2.width, kModel2.height, gains2));
    auto m1 = Mosaic(kModel1, 1);
    std::vector<uint8_t> wrong(kModel1BlockGainsSize + 3, 128);
    EXPECT_FALSE(ApplyBlockGains(m1, kModel1.width, kModel1.height, wrong));
}

TEST_F(BlockGains, ShiftsNegativeSamplesArithmetically)
{
    // Samples are read as signed 16-bit: 0xFFFF is -1, and (128 x -1 + 64) >> 7 = -1.
    std::vector<uint8_t> gains(kModel1BlockGainsSize, 128);
    auto m = Mosaic(kModel1, 0xFFFF);
    ASSERT_TRUE(ApplyBlockGains(m, kModel1.width, kModel1.height, gains));
    EXPECT_EQ(At(m, kModel1, 0, 0), 0xFFFF);
}

} // namespace

namespace {

// The single-sweep correction against the three passes run one after the other, on random content that
// reaches both clamps, wraps, and every gain.
TEST(CorrectMosaic, EqualsTheThreePassesInTurn)
{
    for (const CameraGeometry &g : kCameraModels) {
        SCOPED_TRACE(g.code);
        std::mt19937 random(g.code);
        CorrectionTables t;
        t.curve.resize(1025);
        for (auto &v : t.curve) {
            v = static_cast<uint16_t>(random());
        }
        t.columnOffsets.resize(g.width);
        t.rowOffsets.resize(g.height);
        // Mostly small offsets, and one in four anywhere in 16 bits so that the sum wraps.
        const auto offset = [&random] {
            return static_cast<uint16_t>(random() % 4 == 0 ? random() : random() % 600 - 300);
        };
        std::generate(t.columnOffsets.begin(), t.columnOffsets.end(), offset);
        std::generate(t.rowOffsets.begin(), t.rowOffsets.end(), offset);
        const size_t plane = (g.height + g.gainBlockRows - 1) / g.gainBlockRows * size_t{g.gainsPerRow};
        std::vector<uint8_t> gains(3 * plane);
        for (auto &v : gains) {
            v = static_cast<uint8_t>(random());
        }
        t.blockGains = gains;
        std::vector<uint16_t> mosaic(size_t{g.width} * g.height);
        for (auto &v : mosaic) {
            v = static_cast<uint16_t>(random() % 1025);
        }
        std::vector<uint16_t> reference = mosaic;
        ASSERT_TRUE(ApplyResponseCurve(reference, t.curve));
        ASSERT_TRUE(ApplyLineOffsets(reference, g.width, g.height, t.columnOffsets, t.rowOffsets));
        ASSERT_TRUE(ApplyBlockGains(reference, g.width, g.height, gains));
        std::vector<uint16_t> fused = mosaic;
        ASSERT_TRUE(CorrectMosaic(fused, g.width, g.height, t));
        EXPECT_TRUE(fused == reference);

        // Band by band, as the decoder hands rows over, in bands that straddle the gain block rows.
        MosaicCorrector corrector;
        ASSERT_TRUE(corrector.Prepare(g.width, g.height, t));
        std::vector<uint16_t> banded = mosaic;
        for (uint32_t row = 0; row < g.height; row += 7) {
            const uint32_t rows = std::min<uint32_t>(7, g.height - row);
            corrector.CorrectRows(banded.data() + size_t{row} * g.width, row, rows);
        }
        EXPECT_TRUE(corrector.SamplesInRange());
        EXPECT_TRUE(banded == reference);

        mosaic[mosaic.size() - 1] = 1025;
        EXPECT_FALSE(CorrectMosaic(mosaic, g.width, g.height, t)) << "a sample above 1024 fails";
        t.curve.resize(1024);
        EXPECT_FALSE(CorrectMosaic(fused, g.width, g.height, t)) << "a curve short of 1025 entries fails";
    }
}

} // namespace
