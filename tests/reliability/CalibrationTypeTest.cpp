// The calibration tables (GrayResponseCurve, ColumnOffsets, RowOffsets, BlockGains) are read by their field
// type: the same numbers stored as another integer type convert to the very same QRF file, and a type that
// cannot hold them, or a value the correction cannot use, fails the conversion like a missing table.
#include "Conversion.h"
#include "HostileFile.h"

#include "KLVDLL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr uint16_t kCurve = 291, kColumnOffsets = 1039, kRowOffsets = 1040, kBlockGains = 2408;
constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSShort = 8, kSLong = 9,
                   kFloat = 11;

uint32_t TypeBytes(uint16_t type)
{
    switch (type) {
    case kByte:
    case kAscii:
        return 1;
    case kShort:
    case kSShort:
        return 2;
    case kRational:
        return 8;
    default:
        return 4;
    }
}

// The values of an out-of-line SHORT or BYTE table of the sample (little-endian).
std::vector<int64_t> TableValues(const Bytes &f, uint32_t ifd, uint16_t tag)
{
    const size_t entry = EntryPosition(f, ifd, tag);
    const uint16_t type = f.at(entry + 2);
    const uint32_t count = GetLe32(f, entry + 4), offset = GetLe32(f, entry + 8);
    std::vector<int64_t> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = type == kByte ? f.at(offset + i) : f.at(offset + 2 * i) | f.at(offset + 2 * i + 1) << 8;
    return values;
}

// Stores values as a table of another type behind the file and points the entry there.
void Retype(Bytes &f, uint32_t ifd, uint16_t tag, uint16_t type, const std::vector<int64_t> &values)
{
    const uint32_t size = TypeBytes(type);
    Bytes table(values.size() * size);
    for (size_t i = 0; i < values.size(); ++i)
        for (uint32_t b = 0; b < size; ++b)
            table[i * size + b] = static_cast<uint8_t>(static_cast<uint64_t>(values[i]) >> (8 * (b % 4)));
    const uint32_t at = Append(f, table);
    const size_t entry = EntryPosition(f, ifd, tag);
    f.at(entry + 2) = static_cast<uint8_t>(type);
    f.at(entry + 3) = 0;
    PutLe32(f, entry + 4, static_cast<uint32_t>(values.size()));
    PutLe32(f, entry + 8, at);
}

// SHORT offsets are 16-bit two's complement in the correction's arithmetic: as SSHORT or SLONG the same
// numbers are negative where the top bit is set.
std::vector<int64_t> AsSigned16(std::vector<int64_t> values)
{
    for (int64_t &v : values)
        v = static_cast<int16_t>(static_cast<uint16_t>(v));
    return values;
}

struct TypeCase {
    const char *name;
    std::function<void(Bytes &)> change;
    bool sameFile; // converts to the sample's QRF file; otherwise the conversion fails with 2
};

class CalibrationType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CalibrationType, SameNumbersInAnotherIntegerTypeConvertAlikeOtherTypesFail)
{
    const Bytes &sample = DefaultInput(1).file;
    static const ConversionResult reference = Convert(sample);
    ASSERT_EQ(reference.code, KLV_OK);
    Bytes f = sample;
    GetParam().change(f);
    const ConversionResult result = Convert(f);
    if (GetParam().sameFile) {
        ASSERT_EQ(result.code, KLV_OK);
        EXPECT_TRUE(result.qrf == reference.qrf) << "the QRF file differs from the sample's";
    } else {
        EXPECT_EQ(result.code, KLV_NOT_CONVERTED);
        EXPECT_TRUE(result.outputNull);
    }
}

// Each case rewrites one table of the sample (raw sub-IFD for the curve, private IFD for the rest).
TypeCase Case(const char *name, uint16_t tag, uint16_t type, bool sameFile,
              std::function<std::vector<int64_t>(std::vector<int64_t>)> values = nullptr)
{
    return {name,
            [=](Bytes &f) {
                const uint32_t ifd = tag == kCurve ? RawIfd(f) : PrivateIfd(f);
                std::vector<int64_t> v = TableValues(f, ifd, tag);
                Retype(f, ifd, tag, type, values ? values(v) : v);
            },
            sameFile};
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationType,
    ::testing::Values(Case("LongCurveConvertsLikeShort", kCurve, kLong, true),
                      Case("SignedShortCurveConvertsLikeShort", kCurve, kSShort, true),
                      Case("SignedLongOffsetsConvertLikeShort", kColumnOffsets, kSLong, true, AsSigned16),
                      Case("LongRowOffsetsConvertLikeShort", kRowOffsets, kLong, true),
                      Case("ShortGainsConvertLikeBytes", kBlockGains, kShort, true),
                      Case("RationalCurveFails", kCurve, kRational, false),
                      Case("AsciiCurveFails", kCurve, kAscii, false),
                      Case("FloatOffsetsFail", kColumnOffsets, kFloat, false),
                      Case("LongCurveValueBeyondSixteenBitsFails", kCurve, kLong, false,
                           [](std::vector<int64_t> v) {
                               v[1024] = 0x10000;
                               return v;
                           }),
                      Case("ShortGainAbove255Fails", kBlockGains, kShort, false,
                           [](std::vector<int64_t> v) {
                               v[0] = 256;
                               return v;
                           }),
                      Case("OffsetsOneShortOfTheRowsFail", kRowOffsets, kShort, false,
                           [](std::vector<int64_t> v) {
                               v.pop_back();
                               return v;
                           })),
    [](const ::testing::TestParamInfo<TypeCase> &info) { return std::string(info.param.name); });

} // namespace
