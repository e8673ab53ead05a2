// The value text notation on entries built in memory: numbers with annotations, separators, missing and
// surplus numbers, SHORT truncation, texts for 1-byte types, and the byte order of what is stored.
#include "metadata/ValueText.h"
#include "tiff/IfdEntry.h"
#include "tiff/TiffHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// TIFF field type codes for the entries built here.
constexpr uint16_t ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, UNDEFINED = 7, SRATIONAL = 10;

struct NumberCase {
    const char* name;
    uint16_t type;
    uint32_t count;
    const char* text;
    std::vector<uint32_t> values; // value i; rationals as numerator, denominator, ...
};

// Each index is read as one value or, failing that, as a pair, so rationals flatten into
// numerator, denominator, as NumberCase::values lists them.
std::vector<uint32_t> ValuesOf(const IfdEntry& entry)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < entry.Count(); ++i) {
        uint32_t a = 0, b = 0;
        if (entry.GetValueAt(i, a) == kEntryOk) {
            out.push_back(a);
        } else if (entry.GetPairAt(i, a, b) == kEntryOk) {
            out.push_back(a);
            out.push_back(b);
        }
    }
    return out;
}

class ValueTextNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(ValueTextNumbers, StoresTheNumbersTheTextMeans)
{
    const NumberCase& c = GetParam();
    // 0x4949 is the TIFF little-endian mark and 42 the TIFF magic number.
    TiffHeader header(0x4949, 42, 16);
    IfdEntry entry(&header, 1, c.type, c.count);
    // SHORT keeps the low 16 bits: 70000 − 65536 = 4464, and -1 becomes 0xFFFF. LONG values beyond
    // the 32-bit signed range saturate to 0x7FFFFFFF and 0x80000000.
    SetValuesFromText(entry, c.text);
    EXPECT_EQ(ValuesOf(entry), c.values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ValueTextNumbers, testing::Values(
    NumberCase{"AnnotatedShorts", SHORT, 3, "8(8h),8(8h),8(8h)", {8, 8, 8}},
    NumberCase{"AnnotationIsNeverRead", SHORT, 3, "12(16h),12(16h),12(16h)", {12, 12, 12}},
    NumberCase{"SurplusNumbersIgnored", SHORT, 1, "8(8h),8(8h),8(8h)", {8}},
    NumberCase{"MissingNumbersReadAsZero", SHORT, 4, "1,2", {1, 2, 0, 0}},
    NumberCase{"EmptyTextIsZero", SHORT, 1, "", {0}},
    NumberCase{"ShortKeepsLow16Bits", SHORT, 2, "70000,-1", {4464, 0xFFFF}},
    NumberCase{"NegativeLongWithHexAnnotation", LONG, 1, "-2147481083(80000A05h)", {0x80000A05}},
    NumberCase{"AnnotatedLong", LONG, 1, "372(174h)", {372}},
    NumberCase{"SlashSeparatesRational", RATIONAL, 1, "72/1", {72, 1}},
    NumberCase{"CommaSeparatesRationalToo", RATIONAL, 1, "72,1", {72, 1}},
    NumberCase{"RationalArray", RATIONAL, 2, "1/160,4/1", {1, 160, 4, 1}},
    NumberCase{"SignedRational", SRATIONAL, 1, "-3/2", {0xFFFFFFFD, 2}},
    NumberCase{"LeadingSpaceAndPlusSign", LONG, 2, "  +5 apples, \t7", {5, 7}},
    NumberCase{"NoDigitsReadAsZero", LONG, 2, "abc,5", {0, 5}},
    NumberCase{"EmptyFieldReadsZero", LONG, 3, "1,,3", {1, 0, 3}},
    NumberCase{"TooLargeSaturates", LONG, 2, "2147483648,-2147483649", {0x7FFFFFFF, 0x80000000}}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });
// clang-format on

std::string BytesOf(const IfdEntry& entry)
{
    std::string out(entry.Count(), '?');
    entry.GetValues(out.data(), entry.Count());
    return out;
}
} // namespace

TEST(ValueText, TextFillsOneByteTypesWithoutItsTerminator)
{
    TiffHeader header(0x4949, 42, 16);
    // "R98" fills three bytes; the fourth, zero, is not written by the text, as 754 shows.
    IfdEntry ascii(&header, 1, ASCII, 4);
    SetValuesFromText(ascii, "R98");
    EXPECT_EQ(BytesOf(ascii), std::string("R98\0", 4));

    IfdEntry version(&header, 36864, UNDEFINED, 4);
    SetValuesFromText(version, "0221");
    EXPECT_EQ(BytesOf(version), "0221");

    IfdEntry shortEntry(&header, 2, ASCII, 4);
    SetValuesFromText(shortEntry, "ABCDEFG");
    // Text longer than the count is cut at the count, with no terminator.
    EXPECT_EQ(BytesOf(shortEntry), "ABCD");
}

TEST(ValueText, ShorterTextOverwritesOnlyTheStartOfAnExistingText)
{
    TiffHeader header(0x4949, 42, 16);
    IfdEntry make(&header, 271, ASCII, 6);
    SetValuesFromText(make, "Vardo");
    SetValuesFromText(make, "Hi");
    // "Hi" overwrites only two bytes, so "rdo" and the zero of "Vardo" remain.
    EXPECT_EQ(BytesOf(make), std::string("Hirdo\0", 6));
}

TEST(ValueText, ExistingNumbersAreAllReplaced)
{
    TiffHeader header(0x4949, 42, 16);
    IfdEntry bits(&header, 258, SHORT, 3);
    SetValuesFromText(bits, "8,8,8");
    SetValuesFromText(bits, "16");
    // Numbers, unlike text, reset every slot: missing ones become 0, not the earlier 8.
    EXPECT_EQ(ValuesOf(bits), (std::vector<uint32_t>{16, 0, 0}));
}

TEST(ValueText, NumbersAreStoredInTheTreesByteOrder)
{
    // 0x4D4D marks big-endian, so 72 is stored as bytes 0, 0, 0, 72.
    TiffHeader big(0x4D4D, 42, 8);
    IfdEntry rational(&big, 282, RATIONAL, 1);
    SetValuesFromText(rational, "72/1");
    EXPECT_EQ(rational.ValueBuffer(), (std::vector<uint8_t>{0, 0, 0, 72, 0, 0, 0, 1}));

    TiffHeader little(0x4949, 42, 16);
    IfdEntry shorts(&little, 258, SHORT, 3);
    // 258 = 0x0102, stored low byte first as 2, 1.
    SetValuesFromText(shorts, "258,1,2");
    EXPECT_EQ(shorts.ValueBuffer(), (std::vector<uint8_t>{2, 1, 1, 0, 2, 0}));
}

TEST(ValueText, TypesWithoutASizeStoreNothing)
{
    TiffHeader header(0x4949, 42, 16);
    // Type 100 has no byte size, so nothing is stored.
    IfdEntry pseudo(&header, 256, 100, 1);
    SetValuesFromText(pseudo, "156");
    EXPECT_TRUE(pseudo.ValueBuffer().empty());
}
