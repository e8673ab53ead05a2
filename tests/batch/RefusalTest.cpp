// Telling a refused file apart by its IFD0 Model tag, on TIFF bytes laid out by hand.
#include "Refusal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A TIFF of the given byte order whose IFD0 (at offset 8) holds one entry: Model (272), ASCII (2),
// `count` bytes, stored inline when 4 or fewer, else at `valueOffset`, where `text` is placed.
std::vector<uint8_t> TiffWithModel(bool bigEndian, const std::string& text, uint32_t count, uint32_t valueOffset)
{
    std::vector<uint8_t> f;
    auto put = [&](uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            f.push_back(static_cast<uint8_t>(v >> (bigEndian ? 8 * (width - 1 - i) : 8 * i)));
    };
    f.push_back(bigEndian ? 'M' : 'I');
    f.push_back(bigEndian ? 'M' : 'I');
    put(42, 2);
    put(8, 4);    // IFD0 offset
    put(1, 2);    // one entry
    put(272, 2);  // Model
    put(2, 2);    // ASCII
    put(count, 4);
    if (count <= 4) {
        for (size_t i = 0; i < 4; ++i)
            f.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    } else {
        put(valueOffset, 4);
    }
    put(0, 4); // no next IFD
    if (count > 4 && valueOffset == f.size())
        f.insert(f.end(), text.begin(), text.end());
    return f;
}

struct ModelCase {
    const char* name;
    std::vector<uint8_t> file;
    const char* model;
};

std::vector<ModelCase> ModelCases()
{
    const std::string other("OTHER CAM 9\0", 12);
    return {
        {"LittleEndianOffsetValue", TiffWithModel(false, other, 12, 26), "OTHER CAM 9"},
        {"BigEndianOffsetValue", TiffWithModel(true, other, 12, 26), "OTHER CAM 9"},
        {"InlineValue", TiffWithModel(true, std::string("AB\0", 3), 3, 0), "AB"},
        {"ValueBeyondTheEnd", TiffWithModel(false, other, 12, 4000), ""},
        {"CountRunsPastTheEnd", TiffWithModel(false, other, 0x7FFFFFFF, 26), ""},
        {"NotTiff", {'P', 'K', 3, 4, 0, 0, 0, 0, 0}, ""},
        {"Truncated", {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0}, ""}, // five entries announced, none there
    };
}

} // namespace

TEST(TiffModelText, FindsTheModelInEitherByteOrderAndNeverReadsOutside)
{
    for (const ModelCase& c : ModelCases())
        EXPECT_EQ(batch::TiffModelText(c.file), c.model) << c.name;
}

TEST(DescribeRefusal, TellsNoTiffFromAnotherCameraFromADamagedSupportedFile)
{
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_NE(batch::DescribeRefusal(text).find("not a TIFF file"), std::string::npos);

    const std::string other("OTHER CAM 9\0", 12);
    EXPECT_NE(batch::DescribeRefusal(TiffWithModel(false, other, 12, 26)).find("another camera (\"OTHER CAM 9\")"),
              std::string::npos);

    const std::string ours("ZYL T7700C\0", 11);
    EXPECT_NE(batch::DescribeRefusal(TiffWithModel(false, ours, 11, 26)).find("ZYL T7700C file that could not"),
              std::string::npos);

    EXPECT_NE(batch::DescribeRefusal(TiffWithModel(false, "", 0, 0)).find("without a camera model"),
              std::string::npos);
}
