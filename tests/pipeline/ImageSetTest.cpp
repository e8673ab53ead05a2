// ImageSet: what ParseInput takes from the input in either byte order, the index checks of the image
// calls, and the images a defective input must fail.
#include "pipeline/ImageSet.h"
#include "SampleRaw.h"
#include "jpeg/jpg.h"
#include "tiff/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A stream over the bytes, as the driver makes one; released at the end of the scope.
class InputStream {
public:
    // The stream is filled with every byte of the input through one Write call, so a parse reads
    // exactly the given bytes; ParseInput receives only the raw pointer from get().
    explicit InputStream(const std::vector<uint8_t> &bytes) : stream_(new MemoryStream(0))
    {
        uint32_t written = 0;
        stream_->Write(static_cast<uint32_t>(bytes.size()), bytes.data(), &written);
    }
    // Release runs once, at scope end; copying is deleted so that no second object can release the
    // same stream.
    ~InputStream() { stream_->Release(); }
    InputStream(const InputStream &) = delete;
    InputStream &operator=(const InputStream &) = delete;
    MemoryStream *get() const { return stream_; }

private:
    MemoryStream *stream_;
};

struct Sample {
    SampleRawOptions options;
    SampleContent content;
    std::vector<uint8_t> file;
};

Sample MakeSample(bool bigEndian, const std::function<void(SampleContent &)> &change = {})
{
    Sample s;
    s.options.bigEndian = bigEndian;
    s.content = MakeSampleContent(s.options);
    if (change) {
        change(s.content);
    }
    std::string error;
    EXPECT_TRUE(WriteSampleRaw(s.options, s.content, s.file, error)) << error;
    return s;
}

TEST(ImageSetParse, BigEndianInputGivesTheSameModelAndStripsAsLittleEndian)
{
    const Sample ii = MakeSample(false);
    const Sample mm = MakeSample(true);
    ImageSet a, b;
    // The InputStream temporary lives until the end of the full expression, so the stream stays
    // valid for the whole ParseInput call.
    ASSERT_TRUE(a.ParseInput(InputStream(ii.file).get()));
    ASSERT_TRUE(b.ParseInput(InputStream(mm.file).get()));
    EXPECT_EQ(a.GetCameraModel(), 1);
    EXPECT_EQ(b.GetCameraModel(), 1);
    EXPECT_FALSE(a.IsBigEndian());
    EXPECT_TRUE(b.IsBigEndian());
    EXPECT_EQ(a.GetIfd0Offset(), b.GetIfd0Offset());
    EXPECT_TRUE(std::ranges::equal(a.GetIfd0Strip(), ii.content.picture));
    // The big-endian file's strip is checked against the little-endian sample's picture, so the
    // strip bytes must come out the same whatever the byte order.
    EXPECT_TRUE(std::ranges::equal(b.GetIfd0Strip(), ii.content.picture));
    EXPECT_TRUE(std::ranges::equal(a.GetRawStrip(), b.GetRawStrip()));
    // Checked first so that the reads of bytes 0 and 1 stay inside the strip.
    ASSERT_GE(a.GetRawStrip().size(), 2u);
    EXPECT_EQ(a.GetRawStrip()[0], 0xFF); // SOI of the lossless stream
    EXPECT_EQ(a.GetRawStrip()[1], 0xD8);
}

TEST(ImageSetParse, RecognisesTheSecondModel)
{
    Sample s;
    s.options.model = 2;
    s.content = MakeSampleContent(s.options);
    // Start and end markers only: ParseInput must succeed without a decodable raw strip.
    s.content.rawStream = {0xFF, 0xD8, 0xFF, 0xD9}; // the parse does not decode the strip
    std::string error;
    ASSERT_TRUE(WriteSampleRaw(s.options, s.content, s.file, error));
    ImageSet set;
    ASSERT_TRUE(set.ParseInput(InputStream(s.file).get()));
    EXPECT_EQ(set.GetCameraModel(), 2);
}

TEST(ImageSetParse, RejectsEmptyAndNonTiffInput)
{
    ImageSet set;
    EXPECT_FALSE(set.ParseInput(nullptr));
    EXPECT_FALSE(set.ParseInput(InputStream({}).get()));
    EXPECT_FALSE(set.ParseInput(InputStream(std::vector<uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}).get()));
    // After three failed parses the model still reads -1.
    EXPECT_EQ(set.GetCameraModel(), -1);
}

class ImageSetImages : public ::testing::Test {
protected:
    // One sample file is written for the whole suite and only read by its tests; each test parses
    // it into its own ImageSet.
    static void SetUpTestSuite() { sample_ = new Sample(MakeSample(false)); }
    static void TearDownTestSuite() { delete sample_; }
    static Sample *sample_;
};
Sample *ImageSetImages::sample_ = nullptr;

