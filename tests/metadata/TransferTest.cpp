// TransferMetadata from small input files built here: IFD0 and EXIF values, the maker note's codes,
// colours, texts and numbers, for both models, and the defaults kept when the input lacks a value.
#include "InputTiff.h"

#include "metadata/MetadataTransfer.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Passed to the InputTiff builders for the private input tags used below (1005, 1006, 1009, 1016,
// 1017, 2124).
constexpr uint16_t kPrivate = 1;
// 0xFFFF appears in many SHORT slots of the default maker-note arrays; the same value that -1
// becomes when stored as a SHORT.
constexpr uint32_t M1 = 0xFFFF;

// Names for the IFD0 and EXIF tag numbers that the tests write into inputs or read back from the
// output.
enum Tag : uint16_t {
    ImageDescription = 270, Make = 271, Model = 272, Software = 305, DateTime = 306, Artist = 315,
    SerialText = 33405, ExposureTime = 33434, FNumber = 33437, ExposureProgram = 34850, IsoSpeed = 34855,
    SelfTimer = 34859, DateTimeOriginal = 36867, DateTimeDigitized = 36868, ShutterSpeed = 37377,
    Aperture = 37378, ExposureBias = 37380, MeteringMode = 37383, LightSource = 37384, Flash = 37385,
    FocalLength = 37386, ImageNumber = 37393, ExposureIndex = 37397, UserComment = 37510, PixelX = 40962,
    PixelY = 40963, FocalPlaneX = 41486, FocalPlaneY = 41487, ExposureMode = 41986, WhiteBalance = 41987,
};
// Tags of the output maker-note IFD; the ones with no clearer name are named by their number.
enum MakerTag : uint16_t {
    SettingsArray = 1, FocalArray = 2, ShotArray = 4, ImageTypeText = 6, FirmwareText = 7, OwnerText = 9,
    SerialNumber = 12, ModelNumber = 16, Tag147 = 147, SensorArray = 224, ColourBlock = 16385,
};

// Each input starts with Make and Model, because the output geometry depends on the model (see
// 335); only the Model text tells model 1 from model 2.
InputTiff Camera(int model, bool littleEndian = true)
{
    InputTiff t(littleEndian);
    t.Ascii(Make, "Vardo").Ascii(Model, model == 1 ? "ZYL T7100C" : "ZYL T7700C");
    return t;
}

// Runs FillDefaultTags and the transfer for an input and keeps the output tree for inspection.
class Transfer {
public:
    // input_ is declared before writer_, so it is built first. The defaults must be filled before
    // the transfer, because the transfer only overwrites values it finds in the input (see 610).
    explicit Transfer(const InputTiff& input) : input_(input.Build())
    {
        writer_.FillDefaultTags();
        metadata::TransferMetadata(input_.Reader(), writer_);
    }
    // Each accessor looks only in IFD 0 of its chain. A missing output entry throws with the tag
    // number, so the test fails instead of dereferencing null.
    IfdEntry& Ifd0(uint16_t tag) { return Get(writer_.MainChain(), tag); }
    IfdEntry& Exif(uint16_t tag) { return Get(writer_.ExifChain(), tag); }
    IfdEntry& Maker(uint16_t tag) { return Get(writer_.MakerNoteChain(), tag); }
    uint32_t Value(IfdEntry& e, uint32_t i = 0)
    {
        // A marker value, so that a failed GetValueAt shows a recognisable number alongside the
        // EXPECT failure.
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(e.GetValueAt(i, v), kEntryOk);
        return v;
    }
    std::vector<uint32_t> Pair(IfdEntry& e)
    {
        uint32_t a = 0, b = 0;
        // Reads only the first numerator and denominator of a rational entry.
        EXPECT_EQ(e.GetPairAt(0, a, b), kEntryOk);
        return {a, b};
    }
    std::string Bytes(IfdEntry& e)
    {
        // Count is the byte length for ASCII and UNDEFINED entries, so the expected strings
        // include every terminator and padding byte.
        std::string s(e.Count(), '?');
        e.GetValues(s.data(), e.Count());
        return s;
    }
    std::vector<uint32_t> Values(IfdEntry& e, uint32_t from, uint32_t to)
    {
        std::vector<uint32_t> out;
        // The range is inclusive: Values(e, 24, 28) gives five numbers.
        for (uint32_t i = from; i <= to; ++i)
            out.push_back(Value(e, i));
        return out;
    }

private:
    static IfdEntry& Get(IfdChain& chain, uint16_t tag)
    {
        Ifd* ifd = chain.GetIfd(0);
        IfdEntry* e = ifd ? ifd->FindEntry(tag) : nullptr;
        if (e == nullptr)
            throw std::runtime_error("output entry missing: " + std::to_string(tag));
        return *e;
    }
    InputReader input_;
    TiffWriter writer_;
};

