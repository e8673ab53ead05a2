// The default content of every output IFD, row by row in the order the entries appear in the file.
// A row either gives a value text (parsed by the value text notation), numbers (one per value, rationals as
// numerator and denominator), raw bytes, or nothing (the zero-filled value stays).
#ifndef KLV_METADATA_DEFAULTTAGSDATA_H
#define KLV_METADATA_DEFAULTTAGSDATA_H

#include "metadata/ColourTablesData.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace defaults {
enum class Chain : uint8_t { Main, Exif, MakerNote, Interop };

// Type request that leaves the type to the dictionary.
constexpr uint16_t kDictionaryType = 0xFFFF;
constexpr uint16_t BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, UNDEFINED = 7, SRATIONAL = 10;

struct DefaultTag {
    Chain chain;
    uint8_t ifd;
    uint16_t tag;
    uint16_t type;                   // the type asked for, or kDictionaryType
    const char* text = nullptr;      // value text
    std::span<const int32_t> numbers{}; // values stored after creation
    std::string_view bytes{};        // bytes stored after creation
    uint16_t count = 0;              // nonzero: the entry's count is set to this and its value area renewed
};

template <size_t N> constexpr std::array<int32_t, N> Widen(const std::array<uint16_t, N>& values)
{
    std::array<int32_t, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = values[i];
    return out;
}

constexpr std::array<int32_t, 256> MakeToneTable()
{
    std::array<int32_t, 256> out{};
    for (int32_t i = 0; i < 256; ++i)
        out[static_cast<size_t>(i)] = 4 * i;
    return out;
}

// clang-format off
constexpr std::array<int32_t, 2> kExposureTime{1, 160};
constexpr std::array<int32_t, 2> kFNumber{4, 1};
constexpr std::array<int32_t, 1> kExposureProgram{3};
constexpr std::array<int32_t, 4> kComponentsConfiguration{1, 2, 3, 0};
constexpr std::array<int32_t, 2> kShutterSpeedValue{0x76000, 0x10000}; // 7.375: 1/160 s
constexpr std::array<int32_t, 2> kApertureValue{0x40000, 0x10000};     // 4.0: f/4
constexpr std::array<int32_t, 2> kExposureBiasValue{0, 1};
constexpr std::array<int32_t, 2> kFocalLength{180, 1};
constexpr std::array<int32_t, 2> kFocalPlaneXResolution{1736000, 44094400};
constexpr std::array<int32_t, 2> kFocalPlaneYResolution{1160000, 29464000};
constexpr std::string_view kDateTime{"2005:01:23 09:04:13\0", 20};

constexpr std::array<int32_t, 46> kSettingsArray{
    92, 2, 0, 4, -1, 0, 0, 4, 0, 6, 0, 1, 0, 0, 32767, 32767, 32767, 2, 2, 0, 4, -1, -1, 0, 0, 1, 10, 4,
    -1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, -1, -1, 0, 32767, 32767, -1, -1};
constexpr std::array<int32_t, 4> kFocalArray{0, 180, 1736, 1160};
constexpr std::array<int32_t, 4> kTag3{0, 0, 0, 0};
constexpr std::array<int32_t, 34> kShotArray{
    68, 0, 129, 0, 0, 0, 0, 0, -1, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 248, -1, -1, -1, -1, 0,
    0, 0};
