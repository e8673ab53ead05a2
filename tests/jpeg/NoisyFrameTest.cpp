// Noisy sensor data through the lossless writer and reader: long codes, large and 16-bit differences,
// words full of 0xFF stuffing, in the layouts the camera and the converter use. The reference decoder
// (bit by bit, as T.81 describes it) and the codec's reader must both give back every sample.
#include "LosslessReference.h"
#include "SampleRaw.h"
#include "WriterSupport.h"

#include "jpeg/jpg.h"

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

} // namespace