// n zero bytes, for the terminators and padding in the expected texts.
std::string Z(size_t n)
{
    return std::string(n, '\0');
}
} // namespace

TEST(Transfer, ModelTextJoinsMakeAndModelForBothModels)
{
    Transfer one(Camera(1));
    // Make, one space and Model, then a terminator. The same text also goes into the maker note's
    // ImageTypeText.
    EXPECT_EQ(one.Bytes(one.Ifd0(Model)), "Vardo ZYL T7100C" + Z(1));
    EXPECT_EQ(one.Bytes(one.Maker(ImageTypeText)), "Vardo ZYL T7100C" + Z(1));
    EXPECT_EQ(one.Bytes(one.Ifd0(Make)), "Vardo" + Z(1));
    // A big-endian input gives the same joined text.
    Transfer two(Camera(2, false));
    EXPECT_EQ(two.Bytes(two.Ifd0(Model)), "Vardo ZYL T7700C" + Z(1));
    // A longer Make is read to 6 bytes and the joined text cut to 16 characters and its terminator.
    InputTiff longMake;
    // "VardoC" (6) plus a space plus "ZYL T7700C" (10) is 17 characters, one more than 16, so the
    // final "C" is dropped.
    longMake.Ascii(Make, "VardoCorp").Ascii(Model, "ZYL T7700C");
    Transfer cut(longMake);
    EXPECT_EQ(cut.Bytes(cut.Ifd0(Model)), "VardoC ZYL T7700" + Z(1));
}

TEST(Transfer, ModelGeometryGoesToFocalPlaneFocalAndSensorArrays)
{
    Transfer one(Camera(1));
    // The numerator is 1000 times the width 1736 that also fills FocalArray slot 2 and SensorArray
    // slot 1.
    EXPECT_EQ(one.Pair(one.Exif(FocalPlaneX)), (std::vector<uint32_t>{1736000, 68346}));
    EXPECT_EQ(one.Pair(one.Exif(FocalPlaneY)), (std::vector<uint32_t>{1160000, 45669}));
    EXPECT_EQ(one.Values(one.Maker(FocalArray), 2, 3), (std::vector<uint32_t>{1736, 1160}));
    // Slots 1 to 8 hold width and height, four fixed values, then width and height less 5: 1736 −
    // 5 = 1731 and 1160 − 5 = 1155, and for model 2, 3048 − 5 = 3043.
    EXPECT_EQ(one.Values(one.Maker(SensorArray), 1, 8),
              (std::vector<uint32_t>{1736, 1160, 1, 0, 4, 4, 1731, 1155}));
    EXPECT_EQ(one.Value(one.Maker(ModelNumber)), 0x80000A47u);

    Transfer two(Camera(2));
    EXPECT_EQ(two.Pair(two.Exif(FocalPlaneX)), (std::vector<uint32_t>{3048000, 120000}));
    EXPECT_EQ(two.Pair(two.Exif(FocalPlaneY)), (std::vector<uint32_t>{2016000, 79370}));
    EXPECT_EQ(two.Values(two.Maker(FocalArray), 2, 3), (std::vector<uint32_t>{3048, 2016}));
    EXPECT_EQ(two.Values(two.Maker(SensorArray), 1, 8),
              (std::vector<uint32_t>{3048, 2016, 1, 0, 4, 4, 3043, 2011}));
    EXPECT_EQ(two.Value(two.Maker(ModelNumber)), 0x80000A53u);
    // Model 2's table differs from model 1's in ColourBlock slots 24 to 28 (compare 490) and
    // further on at 634 to 639.
    EXPECT_EQ(two.Values(two.Maker(ColourBlock), 24, 28), (std::vector<uint32_t>{970, 1024, 1024, 1670, 5200}));
    EXPECT_EQ(two.Values(two.Maker(ColourBlock), 634, 639),
              (std::vector<uint32_t>{1426, 513, 1081, 628, 928, 760}));
}

