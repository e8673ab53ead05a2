// Noisy sensor data through the lossless writer and reader: long codes, large and 16-bit differences,
// words full of 0xFF stuffing, in the layouts the camera and the converter use. The reference decoder
// (bit by bit, as T.81 describes it) and the codec's reader must both give back every sample. The
// generator's noise and curve options, which these frames rest on, are checked against their formulas.
#include "LosslessReference.h"
#include "SampleRaw.h"
#include "WriterSupport.h"

#include "jpeg/jpg.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The first `lines` lines of a high-ISO model-2 mosaic through a response curve that stretches the
// 1025 raw codes over 0..4000, as the raw image's samples come out of the correction; scaled by `scale`
// for higher precisions.
std::vector<uint8_t> NoisyLines(uint32_t lines, uint32_t scale, uint32_t &width)
{
    static const SampleContent content = [] {
        SampleRawOptions options;
        options.model = 2;
        options.noise.sensor = true;
        options.shot.exposureIndex = {3200, 1};
        options.curve.gamma = 1.0;
        options.curve.top = 4000;
        return MakeSampleContent(options);
    }();
    width = content.width;
    std::vector<uint8_t> bytes(size_t{width} * lines * 2);
    for (size_t i = 0; i < size_t{width} * lines; ++i) {
        const auto sample = static_cast<uint16_t>(content.curve[content.mosaic[i]] * scale);
        std::memcpy(&bytes[2 * i], &sample, 2);
    }
    return bytes;
}

struct Layout {
    const char *name;
    int components;
    int precision;
    uint32_t scale;
};

TEST(JpegNoisyFrame, WriterAndReaderKeepEverySampleOfNoisySensorData)
{
    const Layout layouts[] = {
        {"camera layout, 2 components, P 12", 2, 12, 1},
        {"1 component (neighbours of other colours), P 12", 1, 12, 1},
        {"1 component, P 16, differences beyond 16 bits wrap", 1, 16, 16},
    };
    const uint32_t lines = 48;
    for (const Layout &l : layouts) {
        uint32_t mosaicWidth = 0;
        std::vector<uint8_t> samples = NoisyLines(lines, l.scale, mosaicWidth);
        const int width = static_cast<int>(mosaicWidth) / l.components;
        const std::vector<uint8_t> stream = EncodeLossless(samples, width, lines, l.components, l.precision);
        ASSERT_FALSE(stream.empty()) << l.name;

        ReferenceLosslessImage image;
        ASSERT_EQ("", DecodeLosslessReference(stream.data(), stream.size(), image)) << l.name;
        ASSERT_EQ(image.samples.size() * 2, samples.size()) << l.name;
        EXPECT_EQ(0, std::memcmp(image.samples.data(), samples.data(), samples.size())) << l.name;

        JpgHandle reader = nullptr;
        ASSERT_EQ(JPG_OK,
                  jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &reader));
        std::vector<uint8_t> decoded(samples.size());
        JpgRect rect = MakeRect(decoded, width, lines, l.components, l.precision);
        EXPECT_EQ(JPG_OK, jpgReadSpatialToRect(reader, &rect, lines)) << l.name;
        EXPECT_EQ(JPG_OK, jpgReadEpilog(reader));
        EXPECT_EQ(samples, decoded) << l.name;
    }
}

// Standard deviation of the difference between two seeds' mosaics of a flat grey scene, over the middle
// of model 1 (vignetting gains near 1): the noise of one photosite, times the square root of two. Needs a
// linear curve of top 1024, so that raw codes are linear units.
double SeedDifferenceDeviation(SampleRawOptions options)
{
    options.model = 1;
    options.scene.assign(size_t{kSampleSceneWidth} * kSampleSceneHeight * 3, 128);
    options.seed = 1;
    const SampleContent a = MakeSampleContent(options);
    options.seed = 2;
    const SampleContent b = MakeSampleContent(options);
    double sum = 0, squares = 0, n = 0;
    for (uint32_t y = a.height / 4; y < a.height * 3 / 4; ++y)
        for (uint32_t x = a.width / 4; x < a.width * 3 / 4; ++x) {
            const size_t i = size_t{y} * a.width + x;
            // The seeds' fixed patterns differ too: each removed with its own line offsets, as the
            // converter removes them (16-bit two's-complement words).
            const auto corrected = [&](const SampleContent &c) {
                return double(c.curve[c.mosaic[i]]) + static_cast<int16_t>(c.columnOffsets[x]) +
                       static_cast<int16_t>(c.rowOffsets[y]);
            };
            const double d = corrected(a) - corrected(b);
            sum += d;
            squares += d * d;
            ++n;
        }
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

TEST(SampleGenerator, CurveOptionsFollowTheirFormulaAndTheDefaultStaysTheSquareLaw)
{
    SampleRawOptions options;
    const SampleContent square = MakeSampleContent(options);
    options.curve = {1.0, 1024};
    const SampleContent identity = MakeSampleContent(options);
    options.curve = {1.0, 4000};
    const SampleContent stretched = MakeSampleContent(options);
    for (uint32_t i = 0; i <= 1024; ++i) {
        EXPECT_EQ(square.curve[i], std::min(4095u, (i * i + 128) / 256)) << i;
        EXPECT_EQ(identity.curve[i], i);
        EXPECT_EQ(stretched.curve[i], static_cast<uint16_t>(std::lround(i * 4000.0 / 1024))) << i;
    }
}

TEST(SampleGenerator, SensorNoiseGrowsWithTheIsoAsShotAndReadNoiseDo)
{
    // Identity curve, so that raw codes are linear units; the grey patch gives about 600 units of light.
    SampleRawOptions options;
    options.curve = {1.0, 1024};
    options.noise.sensor = true;
    options.noise.readNoise = 2.0;
    const auto deviationAt = [&](int32_t iso) {
        options.shot.exposureIndex = {iso, 1};
        return SeedDifferenceDeviation(options) / std::sqrt(2.0);
    };
    const double iso100 = deviationAt(100), iso400 = deviationAt(400);
    // At ISO 100 the variance is the light (about 100 to 190 units at the sites of the grey patch, red to
    // green) plus the read noise squared.
    EXPECT_GT(iso100, std::sqrt(100.0 + 4.0));
    EXPECT_LT(iso100, std::sqrt(190.0 + 4.0));
    // Four times the gain: the shot noise's variance grows fourfold, the read noise's sixteenfold, so the
    // deviation a little more than doubles.
    EXPECT_GT(iso400 / iso100, 2.0);
    EXPECT_LT(iso400 / iso100, 2.3);
}

} // namespace
