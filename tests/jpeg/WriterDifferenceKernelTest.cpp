// The lossless writer's difference kernels (plain, SSE2, AVX2, whichever this processor runs) against
// the table index worked out here sample by sample: every line width from one sample up, the longest
// line a frame can have, every component count, every category of difference, and the flag that lets a
// run skip the range check.
#include "jpeg/jpgKernelsLossless.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Expected {
    std::vector<uint16_t> index;
    bool beyond = false;
};

Expected expectedIndices(const std::vector<uint16_t> &samples, uint32_t first, uint32_t end, uint32_t nf)
{
    Expected e;
    for (uint32_t i = first; i < end; ++i) {
        const int32_t d = static_cast<int32_t>(samples[i]) - static_cast<int32_t>(samples[i - nf]);
        // T.81 H.1.2.1: the difference modulo 2^16, then its place in a table of -2047..+2047.
        const int32_t reduced = ((d + 32767) & 0xFFFF) - 32767;
        e.index.push_back(static_cast<uint16_t>(reduced + 2047));
        e.beyond = e.beyond || reduced < -2047 || reduced > 2047;
    }
    return e;
}

// Samples whose differences reach every category 0..16: mostly small steps, sometimes any 16-bit value.
std::vector<uint16_t> randomLine(size_t count, std::mt19937 &random, bool small)
{
    std::vector<uint16_t> line(count);
    uint32_t value = random() & 0xFFFF;
    for (uint16_t &s : line) {
        const uint32_t r = random();
        if (!small && r % 16 == 0)
            value = r >> 16;
        else
            value = (value + (r >> 8) % 41 - 20) & (small ? 0x0FFF : 0xFFFF);
        s = static_cast<uint16_t>(value);
    }
    return line;
}

void checkKernel(const JpgNamedDifferenceKernel &k, const std::vector<uint16_t> &samples, uint32_t first,
                 uint32_t end, uint32_t nf, size_t byteOffset)
{
    // The writer's lines need not be aligned: copy them to an odd address too.
    std::vector<uint8_t> bytes(samples.size() * 2 + byteOffset);
    std::memcpy(bytes.data() + byteOffset, samples.data(), samples.size() * 2);
    const Expected e = expectedIndices(samples, first, end, nf);
    std::vector<uint16_t> index(end - first + 1, 0xABCD);
    const bool beyond = k.kernel(bytes.data() + byteOffset, first, end, nf, index.data());
    SCOPED_TRACE(std::string(k.name) + " first " + std::to_string(first) + " end " + std::to_string(end) +
                 " nf " + std::to_string(nf));
    ASSERT_EQ(e.beyond, beyond);
    ASSERT_EQ(e.index, std::vector<uint16_t>(index.begin(), index.end() - 1));
    ASSERT_EQ(0xABCD, index.back()) << "wrote past the run";
}

} // namespace

TEST(JpegWriterDifferenceKernels, EveryKernelGivesTheTableIndexOfEachDifferenceForEveryWidth)
{
    std::mt19937 random(31);
    ASSERT_FALSE(jpgDifferenceKernels().empty());
    EXPECT_STREQ("plain", jpgDifferenceKernels().front().name);
    for (const JpgNamedDifferenceKernel &k : jpgDifferenceKernels()) {
        for (uint32_t nf = 1; nf <= 4; ++nf) {
            for (uint32_t width = 1; width <= 70; ++width) {
                const uint32_t count = width * nf;
                for (const bool small : {true, false}) {
                    const std::vector<uint16_t> line = randomLine(count, random, small);
                    checkKernel(k, line, nf, count, nf, width % 2); // a whole line: one pixel, odd widths
                    for (uint32_t first = nf; first < count; first += 7) // runs starting anywhere
                        checkKernel(k, line, first, count, nf, 1);
                }
            }
        }
    }
}

TEST(JpegWriterDifferenceKernels, LongestLineAndEveryBoundaryOfTheTableAreFlaggedAlike)
{
    std::mt19937 random(7);
    // 65535 pixels of four components: the longest line a lossless frame can describe.
    const std::vector<uint16_t> longest = randomLine(65535u * 4, random, false);
    // Differences at the table's edges and beyond: +-2047 are in it, +-2048 and the extremes are not.
    std::vector<uint16_t> edges;
    for (const int32_t d : {0, 1, -1, 2047, -2047, 2048, -2048, 32767, -32767, 32768, 65535, 4094, -4095}) {
        for (int lane = 0; lane < 17; ++lane) { // each in every position of a vector
            std::vector<uint16_t> line(40, 30000);
            line[static_cast<size_t>(lane) + 1] = static_cast<uint16_t>(30000 + d);
            edges.insert(edges.end(), line.begin(), line.end());
        }
    }
    for (const JpgNamedDifferenceKernel &k : jpgDifferenceKernels()) {
        checkKernel(k, longest, 4, static_cast<uint32_t>(longest.size()), 4, 0);
        for (size_t start = 0; start < edges.size(); start += 40)
            checkKernel(k, std::vector<uint16_t>(edges.begin() + start, edges.begin() + start + 40), 1, 40, 1,
                        0);
    }
}

TEST(JpegWriterDifferenceKernels, TheWriterUsesTheFastestKernelThisProcessorRuns)
{
    EXPECT_EQ(jpgDifferenceKernels().back().kernel, jpgChooseDifferenceKernel());
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_GE(jpgDifferenceKernels().size(), 2u) << "SSE2 is part of every x86-64 processor";
#endif
}