TEST(Transfer, UserCommentCarriesTheDescriptionFromOffsetSeven)
{
    InputTiff input = Camera(1);
    input.Ascii(ImageDescription, "abc");
    Transfer t(input);
    // UserComment is 264 bytes: 7 zero bytes, the 3-byte description, then 254 zeros.
    EXPECT_EQ(t.Bytes(t.Exif(UserComment)), Z(7) + "abc" + Z(254));

    InputTiff longInput = Camera(1);
    longInput.Ascii(ImageDescription, std::string(300, 'd'));
    Transfer cut(longInput);
    // 7 + 257 = 264, so a 300-byte description is cut to fill the entry, with no terminator left.
    EXPECT_EQ(cut.Bytes(cut.Exif(UserComment)), Z(7) + std::string(257, 'd'));
}

TEST(Transfer, ExposureValuesAndCodes)
{
    InputTiff input = Camera(1);
    // 1005 and 1006 supply PixelX and PixelY (391); FocalLength 50 also lands in FocalArray slot
    // 1, whose default is 180 (638).
    input.Rational(ExposureTime, {{1, 160}})
        .Rational(FNumber, {{56, 10}})
        .Rational(ExposureBias, {{static_cast<uint32_t>(-6), 3}}, false, 10)
        .Rational(FocalLength, {{50, 1}})
        .Rational(1016, {{28, 10}}, kPrivate)
        .Rational(1017, {{220, 10}}, kPrivate)
        .Short(1005, {3000}, kPrivate)
        .Short(1006, {2000}, kPrivate);
    Transfer t(input);
    EXPECT_EQ(t.Pair(t.Exif(ExposureTime)), (std::vector<uint32_t>{1, 160}));
    EXPECT_EQ(t.Pair(t.Exif(FNumber)), (std::vector<uint32_t>{56, 10}));
    EXPECT_EQ(t.Pair(t.Exif(ExposureBias)), (std::vector<uint32_t>{static_cast<uint32_t>(-6), 3}));
    EXPECT_EQ(t.Pair(t.Exif(FocalLength)), (std::vector<uint32_t>{50, 1}));
    // APEX over 65536, rounded: Tv = log2 160, Av = 2 log2 5.6.
    EXPECT_EQ(t.Pair(t.Exif(ShutterSpeed)),
              (std::vector<uint32_t>{static_cast<uint32_t>(std::lround(std::log2(160.0) * 65536)), 65536}));
    EXPECT_EQ(t.Pair(t.Exif(Aperture)),
              (std::vector<uint32_t>{static_cast<uint32_t>(std::lround(2 * std::log2(5.6) * 65536)), 65536}));
    EXPECT_EQ(t.Value(t.Exif(PixelX)), 3000u);
    EXPECT_EQ(t.Value(t.Exif(PixelY)), 2000u);
    EXPECT_EQ(t.Value(t.Maker(FocalArray), 1), 50u);
    // Slots 26 and 27 default to 10 and 4 (see 630); this input changes them.
    EXPECT_EQ(t.Value(t.Maker(SettingsArray), 26), 95u);
    EXPECT_EQ(t.Value(t.Maker(SettingsArray), 27), 285u);
    IfdEntry& shot = t.Maker(ShotArray);
    // Slots 4 and 5 take the aperture and exposure codes that TransferCodes checks, and slot 6
    // changes from its default 0 (see 636).
    EXPECT_EQ(t.Values(shot, 3, 6), (std::vector<uint32_t>{128, 159, 234, 0xFFFE}));
    // Slots 21 and 22 repeat the aperture and exposure codes, and slot 23 keeps 128.
    EXPECT_EQ(t.Values(shot, 21, 23), (std::vector<uint32_t>{159, 234, 128}));
}

