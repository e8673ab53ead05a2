// Transfer, second half: the input's shot data and settings words recoded into the maker's arrays, the
// model's colour block with the shot's white balance, and the maker note's texts and numbers.
#include "metadata/MetadataTransfer.h"
#include "metadata/TransferValues.h"
#include "metadata/ValueText.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

namespace metadata {
namespace {
// Tags of entries in the output maker note's IFD; the array entries are written slot by slot with
// StoreValueAt.
constexpr uint16_t kSettingsArray = 1, kFocalArray = 2, kShotArray = 4, kImageTypeText = 6;
constexpr uint16_t kFirmwareText = 7, kOwnerText = 9, kSerialNumber = 12, kModelNumber = 16;
constexpr uint16_t kImageNumberArray = 147, kSensorArray = 224, kColourBlock = 16385;

// Input tags, all read from the input's IFD0.
constexpr uint16_t kSoftware = 305, kArtist = 315, kSerialText = 33405, kExposureProgram = 34850;
constexpr uint16_t kSelfTimerMode = 34859, kExposureBias = 37380, kMeteringMode = 37383;
constexpr uint16_t kLightSource = 37384, kFocalLength = 37386, kImageNumber = 37393, kExposureIndex = 37397;

// Indexed by model - 1, so model 1 takes the first number and model 2 the second.
constexpr uint32_t kModelNumbers[] = {0x80000A47, 0x80000A53};
// Written to ShotArray slots 3 and 23 on every transfer, whatever the input holds.
constexpr int16_t kNeutralCode = 128;

// SettingsArray 5 while the self-timer runs: the self-timer releases one frame, so the drive is a single
// shot whatever the drive-mode setting says.
constexpr int16_t kDriveCodeWithSelfTimer = 0;

struct MakerNoteEntries {
    IfdEntry* settings;
    IfdEntry* focal;
    IfdEntry* shot;
};

// Fills SettingsArray slots 2, 5, 7, 11, 17, 20, 26, 27 and 32. Each slot whose input is missing
// or unmappable keeps its default.
void TransferSettingsArray(TiffReader& reader, IfdEntry* settings)
{
    const std::optional<uint32_t> selfTimer = ReadValue(reader.FindInIfd0(kSelfTimerMode));
    // The self-timer value is stored ten times over (2 becomes 20). The drive code is only touched
    // when the SelfTimerMode tag is present.
    if (selfTimer) {
        StoreValueAt(settings, 2, static_cast<int32_t>(*selfTimer * 10));
        if (*selfTimer != 0)
            StoreValueAt(settings, 5, kDriveCodeWithSelfTimer);
        else if (const std::optional<std::string> drive = FindSetting(reader, "Drive Mode"))
            StoreValueAt(settings, 5, DriveModeCode(*drive));
    }
    // The focus setting is read once and used for both slot 7 and slot 32, with different manual
    // and fallback codes.
    const std::optional<std::string> focus = FindSetting(reader, "Focus Mode");
    if (focus)
        StoreValueAt(settings, 7, FocusModeCode(*focus, 3, 4));
    if (const std::optional<uint32_t> program = ReadValue(reader.FindInIfd0(kExposureProgram))) {
        const int16_t code = ExposureProgramCode(*program);
        StoreValueAt(settings, 11, code);
        // Slot 20 is written whenever slot 11 is: program 2 gives code 1 and detail 1, while
        // program 5 gives code 0 and detail -1.
        StoreValueAt(settings, 20, code == 1 ? ExposureProgramDetail(*program) : -1);
    }
    if (const std::optional<uint32_t> metering = ReadValue(reader.FindInIfd0(kMeteringMode)))
        if (const std::optional<int16_t> code = MeteringCode(*metering))
            StoreValueAt(settings, 17, *code);
    // The largest and smallest apertures share the aperture table; an unlisted rational gets the
    // table's last code.
    if (const std::optional<Rational> largest = ReadRational(reader.FindInPrivateIfd(kPrivateMaxAperture)))
        StoreValueAt(settings, 26, LookupCode(ApertureCodes, *largest));
    if (const std::optional<Rational> smallest = ReadRational(reader.FindInPrivateIfd(kPrivateMinAperture)))
        StoreValueAt(settings, 27, LookupCode(ApertureCodes, *smallest));
    if (focus)
        StoreValueAt(settings, 32, FocusModeCode(*focus, 8, -1));
}

// Slot 1 is the focal length as an integer quotient, so 50/1 gives 50. Slots 2 and 3 get the
// sensor size only for a known model.
void TransferFocalArray(TiffReader& reader, IfdEntry* focal, const TransferState& state)
{
    if (const std::optional<Rational> length = ReadRational(reader.FindInIfd0(kFocalLength)))
        StoreValueAt(focal, 1, static_cast<int32_t>(length->numerator / length->denominator));
    if (state.model != 0) {
        StoreValueAt(focal, 2, static_cast<int32_t>(state.sensorWidth));
        StoreValueAt(focal, 3, static_cast<int32_t>(state.sensorHeight));
    }
}

// Yields the six words only when all 24 bytes were filled. The words are reinterpreted as signed,
// so 0xFFFFFFFF becomes -1.
std::optional<CustomWhite> ReadCustomWhite(TiffReader& reader)
{
    const IfdEntry* entry = reader.FindInPrivateIfd(kPrivateCustomWhite);
    // Six signed 32-bit numbers: only 4- and 8-byte types hold them in units the reader converts.
    if (entry == nullptr || (TypeSize(entry->Type()) != 4 && TypeSize(entry->Type()) != 8))
        return std::nullopt;
    uint32_t words[6] = {};
    if (entry->GetValues(words, sizeof words) != sizeof words)
        return std::nullopt;
    CustomWhite white{};
    for (size_t i = 0; i < white.size(); ++i)
        white[i] = static_cast<int32_t>(words[i]);
    return white;
}

// ShotArray 7 and the colour block: the white-balance code and the model's colours with the shot's white.
void TransferWhiteBalance(TiffReader& reader, Ifd* makerNote, IfdEntry* shot, const TransferState& state)
{
    const std::optional<std::string> white = FindSetting(reader, "White balance");
    // ShotArray 7 is written for any model; only the colour block below needs a known one.
    if (white)
        StoreValueAt(shot, 7, WhiteBalanceCode(*white, ReadValue(reader.FindInIfd0(kLightSource))));
    if (state.model == 0)
        return;
    // Starts from model 1's or model 2's table and only then applies the shot's white balance; the
    // whole block is stored.
    colour::Block block = state.model == 1 ? ColourTable1 : ColourTable2;
    if (white)
        ApplyWhiteBalance(*white, block, ReadCustomWhite(reader));
    if (IfdEntry* entry = OutputEntry(makerNote, kColourBlock))
        entry->SetValues(block.data(), static_cast<uint32_t>(sizeof block));
}

void TransferShotArray(TiffReader& reader, Ifd* makerNote, IfdEntry* shot, const TransferState& state)
{
    // An exposure index of 400/1 gives ISO code 224; a quotient below 50 leaves slot 2 at its
    // default.
    if (const std::optional<Rational> index = ReadRational(reader.FindInIfd0(kExposureIndex)))
        if (const std::optional<int16_t> iso = IsoCode(*index))
            StoreValueAt(shot, 2, *iso);
    StoreValueAt(shot, 3, kNeutralCode);
    // Each code is looked up once and written twice: the aperture code to slots 4 and 21, and the
    // exposure-time code to slots 5 and 22.
    std::optional<int16_t> apertureCode, exposureCode;
    if (state.fNumber)
        apertureCode = LookupCode(ApertureCodes, *state.fNumber);
    if (state.exposureTime)
        exposureCode = LookupCode(ExposureCodes, *state.exposureTime);
    if (apertureCode)
        StoreValueAt(shot, 4, *apertureCode);
    if (exposureCode)
        StoreValueAt(shot, 5, *exposureCode);
    // The bias is read as signed 16-bit halves, so a numerator of 0xFFFFFFFE over 1 stores -2 in
    // slot 6.
    if (const std::optional<Rational> bias = ReadRational(reader.FindInIfd0(kExposureBias)))
        if (const std::optional<int32_t> steps = SignedShortQuotient(*bias))
            StoreValueAt(shot, 6, *steps);
    TransferWhiteBalance(reader, makerNote, shot, state);
    if (apertureCode)
        StoreValueAt(shot, 21, *apertureCode);
    if (exposureCode)
        StoreValueAt(shot, 22, *exposureCode);
    StoreValueAt(shot, 23, kNeutralCode);
}

void TransferTexts(TiffReader& reader, Ifd* makerNote, const TransferState& state)
{
    // The same "Make Model" text that IFD0 Model gets.
    if (const std::optional<std::string> text = MakeAndModel(state))
        StoreText(OutputEntry(makerNote, kImageTypeText), *text);
    if (IfdEntry* software = reader.FindInIfd0(kSoftware))
        StoreText(OutputEntry(makerNote, kFirmwareText), "Firmware Version " + ReadText(software, 20));
    if (IfdEntry* artist = reader.FindInIfd0(kArtist))
        OverwriteText(OutputEntry(makerNote, kOwnerText), ReadText(artist, 32));
    // The serial text reads like "AB-12345": the number after the first hyphen is the serial number.
    if (IfdEntry* serial = reader.FindInIfd0(kSerialText)) {
        const std::string text = ReadText(serial, 32);
        const size_t hyphen = text.find('-');
        IfdEntry* output = OutputEntry(makerNote, kSerialNumber);
        // Only the text after the first hyphen is parsed. Without a hyphen, or without the output
        // entry, nothing is stored.
        if (hyphen != std::string::npos && output != nullptr)
            SetValuesFromText(*output, text.c_str() + hyphen + 1);
    }
}

void TransferNumbers(TiffReader& reader, Ifd* makerNote, const TransferState& state)
{
    // Only known models get a model number.
    if (state.model != 0)
        StoreValue(OutputEntry(makerNote, kModelNumber), kModelNumbers[state.model - 1]);
    if (const std::optional<uint32_t> number = ReadValue(reader.FindInIfd0(kImageNumber))) {
        IfdEntry* entry = OutputEntry(makerNote, kImageNumberArray);
        // The image number is split into its high and low 16 bits: 131077 (0x00020005) stores 2 in
        // slot 1 and 5 in slot 2.
        StoreValueAt(entry, 1, static_cast<int32_t>(*number >> 16));
        StoreValueAt(entry, 2, static_cast<int32_t>(*number & 0xFFFF));
    }
    if (state.model != 0) {
        // Known models only. For width 3048, slot 7 gets 3043, and slots 5 and 6 get 4.
        IfdEntry* sensor = OutputEntry(makerNote, kSensorArray);
        const int32_t width = static_cast<int32_t>(state.sensorWidth);
        const int32_t height = static_cast<int32_t>(state.sensorHeight);
        // The active area: four photosites in from the top left, five from the far edges.
        const int32_t values[][2] = {{1, width}, {2, height}, {5, 4}, {6, 4}, {7, width - 5}, {8, height - 5}};
        for (const auto& [index, value] : values)
            StoreValueAt(sensor, static_cast<uint32_t>(index), value);
    }
}
} // namespace

// Needs the state left by TransferIfd0AndExif. Each step looks up its own entries in the maker
// note's first IFD through OutputEntry.
void TransferMakerNote(TiffReader& reader, TiffWriter& writer, const TransferState& state)
{
    Ifd* makerNote = writer.MakerNoteChain().GetIfd(0);
    TransferSettingsArray(reader, OutputEntry(makerNote, kSettingsArray));
    TransferFocalArray(reader, OutputEntry(makerNote, kFocalArray), state);
    TransferShotArray(reader, makerNote, OutputEntry(makerNote, kShotArray), state);
    TransferTexts(reader, makerNote, state);
    TransferNumbers(reader, makerNote, state);
}
} // namespace metadata
