// A raw file cut short (a copy broken off part-way) is a damaged file of a supported camera, not "not a raw
// file": cut sample files of both models at several points, with IFD0 written last (as the sample maker
// and the cameras lay them out) and first, and check the reason that comes out of a whole conversion.
#include "Batch.h"
#include "Refusal.h"
#include "SampleRaw.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testfiles::TestFolder;
using testfiles::WriteBytes;

std::vector<uint8_t> Sample(int model)
{
    SampleRawOptions options;
    options.model = model;
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(MakeSampleRaw(options, file, error)) << error;
    return file;
}

// A little-endian TIFF whose IFD0 comes first, at 8: Model "ZYL T7700C" and a strip said to lie at
// stripOffset; the model text follows the IFD, the strip is wherever the file is long enough to hold it.
std::vector<uint8_t> Ifd0First(uint32_t stripOffset)
{
    std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(2, 2);
    put(272, 2), put(2, 2), put(11, 4), put(8 + 2 + 24 + 4, 4); // Model, ASCII, at 38
    put(273, 2), put(4, 2), put(1, 4), put(stripOffset, 4);     // StripOffsets
    put(0, 4);
    const std::string model("ZYL T7700C\0", 11);
    f.insert(f.end(), model.begin(), model.end());
    return f;
}

batch::ConvertResult ConvertBytes(const std::vector<uint8_t>& bytes)
{
    TestFolder dir;
    WriteBytes(dir / "cut.tif", bytes);
    return batch::ConvertFile(dir / "cut.tif", dir / "cut.QRF", {});
}

} // namespace

TEST(TruncatedInput, FileCutAnywhereIsDamagedNotForeign)
{
    for (int model : {1, 2}) {
        const std::vector<uint8_t> whole = Sample(model);
        ASSERT_FALSE(whole.empty());
        // From a header and no more to one byte short: the sample maker writes IFD0 last, so most cuts
        // lose it; the last ones cut into its entries or the next-IFD offset.
        for (const size_t size : {size_t{8}, size_t{9}, size_t{800000}, whole.size() / 2, whole.size() - 200,
                                  whole.size() - 20, whole.size() - 1}) {
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
            EXPECT_EQ(batch::ClassifyRefusal(cut), batch::RefusalKind::Damaged)
                << model << " cut at " << size;
            // The last bytes the sample maker writes are not all needed for a conversion: such a cut may
            // still convert. Refused, it is damaged.
            const batch::ConvertResult r = ConvertBytes(cut);
            if (size <= whole.size() / 2) {
                EXPECT_EQ(r.outcome, batch::Outcome::Damaged) << model << " cut at " << size;
            }
            EXPECT_NE(r.outcome, batch::Outcome::NotSupported) << "a cut supported file is damaged";
            if (r.outcome == batch::Outcome::Damaged) {
                EXPECT_EQ(r.refusal, batch::RefusalKind::Damaged) << model << " cut at " << size;
                EXPECT_NE(r.reason.find("damaged or cut short"), std::string::npos) << r.reason;
            }
        }
    }
}

TEST(TruncatedInput, FileWithIfd0FirstCutBeforeItsDataNamesTheCamera)
{
    const std::vector<uint8_t> ifd = Ifd0First(5000);
    const batch::ConvertResult r = ConvertBytes(ifd);
    EXPECT_EQ(r.outcome, batch::Outcome::Damaged);
    EXPECT_EQ(r.refusal, batch::RefusalKind::Damaged);
    EXPECT_EQ(r.model, "ZYL T7700C");
    EXPECT_NE(r.reason.find("ZYL T7700C file that could not be converted: damaged or cut short"),
              std::string::npos)
        << r.reason;
    // Cut inside IFD0's entries: the model cannot be read, the file is still damaged.
    EXPECT_EQ(batch::ClassifyRefusal(std::vector<uint8_t>(ifd.begin(), ifd.begin() + 20)),
              batch::RefusalKind::Damaged);
}

TEST(TruncatedInput, WholeFilesKeepTheirClasses)
{
    // A complete TIFF without a model, one of another camera, and no TIFF at all are what they were.
    std::vector<uint8_t> noModel = {'I', 'I', 42, 0, 8, 0,  0, 0, 1, 0, 0x00, 0x01, 3,
                                    0,   1,   0,  0, 0, 16, 0, 0, 0, 0, 0,    0,    0};
    EXPECT_EQ(batch::ClassifyRefusal(noModel), batch::RefusalKind::NoModel);
    std::vector<uint8_t> other = Ifd0First(0);
    const std::string name = "OTHER X100";
    std::copy(name.begin(), name.end(), other.begin() + 38);
    EXPECT_EQ(batch::ClassifyRefusal(other), batch::RefusalKind::OtherCamera);
    EXPECT_EQ(batch::ClassifyRefusal(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}),
              batch::RefusalKind::NotTiff);
}