// The FNumber and ExposureTime rationals given to the input, and the codes expected in ShotArray
// slots 4 and 5.
struct CodeCase {
    const char* name;
    std::pair<uint32_t, uint32_t> fNumber;
    std::pair<uint32_t, uint32_t> exposure;
    uint32_t apertureCode;
    uint32_t exposureCode;
};

class TransferCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(TransferCodes, RationalsAreLookedUpAsWritten)
{
    const CodeCase& c = GetParam();
    InputTiff input = Camera(1);
    input.Rational(FNumber, {c.fNumber}).Rational(ExposureTime, {c.exposure});
    Transfer t(input);
    EXPECT_EQ(t.Value(t.Maker(ShotArray), 4), c.apertureCode);
    EXPECT_EQ(t.Value(t.Maker(ShotArray), 5), c.exposureCode);
}

// Only the exact pair 56/10 with 1/160 gives 159 and 234. 28/5 has the same value as 5.6, and
// 2/320 the same as 1/160, yet both get 416 and 447, like the pair that matches no entry. So the
// lookup compares numerator and denominator as written. 10/10 and 20/10 give 0 and 0xFFE0.
INSTANTIATE_TEST_SUITE_P(Cases, TransferCodes,
                         testing::Values(CodeCase{"Listed", {56, 10}, {1, 160}, 159, 234},
                                         CodeCase{"NotReduced", {28, 5}, {2, 320}, 416, 447},
                                         CodeCase{"LongExposure", {10, 10}, {20, 10}, 0, 0xFFE0},
                                         CodeCase{"Unlisted", {57, 10}, {1, 7}, 416, 447}),
                         [](const auto& info) { return std::string(info.param.name); });

// The white-balance words after the colon, an optional LightSource, the expected ShotArray slot 7
// code, the model 1 preset record expected in the colour block, and the expected EXIF
// WhiteBalance.
struct WhiteCase {
    const char* name;
    const char* setting;
    int lightSource; // -1: no tag
    uint32_t code;
    int copiedRecord; // -1: the block stays the model's table
    uint32_t exifWhiteBalance;
};

class TransferWhiteBalance : public testing::TestWithParam<WhiteCase> {};

TEST_P(TransferWhiteBalance, CodeAndShotWhite)
{
    const WhiteCase& c = GetParam();
    InputTiff input = Camera(1);
    // A Drive Mode line comes first, so the white balance key is not at the start of the text.
    input.Ascii(1009, std::string("Drive Mode: Single\nWhite balance:") + c.setting + "\n", kPrivate);
    if (c.lightSource >= 0)
        input.Short(LightSource, {static_cast<uint16_t>(c.lightSource)});
    Transfer t(input);
    EXPECT_EQ(t.Value(t.Maker(ShotArray), 7), c.code);
    EXPECT_EQ(t.Value(t.Exif(WhiteBalance)), c.exifWhiteBalance);
    // Model 1's presets: record 3 daylight, 6 tungsten, 7 fluorescent, 9 flash; records 0 and 2 the shot.
    const std::vector<std::vector<uint32_t>> records = {
        {879, 1024, 1024, 1903, 5200}, {}, {}, {879, 1024, 1024, 1903, 5200}, {}, {},
        {623, 1024, 1024, 2602, 3200}, {1169, 1024, 1024, 2628, 5600}, {}, {927, 1024, 1024, 1789, 5800}};
    // Without a copied record, the block keeps the table's record 0, which holds the same numbers
    // as record 3.
    const std::vector<uint32_t>& shot = records[c.copiedRecord < 0 ? 0 : static_cast<size_t>(c.copiedRecord)];
    IfdEntry& block = t.Maker(ColourBlock);
    EXPECT_EQ(t.Values(block, 24, 28), shot);
    EXPECT_EQ(t.Values(block, 34, 38), shot);
}