constexpr std::array<int32_t, 4> kTag19{0, 159, 7, 112};
constexpr std::array<int32_t, 14> kTag147{28, 0, 5720, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<int32_t, 14> kTag160{28, 0, 0, 0, 0, 0, 0, 0, -1, 5200, 1, 0, 0, 0};
constexpr std::array<int32_t, 5> kTag170{10, 879, 1024, 1024, 1903};
constexpr std::array<int32_t, 17> kSensorArray{34, 1736, 1160, 1, 0, 4, 4, 1731, 1155, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<int32_t, colour::kBlockSize> kColourBlock = Widen(ColourTable1);
constexpr std::array<int32_t, 256> kToneTable = MakeToneTable();
// ImageTypeText and FirmwareText come from 18- and 24-byte buffers of which the entries keep 17 and 23.
constexpr std::string_view kImageTypeText{"Vardo ZYL T7100C\0", 18};
constexpr std::string_view kFirmwareText{"Firmware Version 1.3.0\0", 24};

constexpr DefaultTag kDefaultTags[] = {
    // IFD0: the preview image.
    {Chain::Main, 0, 256, SHORT, "156"},                    // ImageWidth
    {Chain::Main, 0, 257, SHORT, "104"},                    // ImageLength
    {Chain::Main, 0, 258, SHORT, "8(8h),8(8h),8(8h)"},      // BitsPerSample
    {Chain::Main, 0, 259, SHORT, "6(6h)"},                  // Compression
    {Chain::Main, 0, 271, ASCII, "Vardo"},                  // Make
    {Chain::Main, 0, 272, ASCII, "Vardo ZYL T7100C"},       // Model
    {Chain::Main, 0, 273, LONG, "0"},                       // StripOffsets
    {Chain::Main, 0, 274, SHORT, "1"},                      // Orientation
    {Chain::Main, 0, 279, LONG, "0"},                       // StripByteCounts
    {Chain::Main, 0, 282, RATIONAL, "72/1"},                // XResolution
    {Chain::Main, 0, 283, RATIONAL, "72/1"},                // YResolution
    {Chain::Main, 0, 296, SHORT, "2(2h)"},                  // ResolutionUnit
    {Chain::Main, 0, 306, ASCII, "2005:01:23 09:04:13"},    // DateTime
    {Chain::Main, 0, 34665, LONG, "0"},                     // Exif IFD pointer
    // IFD1: the thumbnail.
    {Chain::Main, 1, 513, LONG, "0"},                       // JPEGInterchangeFormat
    {Chain::Main, 1, 514, LONG, "0"},                       // JPEGInterchangeFormatLength
    // IFD2: the RGB image.
    {Chain::Main, 2, 256, SHORT, "252"},
    {Chain::Main, 2, 257, SHORT, "168"},
    {Chain::Main, 2, 258, SHORT, "12(16h),12(16h),12(16h)"},
    {Chain::Main, 2, 259, SHORT, "1"},
    {Chain::Main, 2, 262, SHORT, "2"},                      // PhotometricInterpretation
    {Chain::Main, 2, 273, LONG, "0"},
    {Chain::Main, 2, 277, SHORT, "3"},                      // SamplesPerPixel
    {Chain::Main, 2, 278, SHORT, "168"},                    // RowsPerStrip
    {Chain::Main, 2, 279, LONG, "254016"},
    {Chain::Main, 2, 284, SHORT, "1"},                      // PlanarConfiguration
    {Chain::Main, 2, 50649, LONG, "2"},
    // IFD3: the raw image.
    {Chain::Main, 3, 259, SHORT, "6"},
    {Chain::Main, 3, 273, LONG, "0"},
    {Chain::Main, 3, 279, LONG, "0"},
    {Chain::Main, 3, 50648, LONG, "0"},
    {Chain::Main, 3, 50656, LONG, "2"},
    // EXIF IFD.
    {Chain::Exif, 0, 33434, RATIONAL, nullptr, kExposureTime},
    {Chain::Exif, 0, 33437, RATIONAL, nullptr, kFNumber},
    {Chain::Exif, 0, 34850, SHORT, nullptr, kExposureProgram},
    {Chain::Exif, 0, 34855, kDictionaryType, "0"},          // ISOSpeedRatings
    {Chain::Exif, 0, 36864, kDictionaryType, "0221"},       // ExifVersion
    {Chain::Exif, 0, 36867, ASCII, nullptr, {}, kDateTime}, // DateTimeOriginal
    {Chain::Exif, 0, 36868, ASCII, nullptr, {}, kDateTime}, // DateTimeDigitized
    {Chain::Exif, 0, 37121, UNDEFINED, nullptr, kComponentsConfiguration},
    {Chain::Exif, 0, 37377, SRATIONAL, nullptr, kShutterSpeedValue},
    {Chain::Exif, 0, 37378, RATIONAL, nullptr, kApertureValue},
    {Chain::Exif, 0, 37380, SRATIONAL, nullptr, kExposureBiasValue},
    {Chain::Exif, 0, 37383, kDictionaryType, "0"},          // MeteringMode
    {Chain::Exif, 0, 37385, kDictionaryType, "0"},          // Flash
    {Chain::Exif, 0, 37386, RATIONAL, nullptr, kFocalLength},
    {Chain::Exif, 0, 37500, kDictionaryType, "0"},          // MakerNote: replaced by the maker-note IFD
    {Chain::Exif, 0, 37510, UNDEFINED},                     // UserComment: 264 zero bytes
    {Chain::Exif, 0, 40960, kDictionaryType, "0100"},       // FlashpixVersion
    {Chain::Exif, 0, 40961, kDictionaryType, "1"},          // ColorSpace
    {Chain::Exif, 0, 40962, kDictionaryType, "1728"},       // PixelXDimension
    {Chain::Exif, 0, 40963, kDictionaryType, "1152"},       // PixelYDimension
    {Chain::Exif, 0, 40965, kDictionaryType, "0"},          // Interoperability IFD pointer
    {Chain::Exif, 0, 41486, RATIONAL, nullptr, kFocalPlaneXResolution},
    {Chain::Exif, 0, 41487, RATIONAL, nullptr, kFocalPlaneYResolution},
    {Chain::Exif, 0, 41488, kDictionaryType, "2"},          // FocalPlaneResolutionUnit
    {Chain::Exif, 0, 41985, kDictionaryType, "0"},          // CustomRendered
    {Chain::Exif, 0, 41986, kDictionaryType, "0"},          // ExposureMode
    {Chain::Exif, 0, 41987, kDictionaryType, "0"},          // WhiteBalance
    {Chain::Exif, 0, 41990, kDictionaryType, "0"},          // SceneCaptureType
    // Interoperability IFD: the dictionary rows of tags 1 and 2 are the maker note's, so the count is set here.
    {Chain::Interop, 0, 1, ASCII, nullptr, {}, {"R98\0", 4}, 4},    // InteroperabilityIndex
    {Chain::Interop, 0, 2, UNDEFINED, nullptr, {}, {"0100", 4}, 4}, // InteroperabilityVersion
    // Maker-note IFD, defaults of the first model. Tag 208 follows 16385 in the file.
    {Chain::MakerNote, 0, 1, SHORT, nullptr, kSettingsArray},
    {Chain::MakerNote, 0, 2, SHORT, nullptr, kFocalArray},
    {Chain::MakerNote, 0, 3, SHORT, nullptr, kTag3},
    {Chain::MakerNote, 0, 4, SHORT, nullptr, kShotArray},
    {Chain::MakerNote, 0, 6, ASCII, nullptr, {}, kImageTypeText},
    {Chain::MakerNote, 0, 7, ASCII, nullptr, {}, kFirmwareText},
    {Chain::MakerNote, 0, 9, ASCII},                        // OwnerText: 32 zero bytes
    {Chain::MakerNote, 0, 12, kDictionaryType, "372(174h)"},              // SerialNumber
    {Chain::MakerNote, 0, 16, kDictionaryType, "-2147481083(80000A05h)"}, // ModelNumber
    {Chain::MakerNote, 0, 19, SHORT, nullptr, kTag19},
    {Chain::MakerNote, 0, 21, kDictionaryType, "-1610612736(A0000000h)"},
    {Chain::MakerNote, 0, 25, kDictionaryType, "1(1h)"},
    {Chain::MakerNote, 0, 147, SHORT, nullptr, kTag147},
    {Chain::MakerNote, 0, 160, SHORT, nullptr, kTag160},
    {Chain::MakerNote, 0, 170, SHORT, nullptr, kTag170},
    {Chain::MakerNote, 0, 224, SHORT, nullptr, kSensorArray},
    {Chain::MakerNote, 0, 16385, SHORT, nullptr, kColourBlock},
    {Chain::MakerNote, 0, 208, kDictionaryType, "0(0h)"},
    {Chain::MakerNote, 0, 16386, SHORT, nullptr, kToneTable},
};
// clang-format on
} // namespace defaults

#endif