TEST_F(ImageSetImages, RefusesIndexesOutside0To3AndChangesNothing)
{
    ImageSet set;
    ASSERT_TRUE(set.ParseInput(InputStream(sample_->file).get()));
    // Image 0 is built first so that its size can show the refused calls below leave it unchanged.
    ASSERT_TRUE(set.BuildImage(0));
    const uint32_t size0 = set.GetImageSize(0);
    EXPECT_FALSE(set.BuildImage(4));
    EXPECT_FALSE(set.BuildImage(-1));
    EXPECT_EQ(set.GetImageSize(4), 0u);
    EXPECT_EQ(set.GetImageSize(-1), 0u);
    // The preset byte shows that a refused CopyImage writes nothing into the buffer.
    uint8_t byte = 0x5A;
    EXPECT_EQ(set.CopyImage(4, &byte, 1), 0u);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(set.GetImageSize(0), size0);
}

TEST_F(ImageSetImages, CopyCutsALengthAboveTheImageSize)
{
    ImageSet set;
    ASSERT_TRUE(set.ParseInput(InputStream(sample_->file).get()));
    ASSERT_TRUE(set.BuildImage(2));
    // 252 columns (143 + 109 bins) by 168 rows (95 + 73 bins) of model 1, 3 channels of 2 bytes
    // each: 252 x 168 x 6 = 254016.
    ASSERT_EQ(set.GetImageSize(2), 254016u);
    // Sixteen spare bytes preset to 0xEE catch any write beyond the image.
    std::vector<uint8_t> buffer(254016 + 16, 0xEE);
    EXPECT_EQ(set.CopyImage(2, buffer.data(), static_cast<uint32_t>(buffer.size())), 254016u);
    EXPECT_EQ(buffer[254016], 0xEE); // nothing written past the image
    // A length below the image size copies just that many bytes, and a null buffer copies none.
    EXPECT_EQ(set.CopyImage(2, buffer.data(), 10), 10u);
    EXPECT_EQ(set.CopyImage(2, nullptr, 10), 0u);
}

TEST_F(ImageSetImages, NothingBuildsBeforeAnInputIsParsed)
{
    ImageSet set;
    // Every index from 0 to kImageCount - 1 is tried.
    for (int i = 0; i < ImageSet::kImageCount; ++i) {
        EXPECT_FALSE(set.BuildImage(i)) << i;
        EXPECT_EQ(set.GetImageSize(i), 0u);
    }
}

TEST(ImageSetBuild, ShortPictureStripFailsOnlyTheTwoSmallImages)
{
    // One byte short of 156 x 104 pixels of three bytes each.
    const Sample s = MakeSample(false, [](SampleContent &c) { c.picture.resize(156 * 104 * 3 - 1); });
    ImageSet set;
    ASSERT_TRUE(set.ParseInput(InputStream(s.file).get()));
    EXPECT_FALSE(set.BuildImage(0));
    EXPECT_FALSE(set.BuildImage(1));
    EXPECT_TRUE(set.BuildImage(2));
    EXPECT_TRUE(set.BuildImage(3));
}

// A lossless stream of one-byte samples (P = 8) covering the model-1 mosaic.
std::vector<uint8_t> EightBitLosslessStream()
{
    // 868 columns of two one-byte channels give 1736 samples per line, the model-1 mosaic width,
    // over its 1160 lines.
    std::vector<uint8_t> samples(1736 * 1160, 100);
    JpgHandle writer = nullptr;
    EXPECT_EQ(jpgWritePrologToMemory(0, &writer), JPG_OK);
    JpgRect rect{};
    rect.width = 868;
    rect.height = 1160;
    rect.channels = 2;
    rect.bitsPerSample = 8;
    // Two channels of 8 bits make 16 bits per pixel, and one byte per sample makes 1736 bytes per
    // line.
    rect.bitsPerPixel = 16;
    rect.bytesPerLine = 1736;
    rect.data = samples.data();
    rect.dataSize = static_cast<int32_t>(samples.size());
    EXPECT_EQ(jpgWriteSpatialFromRect(writer, &rect, rect.height), JPG_OK);
    uint8_t *stream = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(jpgWriteEpilogToMemory(writer, &stream, &size), JPG_OK);
    // The bitstream is copied out before jpgWriteFreeBitstream releases it.
    std::vector<uint8_t> bytes(stream, stream + size);
    jpgWriteFreeBitstream(stream);
    return bytes;
}

TEST(ImageSetBuild, OneByteRawSamplesFailBothSensorImages)
{
    const Sample s = MakeSample(false, [](SampleContent &c) { c.rawStream = EightBitLosslessStream(); });
    ImageSet set;
    ASSERT_TRUE(set.ParseInput(InputStream(s.file).get()));
    // Image 0 still builds from such a file, while images 2 and 3 refuse the one-byte samples and
    // image 3 keeps size 0.
    EXPECT_TRUE(set.BuildImage(0));
    EXPECT_FALSE(set.BuildImage(2));
    EXPECT_FALSE(set.BuildImage(3));
    EXPECT_EQ(set.GetImageSize(3), 0u);
}

} // namespace