// Auto alone gives EXIF WhiteBalance 0. Each named light copies its record with code 0. Preset
// takes code 4 for LightSource 2, 5 for 10 and 0 without the tag. Custom gives code 6 but, lacking
// tag 2124, leaves the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferWhiteBalance,
    testing::Values(WhiteCase{"Auto", " Auto", -1, 0, -1, 0}, WhiteCase{"Daylight", " Daylight", -1, 0, 3, 1},
                    WhiteCase{"Tungsten", " Tungsten", -1, 0, 6, 1},
                    WhiteCase{"Fluorescent", " Fluorescent", -1, 0, 7, 1},
                    WhiteCase{"Flash", " Flash", -1, 0, 9, 1},
                    WhiteCase{"PresetWithLightSource", " Preset", 2, 4, -1, 1},
                    WhiteCase{"PresetWithFluorescentSource", " Preset", 10, 5, -1, 1},
                    WhiteCase{"PresetWithoutLightSource", " Preset", -1, 0, -1, 1},
                    WhiteCase{"CustomWithoutItsTag", " Custom", -1, 6, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transfer, CustomWhiteComesFromPrivateTag2124)
{
    InputTiff input = Camera(2);
    // Tag 2124 holds three rationals, 512, 1024 and 2048. They come out in reverse order, 2048
    // first and 512 in slot 27, with 1024 in both middle slots and 5200 kept. Both records 0 and 2
    // get this.
    input.Ascii(1009, "White balance: Custom\n", kPrivate)
        .Rational(2124, {{512, 1}, {1024, 1}, {2048, 1}}, kPrivate, 10);
    Transfer t(input);
    EXPECT_EQ(t.Value(t.Maker(ShotArray), 7), 6u);
    EXPECT_EQ(t.Values(t.Maker(ColourBlock), 24, 28), (std::vector<uint32_t>{2048, 1024, 1024, 512, 5200}));
    EXPECT_EQ(t.Values(t.Maker(ColourBlock), 34, 38), (std::vector<uint32_t>{2048, 1024, 1024, 512, 5200}));
    // Record 1 stays model 2's.
    EXPECT_EQ(t.Values(t.Maker(ColourBlock), 29, 33), (std::vector<uint32_t>{970, 1024, 1024, 1670, 5200}));
}

TEST(Transfer, CustomWhiteWithZeroLevelLeavesTheBlock)
{
    InputTiff input = Camera(1);
    input.Ascii(1009, "White balance: Custom\n", kPrivate)
        .Rational(2124, {{0, 1}, {1024, 1}, {2048, 0}}, kPrivate, 10);
    Transfer t(input);
    EXPECT_EQ(t.Values(t.Maker(ColourBlock), 24, 28), (std::vector<uint32_t>{879, 1024, 1024, 1903, 5200}));
}

TEST(Transfer, IsoCodesFromExposureIndex)
{
    // The ISO is numerator over denominator (200/2 gives 100). The codes fit 128 + 32·log2(ISO /
    // 50) with integer division: 100/50 = 2 gives 160, and 160/50 = 3 gives 128 + 32·1.585, cut to
    // 178.
    const std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> cases = {
        // numerator, denominator, ISOSpeedRatings, ShotArray 2
        {100, 1, 100, 160}, {200, 2, 100, 160}, {160, 1, 160, 178}, {200, 1, 200, 192}, {400, 1, 400, 224},
        {40, 1, 40, 129}, // x = 40 / 50 = 0: the logarithm has no value, the default stays
    };
    for (const auto& [num, den, iso, code] : cases) {
        InputTiff input = Camera(1);
        input.Rational(ExposureIndex, {{num, den}});
        Transfer t(input);
        EXPECT_EQ(t.Value(t.Exif(IsoSpeed)), iso) << num << "/" << den;
        EXPECT_EQ(t.Value(t.Maker(ShotArray), 2), code) << num << "/" << den;
    }
}

TEST(Transfer, SettingsWordsAndProgramsBecomeCodes)
{
    InputTiff input = Camera(1);
    input.Short(SelfTimer, {0})
        .Short(ExposureProgram, {1})
        .Short(MeteringMode, {3})
        .Ascii(1009, "Drive Mode: Continuous\tFocus Mode: Manual\tFlash Mode: No flash\n", kPrivate);
    Transfer t(input);
    IfdEntry& settings = t.Maker(SettingsArray);
    // Compare with the defaults at 630: slot 5 changes from 0 to 1 for Continuous, and slot 20
    // from 4.
    EXPECT_EQ(t.Value(settings, 2), 0u);
    EXPECT_EQ(t.Value(settings, 5), 1u);
    EXPECT_EQ(t.Value(settings, 7), 3u);
    EXPECT_EQ(t.Value(settings, 11), 1u);
    EXPECT_EQ(t.Value(settings, 17), 1u);
    EXPECT_EQ(t.Value(settings, 20), 4u);
    EXPECT_EQ(t.Value(settings, 32), 8u);
    // ExposureProgram 1 also gives EXIF ExposureMode 1 here, while program 6 at 546 gives 0.
    EXPECT_EQ(t.Value(t.Exif(ExposureMode)), 1u);
    EXPECT_EQ(t.Value(t.Exif(ExposureProgram)), 1u);
    EXPECT_EQ(t.Value(t.Exif(MeteringMode)), 3u);
    EXPECT_EQ(t.Value(t.Exif(Flash)), 0u);
}

TEST(Transfer, SelfTimerAndOtherProgramsAndFocus)
{
    InputTiff input = Camera(1);
    input.Short(SelfTimer, {2})
        .Short(ExposureProgram, {6})
        .Short(Flash, {16})
        .Ascii(1009, "Drive Mode: Continuous\tFocus Mode: Keep Track\tFlash Mode: No flash\n", kPrivate);
    Transfer t(input);
    IfdEntry& settings = t.Maker(SettingsArray);
    EXPECT_EQ(t.Value(settings, 2), 20u);
    EXPECT_EQ(t.Value(settings, 5), 0u) << "a self-timer shot is a single frame";
    EXPECT_EQ(t.Value(settings, 7), 1u);
    EXPECT_EQ(t.Value(settings, 11), 9u);
    EXPECT_EQ(t.Value(settings, 20), M1);
    EXPECT_EQ(t.Value(settings, 32), 1u);
    EXPECT_EQ(t.Value(t.Exif(ExposureMode)), 0u);
    EXPECT_EQ(t.Value(t.Exif(Flash)), 16u) << "the Flash tag wins over the settings text";
}

TEST(Transfer, FlashWordOtherThanNoFlashGivesOne)
{
    InputTiff input = Camera(1);
    input.Ascii(1009, "Flash Mode: Red-eye\nFocus Mode: Hold Once\n", kPrivate);
    Transfer t(input);
    EXPECT_EQ(t.Value(t.Exif(Flash)), 1u);
    EXPECT_EQ(t.Value(t.Maker(SettingsArray), 7), 0u);
    EXPECT_EQ(t.Value(t.Maker(SettingsArray), 32), 0u);
}

TEST(Transfer, SettingsTextEndsWithItsEntry)
{
    // The value of tag 1009 holds only the key; the colon and a word follow it in the file but are not
    // part of the text, so they must not be read.
    InputTiff input = Camera(1);
    // Type 2 with only the key as its value; Trailer puts ": Daylight\n" into the file after it,
    // outside the entry's count.
    input.Raw(1009, 2, "White balance", kPrivate).Trailer(": Daylight\n");
    Transfer t(input);
    // Both results keep the Auto values, showing the reader stopped at the entry's last byte.
    EXPECT_EQ(t.Value(t.Exif(WhiteBalance)), 0u);
    EXPECT_EQ(t.Values(t.Maker(ColourBlock), 24, 28), (std::vector<uint32_t>{879, 1024, 1024, 1903, 5200}));
}

TEST(Transfer, TextsDatesAndNumbers)
{
    InputTiff input = Camera(1);
    input.Ascii(Software, "1.23.4567")
        .Ascii(Artist, "Jo")
        .Ascii(DateTime, "2010:02:03 04:05:06")
        .Ascii(DateTimeOriginal, "2011")
        .Long(ImageNumber, {70000});
    Transfer t(input);
    // "Firmware Version " plus the software text is cut to 22 characters and a terminator, the
    // length of the default "Firmware Version 1.3.0".
    EXPECT_EQ(t.Bytes(t.Maker(FirmwareText)), "Firmware Version 1.23." + Z(1));
    EXPECT_EQ(t.Bytes(t.Maker(OwnerText)), "Jo" + Z(30));
    EXPECT_EQ(t.Bytes(t.Ifd0(DateTime)), "2010:02:03 04:05:06" + Z(1));
    // A short DateTimeOriginal is zero-filled to 20 bytes, unlike DateTime at 593, which keeps the
    // rest of its default.
    EXPECT_EQ(t.Bytes(t.Exif(DateTimeOriginal)), "2011" + Z(16));
    EXPECT_EQ(t.Bytes(t.Exif(DateTimeDigitized)), "2011" + Z(16));
    // 70000 = 65536 + 4464, so slots 1 and 2 take the high and low 16 bits of ImageNumber.
    EXPECT_EQ(t.Values(t.Maker(Tag147), 1, 2), (std::vector<uint32_t>{1, 4464}));
}

TEST(Transfer, ShortDateLeavesTheRestOfTheDefaultAndTextsKeepATerminator)
{
    InputTiff input = Camera(1);
    // Raw type 2 values with no terminator: 40 and 25 bytes, both longer than the 32- and 20-byte
    // outputs.
    input.Ascii(DateTime, "2010").Raw(Artist, 2, std::string(40, 'a')).Raw(DateTimeOriginal, 2, std::string(25, '9'));
    Transfer t(input);
    EXPECT_EQ(t.Bytes(t.Ifd0(DateTime)), "2010:01:23 09:04:13" + Z(1));
    // 40 bytes are cut to 31, and the last byte stays a terminator.
    EXPECT_EQ(t.Bytes(t.Maker(OwnerText)), std::string(31, 'a') + Z(1));
    EXPECT_EQ(t.Bytes(t.Exif(DateTimeOriginal)), std::string(19, '9') + Z(1));
}

TEST(Transfer, SerialNumberIsTheNumberAfterTheFirstHyphen)
{
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"AB-12345", 12345}, {"AB-12-345", 12}, {"AB12345", 372}};
    for (const auto& [text, serial] : cases) {
        InputTiff input = Camera(1);
        input.Ascii(SerialText, text);
        Transfer t(input);
        EXPECT_EQ(t.Value(t.Maker(SerialNumber)), serial) << text;
    }
}

