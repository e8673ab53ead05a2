// Generated raw files of both models through QRFConvert: file order and offsets of the QRF layout, the
// two baseline pictures decoded by libjpeg-turbo, the raw image decoded by the library's reader against the
// corrected mosaic worked out here, and the RGB image against the binning of that mosaic.
#include "Conversion.h"
#include "Decoders.h"
#include "pipeline/Binning.h"
#include "pipeline/Resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

class EndToEnd : public ::testing::TestWithParam<int> {
protected:
    // The parameter is the model number, 1 or 2. The input comes from the shared cache when the
    // fixture is constructed.
    const GeneratedInput &input = DefaultInput(GetParam());

    // The conversion of the default input, once per model.
    const std::vector<uint8_t> &Qrf()
    {
        // Conversions are cached per model across all tests of the suite. A failed conversion
        // caches an empty vector, because Convert copies output only on code 0, and later tests
        // then stop at their size checks.
        static std::map<int, std::vector<uint8_t>> results;
        auto found = results.find(GetParam());
        if (found == results.end()) {
            ConversionResult r = Convert(input.file);
            EXPECT_EQ(r.code, 0);
            found = results.emplace(GetParam(), std::move(r.qrf)).first;
        }
        return found->second;
    }
};

TEST_P(EndToEnd, BigAndLittleEndianInputsGiveByteIdenticalFiles)
{
    SampleRawOptions options = input.options;
    options.bigEndian = true;
    std::vector<uint8_t> mm;
    std::string error;
    ASSERT_TRUE(WriteSampleRaw(options, input.content, mm, error)) << error;
    // This confirms the file really is big-endian, so the comparison below cannot pass on two
    // identical little-endian inputs.
    ASSERT_EQ(std::string(mm.begin(), mm.begin() + 2), "MM");
    const ConversionResult r = Convert(mm);
    ASSERT_EQ(r.code, 0);
    ASSERT_FALSE(Qrf().empty());
    // Whole-file equality: nothing in the QRF may depend on the input's byte order.
    EXPECT_TRUE(r.qrf == Qrf());
}

TEST_P(EndToEnd, KeepsTheFileOrderAndOffsetsOfTheLayout)
{
    const std::vector<uint8_t> &f = Qrf();
    ASSERT_GE(f.size(), 16u);
    // The header is "II", 42 and IFD0 at 16, followed by 'Z','Q',2,0. Bytes 12..15 hold IFD3's
    // offset, which is checked below.
    const uint8_t header[12] = {'I', 'I', 42, 0, 16, 0, 0, 0, 'Z', 'Q', 2, 0};
    EXPECT_EQ(std::memcmp(f.data(), header, 12), 0);
    const std::vector<WalkIfd> chain = ReadChain(f);
    ASSERT_EQ(chain.size(), 4u) << "following the next offsets visits exactly four IFDs";
    EXPECT_EQ(Le32(f, 12), chain[3].offset);
    EXPECT_EQ(chain[3].next, 0u);

    // ImageBytes returns an empty span for a missing or overrunning image, so a zero size flags
    // any such image.
    const uint32_t s0 = ImageBytes(f, 0).size(), s1 = ImageBytes(f, 1).size();
    const uint32_t s2 = ImageBytes(f, 2).size(), s3 = ImageBytes(f, 3).size();
    ASSERT_TRUE(s0 && s1 && s2 && s3);
    const uint32_t b = SingleValue(*chain[1].Find(513));
    EXPECT_EQ(b, chain[3].End()) << "image data starts right after IFD3's value area";
    EXPECT_EQ(b % 2, 0u);
    // The data order is image 1, 0, 2, 3, each starting where the previous one ends. The raw image
    // ends exactly at the end of the file.
    EXPECT_EQ(SingleValue(*chain[0].Find(273)), b + s1);
    EXPECT_EQ(SingleValue(*chain[2].Find(273)), b + s1 + s0);
    EXPECT_EQ(SingleValue(*chain[3].Find(273)), b + s1 + s0 + s2);
    EXPECT_EQ(SingleValue(*chain[3].Find(273)) + SingleValue(*chain[3].Find(279)), f.size());
    // The RGB image has this same byte count for both models.
    EXPECT_EQ(s2, 254016u);

    // The maker note's count covers its whole IFD with the value area (present once the metadata
    // templates create it).
    if (const WalkEntry *exifPointer = chain[0].Find(34665)) {
        const auto exif = ReadIfd(f, exifPointer->field);
        ASSERT_TRUE(exif);
        if (const WalkEntry *makerNote = exif->Find(37500)) {
            const auto note = ReadIfd(f, makerNote->field);
            ASSERT_TRUE(note);
            EXPECT_EQ(makerNote->field + makerNote->count, note->End());
        }
    }
}

