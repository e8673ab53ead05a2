// The tag dictionary as data: one row per tag and IFD kind, grouped the way the tags occur in files.
// A lookup takes the first row of a tag, so the groups after the first mention of a tag (thumbnail, RGB,
// raw and EXIF IFDs, interoperability) only document where else the tag lives; they never decide a type.
// The maker-note group comes first: its tags below 254 and 16385 to 16388 share numbers with GPS and
// interoperability tags, and the maker note is what the output carries under those numbers.
#ifndef KLV_METADATA_TAGDICTIONARYDATA_H
#define KLV_METADATA_TAGDICTIONARYDATA_H

#include "metadata/TagDictionary.h"

#include <array>

namespace tagdict {
constexpr uint16_t BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SBYTE = 6, UNDEFINED = 7,
                   SSHORT = 8, SLONG = 9, SRATIONAL = 10;
constexpr uint16_t SOL = SHORT_OR_LONG;

// clang-format off
constexpr std::array<TagTemplate, 212> kTagDictionary{{
    // Maker-note IFD: camera settings, focal, shot and sensor arrays, texts, colour and tone tables.
    {1, SHORT, 46},          // SettingsArray
    {2, SHORT, 4},           // FocalArray
    {3, SHORT, 4},
    {4, SHORT, 34},          // ShotArray
    {6, ASCII, 17},          // ImageTypeText
    {7, ASCII, 23},          // FirmwareText
    {9, ASCII, 32},          // OwnerText
    {12, LONG, 1},           // SerialNumber
    {13, SHORT, 0},
    {15, SHORT, 0},
    {16, LONG, 1},           // ModelNumber
    {18, SHORT, 0},
    {19, SHORT, 4},
    {21, LONG, 1},
    {25, SHORT, 1},
    {131, LONG, 1},
    {145, SHORT, 0},
    {146, SHORT, 0},
    {147, SHORT, 14},
    {148, SHORT, 0},
    {160, SHORT, 14},
    {170, SHORT, 5},
    {208, LONG, 1},
    {224, SHORT, 17},        // SensorArray
    {16385, SHORT, 653},     // ColourBlock
    {16386, SHORT, 256},     // ToneTable
    {16387, SHORT, 0},
    {16388, SHORT, 0},
    // IFD0, TIFF 6.0 fields.
    {254, LONG, 1},          // NewSubfileType
    {256, SOL, 1},           // ImageWidth
    {257, SOL, 1},           // ImageLength
    {258, SHORT, 3},         // BitsPerSample
    {259, SHORT, 1},         // Compression
    {262, SHORT, 1},         // PhotometricInterpretation
    {270, ASCII, 0},         // ImageDescription
    {271, ASCII, 0},         // Make
    {272, ASCII, 0},         // Model
    {273, SOL, 0},           // StripOffsets
    {274, SHORT, 1},         // Orientation
    {277, SHORT, 1},         // SamplesPerPixel
    {278, SOL, 1},           // RowsPerStrip
    {279, SOL, 0},           // StripByteCounts
    {280, SHORT, 0},         // MinSampleValue
    {282, RATIONAL, 1},      // XResolution
    {283, RATIONAL, 1},      // YResolution
    {284, SHORT, 1},         // PlanarConfiguration
    {296, SHORT, 1},         // ResolutionUnit
    {301, SHORT, 0},         // TransferFunction
    {305, ASCII, 0},         // Software
    {306, ASCII, 20},        // DateTime
    {315, ASCII, 0},         // Artist
    {318, RATIONAL, 2},      // WhitePoint
    {319, RATIONAL, 6},      // PrimaryChromaticities
    {322, SOL, 1},           // TileWidth
    {323, SOL, 1},           // TileLength
    {324, LONG, 0},          // TileOffsets
    {325, SOL, 0},           // TileByteCounts
    {330, LONG, 0},          // SubIFDs
    {347, UNDEFINED, 0},     // JPEGTables
    {529, RATIONAL, 3},      // YCbCrCoefficients
    {530, SHORT, 2},         // YCbCrSubSampling
    {531, SHORT, 1},         // YCbCrPositioning
    {532, RATIONAL, 6},      // ReferenceBlackWhite
    {33432, ASCII, 0},       // Copyright
    {34665, LONG, 0},        // Exif IFD pointer
    {34853, LONG, 1},        // GPS IFD pointer
    // IFD0, TIFF/EP fields.
    {33421, SHORT, 2},       // CFARepeatPatternDim
    {33422, BYTE, 0},        // CFAPattern
    {33423, RATIONAL, 1},    // BatteryLevel
    {33434, RATIONAL, 1},    // ExposureTime
    {33437, RATIONAL, 1},    // FNumber
    {33723, LONG, 0},        // IPTC/NAA
    {34675, UNDEFINED, 0},   // InterColorProfile
    {34850, SHORT, 1},       // ExposureProgram
    {34852, ASCII, 0},       // SpectralSensitivity
    {34855, SHORT, 1},       // ISOSpeedRatings
    {34856, UNDEFINED, 0},   // OECF
    {34857, SHORT, 1},       // Interlace
    {34858, SSHORT, 1},      // TimeZoneOffset
    {34859, SHORT, 1},       // SelfTimerMode
    {36867, ASCII, 20},      // DateTimeOriginal
    {37377, RATIONAL, 1},    // ShutterSpeedValue
    {37378, RATIONAL, 1},    // ApertureValue
    {37379, SRATIONAL, 1},   // BrightnessValue
    {37380, RATIONAL, 1},    // ExposureBiasValue
    {37381, RATIONAL, 1},    // MaxApertureValue
    {37382, RATIONAL, 1},    // SubjectDistance
    {37383, SHORT, 1},       // MeteringMode
    {37384, SHORT, 1},       // LightSource
    {37385, SHORT, 1},       // Flash
    {37386, RATIONAL, 1},    // FocalLength
    {37387, RATIONAL, 1},    // FlashEnergy
    {37388, UNDEFINED, 0},   // SpatialFrequencyResponse
    {37389, UNDEFINED, 0},   // Noise
    {37390, RATIONAL, 1},    // FocalPlaneXResolution
    {37391, RATIONAL, 1},    // FocalPlaneYResolution
    {37392, SHORT, 1},       // FocalPlaneResolutionUnit
    {37393, LONG, 1},        // ImageNumber
    {37394, ASCII, 0},       // SecurityClassification
    {37395, ASCII, 0},       // ImageHistory
    {37396, SHORT, 2},       // SubjectLocation
    {37397, RATIONAL, 1},    // ExposureIndex
    {37398, BYTE, 4},        // TIFF/EPStandardID
    {37399, SHORT, 1},       // SensingMethod
    // IFD1, the thumbnail.
    {254, LONG, 1},
    {256, SOL, 1},
    {257, SOL, 1},
    {258, SHORT, 3},
    {259, SHORT, 1},
    {262, SHORT, 1},
    {273, SOL, 0},
    {274, SHORT, 1},
    {277, SHORT, 1},
    {278, SOL, 1},
    {279, SOL, 0},
    {282, RATIONAL, 1},
    {283, RATIONAL, 1},
    {284, SHORT, 1},
    {296, SHORT, 1},
    {513, LONG, 1},          // JPEGInterchangeFormat
    {514, LONG, 1},          // JPEGInterchangeFormatLength
    {529, RATIONAL, 3},
    {530, SHORT, 2},
    {531, SHORT, 1},
    {532, RATIONAL, 6},
    // IFD2, the RGB image.
    {254, LONG, 1},
    {256, SOL, 1},
    {257, SOL, 1},
    {258, SHORT, 3},
    {259, SHORT, 1},
    {262, SHORT, 1},
    {273, SOL, 0},
    {277, SHORT, 1},
    {278, SOL, 1},
    {279, SOL, 0},
    {284, SHORT, 1},
    {50649, LONG, 1},        // private
    // IFD3, the raw image.
    {254, LONG, 1},
    {256, SOL, 1},
    {257, SOL, 1},
    {258, SHORT, 3},
    {259, SHORT, 1},
    {262, SHORT, 1},
    {273, SOL, 0},
    {274, SHORT, 1},
    {277, SHORT, 1},
    {278, SOL, 1},
    {279, SOL, 0},
    {282, RATIONAL, 1},
    {283, RATIONAL, 1},
    {284, SHORT, 1},
    {296, SHORT, 1},
    {305, ASCII, 0},
    {306, ASCII, 20},
    {330, LONG, 0},
    {33421, SHORT, 2},
    {33422, BYTE, 0},
    {37393, LONG, 1},
    {37398, BYTE, 4},
    {50648, LONG, 1},        // private
    {50656, LONG, 1},        // private
    // EXIF IFD (EXIF 2.2).
    {33434, RATIONAL, 1},
    {33437, RATIONAL, 1},
    {34850, SHORT, 1},
    {34852, ASCII, 0},
    {34855, SHORT, 1},
    {34856, UNDEFINED, 0},
    {36864, UNDEFINED, 4},   // ExifVersion
    {36867, ASCII, 20},
    {36868, ASCII, 20},      // DateTimeDigitized
    {37121, UNDEFINED, 4},   // ComponentsConfiguration
    {37122, RATIONAL, 1},    // CompressedBitsPerPixel
    {37377, SRATIONAL, 1},
    {37378, RATIONAL, 1},
    {37379, SRATIONAL, 1},
    {37380, SRATIONAL, 1},
    {37381, RATIONAL, 1},
    {37382, RATIONAL, 1},
    {37383, SHORT, 1},
    {37384, SHORT, 1},
    {37385, SHORT, 1},
    {37386, RATIONAL, 1},
    {37396, SHORT, 2},       // SubjectArea
    {37500, UNDEFINED, 0},   // MakerNote
    {37510, UNDEFINED, 264}, // UserComment
    {37520, ASCII, 0},       // SubsecTime
    {37521, ASCII, 0},       // SubsecTimeOriginal
    {37522, ASCII, 0},       // SubsecTimeDigitized
    {40960, UNDEFINED, 4},   // FlashpixVersion
    {40961, SHORT, 1},       // ColorSpace
    {40962, SHORT, 1},       // PixelXDimension
    {40963, SHORT, 1},       // PixelYDimension
    {40964, ASCII, 13},      // RelatedSoundFile
    {40965, LONG, 1},        // Interoperability IFD pointer
    {41483, RATIONAL, 1},    // FlashEnergy
    {41484, UNDEFINED, 0},   // SpatialFrequencyResponse
    {41486, RATIONAL, 1},    // FocalPlaneXResolution
    {41487, RATIONAL, 1},    // FocalPlaneYResolution
    {41488, SHORT, 1},       // FocalPlaneResolutionUnit
    {41492, SHORT, 2},       // SubjectLocation
    {41493, RATIONAL, 1},    // ExposureIndex
    {41495, SHORT, 1},       // SensingMethod
    {41728, UNDEFINED, 1},   // FileSource
    {41729, UNDEFINED, 1},   // SceneType
    {41730, UNDEFINED, 0},   // CFAPattern
    {41985, SHORT, 1},       // CustomRendered
    {41986, SHORT, 1},       // ExposureMode
    {41987, SHORT, 1},       // WhiteBalance
    {41990, SHORT, 1},       // SceneCaptureType
    // Interoperability IFD: shadowed by the maker-note rows of tags 1 and 2.
    {1, ASCII, 4},           // InteroperabilityIndex
    {2, UNDEFINED, 4},       // InteroperabilityVersion
    {0, 0, 0},
}};
// clang-format on
} // namespace tagdict

#endif
