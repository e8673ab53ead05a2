// The maker's codes: pure mappings from the input's values and settings words to maker-note values.
#ifndef KLV_METADATA_MAKERNOTECODES_H
#define KLV_METADATA_MAKERNOTECODES_H

#include "metadata/ColourTablesData.h"
#include "metadata/MakerNoteCodesData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct Rational {
    uint32_t numerator;
    uint32_t denominator;
};

// The code of the first row whose numerator and denominator equal the rational's exactly; without a match
// the last row's code.
int16_t LookupCode(std::span<const RationalCode> table, Rational r);

// The ISO code of the shot array from ExposureIndex: 32 log2(q / 50) + 128 with q the quotient of the low
// 16 bits of numerator and denominator. Nothing for a zero denominator or q / 50 below 1.
std::optional<int16_t> IsoCode(Rational exposureIndex);

// The low 16 bits of numerator and denominator as signed numbers, divided toward zero; nothing when the
// 16-bit denominator is 0.
std::optional<int32_t> SignedShortQuotient(Rational r);

// APEX values as rationals over 65536: Tv = -log2 t, Av = 2 log2 N. Nothing for a zero numerator or
// denominator, and for an aperture below f/1, whose negative value a RATIONAL cannot hold.
std::optional<int32_t> ShutterSpeedApex(Rational exposureTime);
std::optional<int32_t> ApertureApex(Rational fNumber);
constexpr int32_t kApexDenominator = 65536;

// Settings words to codes.
int16_t ExposureProgramCode(uint32_t program);           // SettingsArray 11
int16_t ExposureProgramDetail(uint32_t program);         // SettingsArray 20, when the code above is 1
std::optional<int16_t> MeteringCode(uint32_t mode);      // SettingsArray 17; nothing: keep the value
int16_t DriveModeCode(std::string_view value);           // SettingsArray 5
int16_t FocusModeCode(std::string_view value, int16_t manual, int16_t other); // SettingsArray 7 and 32
int16_t LightSourceCode(std::optional<uint32_t> lightSource); // white-balance code for "Preset"
int16_t WhiteBalanceCode(std::string_view value, std::optional<uint32_t> lightSource); // ShotArray 7

// The custom white of the private IFD: three rationals (red, green, blue) as six signed 32-bit numbers.
using CustomWhite = std::array<int32_t, 6>;

// Sets records 0 and 2 of the colour block from a white-balance setting: the custom white for "Custom",
// else the preset record of the first of "Daylight", "Tungsten", "Fluorescent", "Flash" the value
// contains; otherwise the block stays. A custom white with a zero or non-finite ratio leaves the block.
void ApplyWhiteBalance(std::string_view value, colour::Block& block, const std::optional<CustomWhite>& custom);

#endif
