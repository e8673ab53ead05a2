// Inputs the converter must refuse with result 2 and a null output: other cameras, raw data or tables that
// do not fit the model, and files cut short or pointing outside themselves.
#include "Conversion.h"

#include "pipeline/JpegWrappers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

void ExpectRejected(std::span<const uint8_t> file)
{
    const ConversionResult r = Convert(file);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.outputNull);
}

struct ContentCase {
    const char *name;
    std::function<void(SampleContent &)> change;
};

class RejectsContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(RejectsContent, WithResult2AndNullOutput)
{
    const GeneratedInput &base = DefaultInput(1);
    SampleContent content = base.content;
    GetParam().change(content);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(WriteSampleRaw(base.options, content, file, error)) << error;
    ExpectRejected(file);
}

std::vector<uint8_t> BaselineStream(const std::vector<uint8_t> &picture)
{
    JpegBitstream stream;
    std::vector<uint8_t> bytes;
    if (EncodeBaselineJpeg(picture.data(), 156, 104, 8, 3, stream)) {
        KeepBitstream(stream, bytes);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RejectsContent,
    ::testing::Values(
        ContentCase{"AnotherCamera", [](SampleContent &c) { c.modelText = "ZYL T7000C"; }},
        ContentCase{"ModelWithTrailingBlank", [](SampleContent &c) { c.modelText = "ZYL T7100C "; }},
        ContentCase{"ModelPrefixOnly", [](SampleContent &c) { c.modelText = "ZYL T7100"; }},
        ContentCase{"SampleAbove1024", [](SampleContent &c) { c.mosaic[123457] = 1025; }},
        ContentCase{"CurveShorterThan1025", [](SampleContent &c) { c.curve.resize(1024); }},
        ContentCase{"ColumnOffsetMissing", [](SampleContent &c) { c.columnOffsets.pop_back(); }},
        ContentCase{"RowOffsetTooMany", [](SampleContent &c) { c.rowOffsets.push_back(0); }},
        ContentCase{"BlockGainsTooSmall", [](SampleContent &c) { c.blockGains.resize(48171); }},
        ContentCase{"PictureShorterThan156By104", [](SampleContent &c) { c.picture.resize(48671); }},
        ContentCase{"MosaicOfTheOtherModel",
                    [](SampleContent &c) {
                        c.modelText = "ZYL T7700C"; // model 2 expects 3048 x 2016; the strip is 1736 x 1160
                    }},
        ContentCase{"RawStripIsBaselineJpeg",
                    [](SampleContent &c) { c.rawStream = BaselineStream(c.picture); }},
        ContentCase{"RawStripIsNotJpeg", [](SampleContent &c) { c.rawStream.assign(5000, 0x55); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RejectsFile, CutShortBeforeWhatTheImagesNeed)
{
    // The sample puts the strips first and IFD0 last; a cut inside IFD0's entries loses the Model.
    const std::vector<uint8_t> &file = DefaultInput(1).file;
    const size_t insideIfd0Entries = Le32(file, 4) + 2 + 12 * 5;
    for (size_t length :
         {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{100}, file.size() / 2, insideIfd0Entries}) {
        SCOPED_TRACE(length);
        ExpectRejected(std::span(file).first(length));
    }
}

// Patches value 0 of a one-value entry of an IFD of the (little-endian) sample file.
void Patch(std::vector<uint8_t> &file, uint32_t ifdOffset, uint16_t tag, uint32_t value)
{
    const auto ifd = ReadIfd(file, ifdOffset);
    ASSERT_TRUE(ifd);
    for (size_t i = 0; i < ifd->entries.size(); ++i) {
        if (ifd->entries[i].tag == tag) {
            const size_t p = ifdOffset + 2 + 12 * i + 8;
            for (int b = 0; b < 4; ++b) {
                file[p + b] = static_cast<uint8_t>(value >> (8 * b));
            }
            return;
        }
    }
    FAIL() << "no tag " << tag;
}

TEST(RejectsFile, StripsAndTablesPointingOutsideTheFile)
{
    const std::vector<uint8_t> &good = DefaultInput(1).file;
    const uint32_t ifd0 = Le32(good, 4);
    const auto ifd0Entries = ReadIfd(good, ifd0);
    ASSERT_TRUE(ifd0Entries);
    const WalkEntry *subIfds = ifd0Entries->Find(330);
    const WalkEntry *privateIfd = ifd0Entries->Find(33424);
    ASSERT_TRUE(subIfds && privateIfd);
    const uint32_t rawIfd = Le32(good, subIfds->field + 4);
    const auto size = static_cast<uint32_t>(good.size());

    const std::vector<std::function<void(std::vector<uint8_t> &)>> patches{
        [&](auto &f) { Patch(f, ifd0, 279, size); },                    // picture strip longer than the file
        [&](auto &f) { Patch(f, ifd0, 273, size - 100); },              // picture strip starting near the end
        [&](auto &f) { Patch(f, rawIfd, 279, 0xFFFFFFF0u); },           // raw strip count wrapping in 32 bits
        [&](auto &f) { Patch(f, rawIfd, 273, size); },                  // raw strip at the end of the file
        [&](auto &f) { Patch(f, rawIfd, 291, size - 1000); },           // curve values past the end
        [&](auto &f) { Patch(f, privateIfd->field, 1039, size - 2); },  // column offsets past the end
        [&](auto &f) { Patch(f, privateIfd->field, 2408, size - 10); }, // block gains past the end
        [&](auto &f) { Patch(f, ifd0, 33424, size + 8); },              // private IFD outside the file
        [&](auto &f) { Patch(f, ifd0, 330, size - 4); },                // SubIFDs array cut by the end
    };
    for (size_t i = 0; i < patches.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> file = good;
        patches[i](file);
        ExpectRejected(file);
    }
}

} // namespace
