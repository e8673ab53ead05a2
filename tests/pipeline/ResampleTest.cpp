// Bilinear resampling and the letterboxed thumbnail canvas.
#include "pipeline/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Fills a w by h picture with one RGB colour, three interleaved bytes per pixel; size_t{w} makes w
// * h * 3 a size_t product.
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> p(size_t{w} * h * 3);
    for (size_t i = 0; i < p.size(); i += 3) {
        p[i] = r;
        p[i + 1] = g;
        p[i + 2] = b;
    }
    return p;
}

// Bilinear weights sum to one, so a single colour must come through unchanged; dst starts at 1 so
// any unwritten byte shows, and green is 255 - v so the three channels differ for each v.
TEST(Resample, UniformPictureStaysUniform)
{
    for (uint8_t v : {uint8_t{0}, uint8_t{77}, uint8_t{255}}) {
        const auto src = Picture(156, 104, v, uint8_t(255 - v), v);
        std::vector<uint8_t> dst(160 * 106 * 3, 1);
        ResampleBilinearRgb8(dst, 160, 106, src, 156, 104);
        EXPECT_EQ(dst, Picture(160, 106, v, uint8_t(255 - v), v)) << int(v);
    }
}

TEST(Resample, FirstRowInterpolatesOnlyAcrossAndFirstColumnOnlyDown)
{
    // Only two source bytes are nonzero, so each output byte shows which neighbour weighted into
    // it.
    auto src = Picture(156, 104, 0, 0, 0);
    src[3] = 200;           // pixel (row 0, column 1), red
    src[156 * 3 + 1] = 100; // pixel (row 1, column 0), green
    std::vector<uint8_t> dst(160 * 106 * 3);
    ResampleBilinearRgb8(dst, 160, 106, src, 156, 104);
    EXPECT_EQ(dst[0], 0); // the first destination pixel is the first source pixel
    EXPECT_EQ(dst[1], 0);
    // Scale 156/160 = 0.975 in single precision (0.97500002...): column 1 sits at x = 0.975 of row 0.
    EXPECT_EQ(dst[3], 195);          // trunc(200 x 0.975...)
    EXPECT_EQ(dst[3 + 1], 0);        // fy = 0: row 1 does not reach row 0
    EXPECT_EQ(dst[160 * 3 + 1], 97); // row 1, column 0: trunc(100 x 0.975...), fx = 0
    EXPECT_EQ(dst[160 * 3], 0);      // fx = 0: column 1 does not reach column 0
}

TEST(Resample, StaysWithinTheNeighboursAndNeverWraps)
{
    // Bytes of 0 and 255 side by side, seeded for repeatability, make any overshoot or wrong
    // neighbour leave the range checked below.
    std::mt19937 random(7);
    std::vector<uint8_t> src(156 * 104 * 3);
    for (auto &b : src) {
        b = (random() & 1) ? 255 : 0; // 255 next to 0 everywhere
    }
    std::vector<uint8_t> dst(160 * 106 * 3);
    ResampleBilinearRgb8(dst, 160, 106, src, 156, 104);
    const float s = 156.0f / 160.0f;
    float y = 0;
    // The source position is rebuilt by adding s once per row and once per column; its truncation
    // picks the top-left neighbour.
    for (uint32_t row = 0; row < 106; ++row, y = static_cast<float>(y + s)) {
        double x = 0;
        for (uint32_t col = 0; col < 160; ++col, x += s) {
            // Row 1, column 1: y = x = 0.975 truncate to 0, so i = 0 and the neighbours are pixels
            // 0, 1, 156 and 157; indices past the last pixel are clamped to it.
            const size_t i = static_cast<size_t>(y) * 156 + static_cast<size_t>(x);
            for (int c = 0; c < 3; ++c) {
                const size_t last = 156 * 104 - 1;
                const uint8_t n[4] = {src[3 * std::min(i, last) + c], src[3 * std::min(i + 1, last) + c],
                                      src[3 * std::min(i + 156, last) + c],
                                      src[3 * std::min(i + 157, last) + c]};
                const uint8_t v = dst[(size_t{row} * 160 + col) * 3 + c];
                // A weighted mean of four values lies between their minimum and maximum.
                ASSERT_GE(v, *std::min_element(n, n + 4)) << row << "," << col;
                ASSERT_LE(v, *std::max_element(n, n + 4)) << row << "," << col;
            }
        }
    }
}

TEST(Resample, NeighboursBeyondTheLastPixelReadAsTheLastPixel)
{
    // A 3 x 1 source enlarged to 2 x 2 at scale 1.5: row 1 lies wholly below the source.
    const std::vector<uint8_t> src{10, 10, 10, 20, 20, 20, 30, 30, 30};
    std::vector<uint8_t> dst(2 * 2 * 3, 0);
    ResampleBilinearRgb8(dst, 2, 2, src, 3, 1);
    EXPECT_EQ(dst[3], 25); // row 0, x = 1.5 between 20 and 30
    // Bytes 6 to 11 are row 1, which lies wholly past the source's only row, so every byte there
    // is the last pixel's 30.
    for (size_t i = 6; i < dst.size(); ++i) {
        EXPECT_EQ(dst[i], 30) << i;
    }
}

TEST(ThumbnailCanvas, HasBlackBandsAroundTheEnlargedPicture)
{
    const auto picture = Picture(156, 104, 200, 100, 50);
    // The canvas starts at 9 so that bytes left unwritten fail both the band and the picture
    // checks.
    std::vector<uint8_t> canvas(kThumbnailBytes, 9);
    ASSERT_TRUE(BuildThumbnailCanvas(picture, canvas));
    // Width 156 grows to 160 and 104 rows to 106 (104 x 160 / 156 = 106.67, truncated), leaving
    // (120 - 106) / 2 = 7 black rows above and rows 113 to 119 below.
    for (uint32_t row = 0; row < 120; ++row) {
        const bool band = row < 7 || row >= 113;
        for (uint32_t col = 0; col < 160; ++col) {
            const uint8_t *px = &canvas[(size_t{row} * 160 + col) * 3];
            if (band) {
                ASSERT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0) << row;
            } else {
                ASSERT_TRUE(px[0] == 200 && px[1] == 100 && px[2] == 50) << row;
            }
        }
    }
}

TEST(ThumbnailCanvas, RejectsPictureShorterThan156By104)
{
    // One byte below kPictureBytes must be refused before anything is read.
    const std::vector<uint8_t> shortPicture(kPictureBytes - 1, 0);
    std::vector<uint8_t> canvas(kThumbnailBytes);
    EXPECT_FALSE(BuildThumbnailCanvas(shortPicture, canvas));
}

} // namespace
