// The row-pair binning kernels (plain, SSE2 where the build has it) against sums worked out here site by
// site: bins of every size from empty to wider than a vector window, at every place in the row up to its
// last cell, samples over the whole 16-bit range, and rows held in buffers of exactly their size so that
// a window read past the row's end shows (under the address sanitizer) as well as in the values.
#include "pipeline/BinningKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The running sums after the pair: red, green and blue of each bin, (sum x scale) >> 9 in 64 bits with
// the sum taken site by site, added to what the sums held.
std::vector<int32_t> ExpectedSums(const std::vector<uint16_t> &top, const std::vector<uint16_t> &bottom,
                                  const BinLayout &cells, const std::vector<int32_t> &before)
{
    std::vector<int32_t> rgb;
    for (size_t b = 0; b < cells.first.size(); ++b) {
        int64_t sums[3] = {0, 0, 0};
        for (uint32_t c = cells.first[b]; c < cells.first[b] + cells.members[b]; ++c) {
            sums[0] += top.at(2 * c + 1);
            sums[1] += top.at(2 * c);
            sums[2] += bottom.at(2 * c);
        }
        for (const int64_t s : sums)
            rgb.push_back(before[rgb.size()] + static_cast<int32_t>(s * cells.scale[b] / 512));
    }
    return rgb;
}

// Consecutive bins of random sizes 0..10 (now and then a gap between them) until the row's cells run
// out; the bins that find no cells left stay empty at the row's end, as the layout leaves them.
BinLayout RandomLayout(uint32_t rowCells, std::mt19937 &random)
{
    BinLayout cells;
    uint32_t next = 0;
    while (cells.first.size() < 40) {
        const uint32_t gap = random() % 5 == 0 ? random() % 3 : 0;
        const uint32_t start = std::min(next + gap, rowCells);
        const uint32_t members = std::min<uint32_t>(random() % 11, rowCells - start);
        cells.first.push_back(start);
        cells.members.push_back(members);
        cells.scale.push_back(random() % 4 == 0 ? 512 : random() % 256);
        next = start + members;
    }
    return cells;
}

} // namespace

TEST(BinningKernels, EveryKernelAddsEachBinsScaledSitesAsTheSiteBySiteSumDoes)
{
    std::mt19937 random(5003);
    ASSERT_STREQ("plain", BinRowKernels().front().name);
    for (const NamedBinRowKernel &k : BinRowKernels()) {
        for (uint32_t rowCells = 1; rowCells <= 70; ++rowCells) {
            for (const bool oddWidth : {false, true}) {
                // Rows of exactly their samples: an odd mosaic width leaves one sample no cell takes.
                std::vector<uint16_t> top(2 * rowCells + (oddWidth ? 1 : 0)), bottom(top.size());
                for (size_t i = 0; i < top.size(); ++i) {
                    top[i] = static_cast<uint16_t>(random() % 3 == 0 ? 65535 - random() % 4 : random());
                    bottom[i] = static_cast<uint16_t>(random());
                }
                const BinLayout cells = RandomLayout(rowCells, random);
                std::vector<int32_t> rgb(3 * cells.first.size() + 1, -7);
                for (int32_t &sum : rgb)
                    sum = static_cast<int32_t>(random() % 1000000);
                rgb.back() = -7;
                const std::vector<int32_t> before = rgb;
                k.kernel(top.data(), bottom.data(), rowCells, cells, rgb.data());
                SCOPED_TRACE(std::string(k.name) + " row of " + std::to_string(rowCells) + " cells");
                ASSERT_EQ(-7, rgb.back()) << "wrote past the last bin";
                rgb.pop_back();
                ASSERT_EQ(ExpectedSums(top, bottom, cells, before), rgb);
            }
        }
    }
}

TEST(BinningKernels, TheBinningUsesTheFastestKernelOfThisBuild)
{
    EXPECT_EQ(BinRowKernels().back().kernel, ChooseBinRowKernel());
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(2u, BinRowKernels().size()) << "SSE2 is part of every x86-64 processor";
#endif
}