TEST_P(EndToEnd, PreviewDecodesToTheInputPicture)
{
    KLV_REQUIRE_LIBJPEG();
    DecodedPicture preview;
    ASSERT_TRUE(DecodeBaseline(ImageBytes(Qrf(), 0), preview));
    // The preview is 156×104 with three components.
    EXPECT_EQ(preview.width, 156);
    EXPECT_EQ(preview.height, 104);
    EXPECT_EQ(preview.components, 3);
    // Quality 90 with 4:2:0 chroma: close to the picture, and far from it if red and blue were swapped.
    EXPECT_GT(Psnr(preview.rgb, input.content.picture), 30.0);
}

TEST_P(EndToEnd, ThumbnailDecodesToTheLetterboxedPictureBetweenBlackBands)
{
    KLV_REQUIRE_LIBJPEG();
    DecodedPicture thumb;
    ASSERT_TRUE(DecodeBaseline(ImageBytes(Qrf(), 1), thumb));
    ASSERT_EQ(thumb.width, 160);
    ASSERT_EQ(thumb.height, 120);
    const size_t rowBytes = 160 * 3;
    const std::span<const uint8_t> all(thumb.rgb);
    double bandSum = 0;
    // Rows 0..6 and 113..119 are the two 7-row bands: 7 + 106 + 7 = 120 rows. The average byte
    // over them must stay below 4.
    for (size_t row : {0, 1, 2, 3, 4, 5, 6, 113, 114, 115, 116, 117, 118, 119}) {
        for (uint8_t v : all.subspan(row * rowBytes, rowBytes)) {
            bandSum += v;
        }
    }
    EXPECT_LT(bandSum / (14 * rowBytes), 4.0) << "the bands decode as black up to coding error";
    std::vector<uint8_t> canvas(kThumbnailBytes);
    ASSERT_TRUE(BuildThumbnailCanvas(input.content.picture, canvas));
    // Only picture rows 7..112 (106 rows) are compared with the canvas that BuildThumbnailCanvas
    // makes.
    const size_t start = 7 * rowBytes, length = 106 * rowBytes;
    EXPECT_GT(Psnr(all.subspan(start, length), std::span(canvas).subspan(start, length)), 28.0);
}

TEST_P(EndToEnd, RawImageDecodesToTheCorrectedMosaicWithTheInputFrame)
{
    DecodedLossless raw;
    ASSERT_TRUE(DecodeLossless(ImageBytes(Qrf(), 3), raw));
    // A two-component frame stores each line as width/2 sample pairs. Model 1's width of 1736
    // gives X = 868, and the samples keep the mosaic's row-major order.
    EXPECT_EQ(raw.x, static_cast<int32_t>(input.content.width / 2));
    EXPECT_EQ(raw.y, static_cast<int32_t>(input.content.height));
    // 12-bit precision matches the clamp to 0..4095 in the correction.
    EXPECT_EQ(raw.p, 12);
    EXPECT_EQ(raw.nf, 2);
    EXPECT_TRUE(raw.samples == ExpectedCorrectedMosaic(input.content));
}

TEST_P(EndToEnd, RgbImageIsTheBinningOfTheCorrectedMosaic)
{
    const std::vector<uint16_t> mosaic = ExpectedCorrectedMosaic(input.content);
    std::vector<uint16_t> rgb(kRgbImageBytes / 2);
    // The binning is recomputed from the expected mosaic rather than the decoded one, so this test
    // does not depend on the lossless decoder.
    ASSERT_TRUE(BinMosaicToRgb(mosaic, rgb, *FindBinningParameters(GetParam())));
    const std::span<const uint8_t> stored = ImageBytes(Qrf(), 2);
    ASSERT_EQ(stored.size(), kRgbImageBytes);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // Each stored value is 16-bit little-endian, read with Le16.
        ASSERT_EQ(Le16(stored, 2 * i), rgb[i]) << "value " << i; // little-endian whatever the host
    }
}

INSTANTIATE_TEST_SUITE_P(BothModels, EndToEnd, ::testing::Values(1, 2),
                         [](const auto &info) { return "Model" + std::to_string(info.param); });

TEST(EndToEndOneComponent, RawImageKeepsTheOneComponentFrame)
{
    SampleRawOptions options;
    // Only components changes from the default options. The content is model 1's cached sample, so
    // a full-width frame of 1736 samples is expected.
    options.components = 1;
    const SampleContent &content = DefaultInput(1).content;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(WriteSampleRaw(options, content, file, error)) << error;
    const ConversionResult r = Convert(file);
    ASSERT_EQ(r.code, 0);
    DecodedLossless raw;
    ASSERT_TRUE(DecodeLossless(ImageBytes(r.qrf, 3), raw));
    EXPECT_EQ(raw.x, 1736);
    EXPECT_EQ(raw.nf, 1);
    EXPECT_TRUE(raw.samples == ExpectedCorrectedMosaic(content));
}

} // namespace
