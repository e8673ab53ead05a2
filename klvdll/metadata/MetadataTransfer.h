// The transfer of the input's metadata into the output entries that FillDefaultTags created: IFD0 and the
// EXIF IFD first, then the maker note. Values only change; no entry is created, retyped or resized.
// Every step that lacks its input (a missing tag, a zero denominator, a settings key that is absent, a value
// outside what the step can map) leaves the entry's default value.
#ifndef KLV_METADATA_METADATATRANSFER_H
#define KLV_METADATA_METADATATRANSFER_H

#include "metadata/MakerNoteCodes.h"

#include <cstdint>
#include <optional>
#include <string>

class TiffReader;
class TiffWriter;

namespace metadata {
// Working values of one transfer, gathered by the IFD0/EXIF steps and used again by the maker note.
struct TransferState {
    int model = 0; // 1 or 2; 0 for a file of neither model, whose model-dependent values stay default
    uint32_t sensorWidth = 0;
    uint32_t sensorHeight = 0;
    std::optional<std::string> make;      // at most 6 bytes of the input's Make
    std::optional<std::string> modelText; // at most 20 bytes of the input's Model
    std::optional<Rational> exposureTime;
    std::optional<Rational> fNumber;
};

// Tags of the camera's private IFD.
constexpr uint16_t kPrivatePixelXDimension = 1005;
constexpr uint16_t kPrivatePixelYDimension = 1006;
constexpr uint16_t kPrivateSettingsText = 1009;
constexpr uint16_t kPrivateMaxAperture = 1016;
constexpr uint16_t kPrivateMinAperture = 1017;
constexpr uint16_t kPrivateCustomWhite = 2124;

// The value of a key in the settings text (tag 1009 of the private IFD), searched within the first
// 1000 bytes of that entry's value.
std::optional<std::string> FindSetting(TiffReader& reader, const char* key);

// "Make Model": the text both IFD0 Model and the maker note's ImageTypeText carry.
std::optional<std::string> MakeAndModel(const TransferState& state);

void TransferMetadata(TiffReader& reader, TiffWriter& writer);
void TransferIfd0AndExif(TiffReader& reader, TiffWriter& writer, TransferState& state);
void TransferMakerNote(TiffReader& reader, TiffWriter& writer, const TransferState& state);
} // namespace metadata

#endif
