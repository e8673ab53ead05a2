// The row correction kernels (plain, SSE2, AVX2, whichever this processor runs) against the three
// correction passes run one after the other on the same row: every row width from one photosite up to
// 80 and widths around the vector kernels' chunks,
// curves over the whole 16-bit range, offsets that wrap and clamp at both ends, every gain, and raw
// samples above 1024 reported wherever they fall.
#include "pipeline/CorrectionKernels.h"
#include "pipeline/RawCorrection.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    std::vector<uint16_t> raw, columns, gains;
    std::vector<uint16_t> curve;
    uint16_t rowOffset = 0;
};

Row RandomRow(uint32_t width, std::mt19937 &random, bool withOverflow)
{
    Row r;
    r.curve.resize(1025);
    for (uint16_t &c : r.curve)
        c = static_cast<uint16_t>(random() % 3 == 0 ? random() : random() % 4096);
    for (uint32_t x = 0; x < width; ++x) {
        // Raw samples up to 1024, and now and then beyond (only where the case asks for it).
        const uint32_t limit = withOverflow && random() % 8 == 0 ? 65536 : 1025;
        r.raw.push_back(static_cast<uint16_t>(random() % limit));
        r.columns.push_back(static_cast<uint16_t>(random() % 2 ? random() : random() % 64 - 32));
        r.gains.push_back(static_cast<uint16_t>(random() % 256));
    }
    r.rowOffset = static_cast<uint16_t>(random() % 2 ? random() : random() % 200 - 100);
    return r;
}

// The three passes of the plain reference, one row of width photosites.
std::vector<uint16_t> ThreePasses(const Row &r, bool &inRange)
{
    std::vector<uint16_t> row = r.raw;
    inRange = ApplyResponseCurve(row, r.curve);
    if (!inRange) // the kernels look up min(raw, 1024); so does the reference here
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = r.curve[std::min<uint16_t>(r.raw[x], 1024)];
    const std::vector<uint16_t> rowOffsets{r.rowOffset};
    EXPECT_TRUE(ApplyLineOffsets(row, static_cast<uint32_t>(row.size()), 1, r.columns, rowOffsets));
    for (size_t x = 0; x < row.size(); ++x)
        row[x] = static_cast<uint16_t>((r.gains[x] * static_cast<int16_t>(row[x]) + 64) >> 7);
    return row;
}

} // namespace

TEST(CorrectionKernels, EveryKernelCorrectsARowAsTheThreePassesDo)
{
    std::mt19937 random(2408);
    ASSERT_STREQ("plain", CorrectionKernels().front().name);
    for (const NamedCorrectionKernel &k : CorrectionKernels()) {
        // Every short width, and around the vector kernels' chunks of 256 up to a model-2 row.
        std::vector<uint32_t> widths;
        for (uint32_t width = 1; width <= 80; ++width)
            widths.push_back(width);
        widths.insert(widths.end(), {255, 256, 257, 271, 512, 529, 3048});
        for (const uint32_t width : widths) {
            for (const bool overflow : {false, true}) {
                Row r = RandomRow(width, random, overflow && width <= 80);
                if (overflow && width > 80) // one sample above 1024, in the row's last chunk
                    r.raw[width - 1 - random() % 40] = static_cast<uint16_t>(1025 + random() % 64511);
                bool inRange = false;
                const std::vector<uint16_t> expected = ThreePasses(r, inRange);
                std::vector<uint16_t> row = r.raw;
                row.push_back(0xABCD); // the guard behind the row stays
                const CorrectionRowTables tables{r.curve.data(), r.columns.data(), r.rowOffset,
                                                 r.gains.data()};
                const bool ok = k.kernel(row.data(), width, tables);
                SCOPED_TRACE(std::string(k.name) + " width " + std::to_string(width));
                ASSERT_EQ(inRange, ok);
                ASSERT_EQ(0xABCD, row.back());
                row.pop_back();
                ASSERT_EQ(expected, row);
            }
        }
    }
}

TEST(CorrectionKernels, ClampEdgesAndFullGainMatchTheReferenceInEveryLane)
{
    // Sums just below 0, at 0, at 4095 and above, with gains 0, 128 and 255, in each lane of a vector.
    std::vector<uint16_t> curve(1025);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint16_t>(i * 4);
    for (const NamedCorrectionKernel &k : CorrectionKernels()) {
        for (const int target : {-1, 0, 1, 4094, 4095, 4096, 32767, -32768}) {
            for (const uint16_t gain : {0, 128, 255}) {
                std::vector<uint16_t> row(33, 1000), columns(33, 0), gains(33, gain);
                for (size_t x = 0; x < row.size(); ++x)
                    columns[x] = static_cast<uint16_t>(target - 4000 + static_cast<int>(x % 3));
                const CorrectionRowTables tables{curve.data(), columns.data(), 0, gains.data()};
                ASSERT_TRUE(k.kernel(row.data(), 33, tables));
                for (size_t x = 0; x < row.size(); ++x) {
                    const auto sum = static_cast<int16_t>(target + static_cast<int>(x % 3));
                    const int clamped = std::clamp<int>(sum, 0, 4095);
                    ASSERT_EQ((gain * clamped + 64) >> 7, row[x]) << k.name << " lane " << x;
                }
            }
        }
    }
}