TEST(Transfer, MissingTagsAndZeroDenominatorsKeepTheDefaults)
{
    InputTiff input = Camera(1);
    // Each rational has a zero denominator, so none of them replaces the default.
    input.Rational(ExposureTime, {{1, 0}}).Rational(FNumber, {{0, 0}}).Rational(FocalLength, {{50, 0}});
    Transfer t(input);
    EXPECT_EQ(t.Pair(t.Exif(ExposureTime)), (std::vector<uint32_t>{1, 160}));
    EXPECT_EQ(t.Pair(t.Exif(FNumber)), (std::vector<uint32_t>{4, 1}));
    // 483328 / 65536 = 7.375 and 262144 / 65536 = 4, the APEX defaults left in place.
    EXPECT_EQ(t.Pair(t.Exif(ShutterSpeed)), (std::vector<uint32_t>{483328, 65536}));
    EXPECT_EQ(t.Pair(t.Exif(Aperture)), (std::vector<uint32_t>{262144, 65536}));
    EXPECT_EQ(t.Pair(t.Exif(FocalLength)), (std::vector<uint32_t>{180, 1}));
    EXPECT_EQ(t.Value(t.Exif(IsoSpeed)), 0u);
    EXPECT_EQ(t.Value(t.Exif(Flash)), 0u);
    EXPECT_EQ(t.Value(t.Exif(WhiteBalance)), 0u);
    EXPECT_EQ(t.Value(t.Exif(ExposureMode)), 0u);
    EXPECT_EQ(t.Value(t.Exif(PixelX)), 1728u);
    EXPECT_EQ(t.Bytes(t.Exif(UserComment)), Z(264));
    EXPECT_EQ(t.Bytes(t.Ifd0(DateTime)), "2005:01:23 09:04:13" + Z(1));
    EXPECT_EQ(t.Bytes(t.Maker(FirmwareText)), "Firmware Version 1.3.0" + Z(1));
    EXPECT_EQ(t.Bytes(t.Maker(OwnerText)), Z(32));
    EXPECT_EQ(t.Value(t.Maker(SerialNumber)), 372u);
    EXPECT_EQ(t.Values(t.Maker(SettingsArray), 0, 45),
              (std::vector<uint32_t>{92, 2, 0, 4, M1, 0, 0, 4, 0, 6, 0, 1, 0, 0, 32767, 32767, 32767, 2, 2, 0, 4,
                                     M1, M1, 0, 0, 1, 10, 4, M1, 0, 0, 0, 0, M1, M1, 0, 0, 0, 0, M1, M1, 0,
                                     32767, 32767, M1, M1}));
    // Only the two constants of the shot array change.
    EXPECT_EQ(t.Values(t.Maker(ShotArray), 0, 33),
              (std::vector<uint32_t>{68, 0, 129, 128, 0, 0, 0, 0, M1, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 128, 0, 0, 248, M1, M1, M1, M1, 0, 0, 0}));
    EXPECT_EQ(t.Values(t.Maker(FocalArray), 0, 1), (std::vector<uint32_t>{0, 180}));
    // Slots 1 and 2 default to 0 and 5720; ImageNumber 70000 replaces them with 1 and 4464 (585).
    EXPECT_EQ(t.Values(t.Maker(Tag147), 0, 2), (std::vector<uint32_t>{28, 0, 5720}));
}

TEST(Transfer, BigEndianInputValuesAreConverted)
{
    InputTiff input = Camera(2, false);
    // Big-endian SHORT, LONG and RATIONAL input must come out as the same numbers as little-endian
    // input; program 8 gives SettingsArray slot 11 = 2.
    input.Rational(ExposureTime, {{1, 160}}).Long(ImageNumber, {70000}).Short(ExposureProgram, {8});
    input.Rational(2124, {{512, 1}, {1024, 1}, {2048, 1}}, kPrivate, 10).Ascii(1009, "White balance: Custom\n", kPrivate);
    Transfer t(input);
    EXPECT_EQ(t.Pair(t.Exif(ExposureTime)), (std::vector<uint32_t>{1, 160}));
    EXPECT_EQ(t.Value(t.Maker(ShotArray), 5), 234u);
    EXPECT_EQ(t.Values(t.Maker(Tag147), 1, 2), (std::vector<uint32_t>{1, 4464}));
    EXPECT_EQ(t.Value(t.Maker(SettingsArray), 11), 2u);
    EXPECT_EQ(t.Values(t.Maker(ColourBlock), 24, 28), (std::vector<uint32_t>{2048, 1024, 1024, 512, 5200}));
}
