// Transfer, first half: the input's IFD0 tags and settings words into IFD0 and the EXIF IFD of the output.
#include "metadata/MetadataTransfer.h"
#include "metadata/SettingsText.h"
#include "metadata/TransferValues.h"
#include "metadata/ValueText.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

#include <array>
#include <cstring>
#include <vector>

namespace metadata {
namespace {
constexpr uint16_t kMake = 271, kModel = 272, kDateTime = 306, kImageDescription = 270;
constexpr uint16_t kExposureTime = 33434, kFNumber = 33437, kExposureProgram = 34850, kIsoSpeed = 34855;
constexpr uint16_t kDateTimeOriginal = 36867, kDateTimeDigitized = 36868, kShutterSpeed = 37377;
constexpr uint16_t kAperture = 37378, kExposureBias = 37380, kMeteringMode = 37383, kFlash = 37385;
constexpr uint16_t kFocalLength = 37386, kUserComment = 37510, kPixelX = 40962, kPixelY = 40963;
constexpr uint16_t kFocalPlaneX = 41486, kFocalPlaneY = 41487, kExposureMode = 41986, kWhiteBalance = 41987;
constexpr uint16_t kExposureIndex = 37397;

// Nineteen characters of an EXIF date of the form "YYYY:MM:DD HH:MM:SS" plus the terminating NUL.
constexpr size_t kDateTimeBytes = 20;
// Size of the whole UserComment value. It is always written in full, so the text gets at most 264
// - 7 = 257 bytes.
constexpr size_t kUserCommentBytes = 264;
// The description starts at byte 7 of the comment (not 8, as an EXIF character-code prefix would have it);
// files written so far carry it there.
constexpr size_t kUserCommentTextStart = 7;

// One known model text, with its model number (kept in TransferState.model) and its sensor width
// and height. These feed the focal-plane resolutions, the focal and sensor arrays and the choice
// of colour table.
struct ModelInfo {
    const char* text;
    int model;
    uint32_t width;
    uint32_t height;
};
constexpr std::array<ModelInfo, 2> kModels{{{"ZYL T7100C", 1, 1736, 1160}, {"ZYL T7700C", 2, 3048, 2016}}};

// Writes only when ReadRational yields a value; otherwise the output keeps its default. CopyValue
// below does the same for integer values.
void CopyRational(IfdEntry* input, IfdEntry* output)
{
    if (const std::optional<Rational> r = ReadRational(input))
        StoreRational(output, r->numerator, r->denominator);
}

void CopyValue(IfdEntry* input, IfdEntry* output)
{
    if (const std::optional<uint32_t> v = ReadValue(input))
        StoreValue(output, *v);
}

// Focal-plane resolution of one sensor side: photosites per inch as (side × 1000) / (side × 1000 / 25.4).
// The denominator is side × 10000 / 254 in integers, which truncates exactly where the decimal does.
void StoreFocalPlaneResolution(IfdEntry* entry, uint32_t side)
{
    // Example for a side of 2016: 2,016,000 / (20,160,000 / 254 = 79,370), about 25.4.
    const uint64_t numerator = uint64_t{side} * 1000;
    StoreRational(entry, static_cast<uint32_t>(numerator), static_cast<uint32_t>(uint64_t{side} * 10000 / 254));
}

// Builds a zero-filled 264-byte block with the description at byte 7 and stores all of it. Bytes 0
// to 6 and everything after the text stay zero. Nothing is written unless both entries exist.
void StoreUserComment(IfdEntry* output, IfdEntry* description)
{
    if (description == nullptr || output == nullptr)
        return;
    std::array<char, kUserCommentBytes> block{};
    // The limit is sized so that text starting at byte 7 ends by the block's last byte.
    const std::string text = ReadText(description, kUserCommentBytes - kUserCommentTextStart);
    std::memcpy(block.data() + kUserCommentTextStart, text.data(), text.size());
    output->SetValues(block.data(), static_cast<uint32_t>(block.size()));
}

// Fills the shared state before any transfer step runs. A Model text that matches no known model
// leaves the model and the sensor size at 0, which later steps treat as unknown.
void ReadWorkingValues(TiffReader& reader, TransferState& state)
{
    if (IfdEntry* make = reader.FindInIfd0(kMake))
        state.make = ReadText(make, 6);
    if (IfdEntry* model = reader.FindInIfd0(kModel))
        state.modelText = ReadText(model, 20);
    for (const ModelInfo& info : kModels) {
        // Only a whole-text match counts; a model text with extra characters matches neither
        // entry.
        if (state.modelText && *state.modelText == info.text) {
            state.model = info.model;
            state.sensorWidth = info.width;
            state.sensorHeight = info.height;
        }
    }
    // Kept for the APEX values here and for the aperture and exposure codes of the maker note.
    state.exposureTime = ReadRational(reader.FindInIfd0(kExposureTime));
    state.fNumber = ReadRational(reader.FindInIfd0(kFNumber));
}

void TransferIfd0(TiffReader& reader, Ifd* ifd0, const TransferState& state)
{
    // Model gets "Make Model", and only when both texts were read.
    if (const std::optional<std::string> text = MakeAndModel(state))
        StoreText(OutputEntry(ifd0, kModel), *text);
    // A shorter date leaves the rest of the default behind it, as the value text rule does.
    if (IfdEntry* dateTime = reader.FindInIfd0(kDateTime))
        OverwriteText(OutputEntry(ifd0, kDateTime), ReadText(dateTime, kDateTimeBytes));
}

void TransferExposure(TiffReader& reader, Ifd* exif, const TransferState& state)
{
    CopyRational(reader.FindInIfd0(kExposureTime), OutputEntry(exif, kExposureTime));
    CopyRational(reader.FindInIfd0(kFNumber), OutputEntry(exif, kFNumber));
    CopyValue(reader.FindInIfd0(kExposureProgram), OutputEntry(exif, kExposureProgram));
    // The ISO value is the integer quotient of the exposure index: 400/1 gives 400, and 1000/3
    // gives 333.
    if (const std::optional<Rational> index = ReadRational(reader.FindInIfd0(kExposureIndex)))
        StoreValue(OutputEntry(exif, kIsoSpeed), index->numerator / index->denominator);
    // Both output dates take the one original date.
    if (IfdEntry* original = reader.FindInIfd0(kDateTimeOriginal)) {
        const std::string date = ReadText(original, kDateTimeBytes);
        StoreText(OutputEntry(exif, kDateTimeOriginal), date);
        StoreText(OutputEntry(exif, kDateTimeDigitized), date);
    }
    // APEX values of the shot: Tv = -log2 t and Av = 2 log2 N over 65536, like the defaults.
    if (state.exposureTime)
        if (const std::optional<int32_t> tv = ShutterSpeedApex(*state.exposureTime))
            StoreRational(OutputEntry(exif, kShutterSpeed), static_cast<uint32_t>(*tv), kApexDenominator);
    // ApertureApex refuses values below f/1, so av is not negative here. For example, f/4 (4/1)
    // gives 2 × 2 = 4, stored as 262144 / 65536.
    if (state.fNumber)
        if (const std::optional<int32_t> av = ApertureApex(*state.fNumber))
            StoreRational(OutputEntry(exif, kAperture), static_cast<uint32_t>(*av), kApexDenominator);
    CopyRational(reader.FindInIfd0(kExposureBias), OutputEntry(exif, kExposureBias));
    CopyValue(reader.FindInIfd0(kMeteringMode), OutputEntry(exif, kMeteringMode));
}

void TransferFlashAndLens(TiffReader& reader, Ifd* exif)
{
    // The Flash tag wins. Only without it does the settings word decide: any text containing "No
    // flash" gives 0, and any other text gives 1.
    if (IfdEntry* flash = reader.FindInIfd0(kFlash))
        CopyValue(flash, OutputEntry(exif, kFlash));
    else if (const std::optional<std::string> mode = FindSetting(reader, "Flash Mode"))
        StoreValue(OutputEntry(exif, kFlash), mode->find("No flash") != std::string::npos ? 0 : 1);
    CopyRational(reader.FindInIfd0(kFocalLength), OutputEntry(exif, kFocalLength));
    // The description becomes the user comment; StoreUserComment returns early when either entry
    // is missing.
    StoreUserComment(OutputEntry(exif, kUserComment), reader.FindInIfd0(kImageDescription));
}

void TransferImageAndMode(TiffReader& reader, Ifd* exif, const TransferState& state)
{
    CopyValue(reader.FindInPrivateIfd(kPrivatePixelXDimension), OutputEntry(exif, kPixelX));
    CopyValue(reader.FindInPrivateIfd(kPrivatePixelYDimension), OutputEntry(exif, kPixelY));
    // Unknown models keep the default focal-plane resolutions.
    if (state.model != 0) {
        StoreFocalPlaneResolution(OutputEntry(exif, kFocalPlaneX), state.sensorWidth);
        StoreFocalPlaneResolution(OutputEntry(exif, kFocalPlaneY), state.sensorHeight);
    }
    // ExposureMode is 1 only for exposure program 1, and 0 for every other program.
    if (const std::optional<uint32_t> program = ReadValue(reader.FindInIfd0(kExposureProgram)))
        StoreValue(OutputEntry(exif, kExposureMode), *program == 1 ? 1 : 0);
    // "Auto" anywhere in the setting gives 0 and any other text gives 1; without the key the
    // default stays.
    if (const std::optional<std::string> white = FindSetting(reader, "White balance"))
        StoreValue(OutputEntry(exif, kWhiteBalance), white->find("Auto") != std::string::npos ? 0 : 1);
}
} // namespace

std::optional<std::string> MakeAndModel(const TransferState& state)
{
    if (!state.make || !state.modelText)
        return std::nullopt;
    // The two texts are joined with one space, so "ABC" and "X1" give "ABC X1".
    return *state.make + " " + *state.modelText;
}

std::optional<std::string> FindSetting(TiffReader& reader, const char* key)
{
    IfdEntry* entry = reader.FindInPrivateIfd(kPrivateSettingsText);
    if (entry == nullptr || key == nullptr)
        return std::nullopt;
    // The text is bounded by its own entry: bytes past the value belong to something else.
    std::vector<char> block(kSettingsWindow, '\0');
    // got is the count GetValues reports filled, so the search sees only the entry's own value and
    // not the zero padding after it.
    const uint32_t got = entry->GetValues(block.data(), static_cast<uint32_t>(block.size()));
    return FindSettingInBlock(std::string_view(block.data(), got), key);
}

void TransferIfd0AndExif(TiffReader& reader, TiffWriter& writer, TransferState& state)
{
    // ReadWorkingValues must run first, because the IFD0 and EXIF steps read the model, make and
    // exposure values it leaves in state.
    ReadWorkingValues(reader, state);
    TransferIfd0(reader, writer.MainChain().GetIfd(0), state);
    Ifd* exif = writer.ExifChain().GetIfd(0);
    TransferExposure(reader, exif, state);
    TransferFlashAndLens(reader, exif);
    TransferImageAndMode(reader, exif, state);
}

void TransferMetadata(TiffReader& reader, TiffWriter& writer)
{
    // The IFD0/EXIF half fills the state and the maker-note half only reads it, so the two calls
    // must stay in this order.
    TransferState state;
    TransferIfd0AndExif(reader, writer, state);
    TransferMakerNote(reader, writer, state);
}
} // namespace metadata
