// The maker's codes for camera settings, exposure, aperture, ISO and white balance.
#include "metadata/MakerNoteCodes.h"

#include <cmath>
#include <limits>

namespace {
// A case-sensitive substring test. Every settings-word mapping below matches its words anywhere in
// the value, not against whole values.
bool Contains(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

// Keeps the low 16 bits as a signed short: 0xFFFFFFFE gives -2, and 0x00010005 gives 5.
int32_t LowSigned16(uint32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// A value in APEX units as a numerator over 65536, rounded to the nearest.
std::optional<int32_t> ApexNumerator(double apex)
{
    // An APEX value of 7 scales to 458752. A non-finite or out-of-range product gives nothing
    // instead of an undefined conversion.
    const double scaled = std::round(apex * kApexDenominator);
    if (!std::isfinite(scaled) || scaled < std::numeric_limits<int32_t>::min() ||
        scaled > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(scaled);
}

// Both halves at least 1, so neither logarithm sees a value below 1.
bool HasPositiveHalves(Rational r)
{
    return r.numerator != 0 && r.denominator != 0;
}
} // namespace

int16_t LookupCode(std::span<const RationalCode> table, Rational r)
{
    for (const RationalCode& row : table)
        if (row.numerator == r.numerator && row.denominator == r.denominator)
            return row.code;
    return table.empty() ? 0 : table.back().code;
}

// Division truncates toward zero: 7/2 gives 3, and a numerator of 0xFFFFFFFE over 1 gives -2.
std::optional<int32_t> SignedShortQuotient(Rational r)
{
    const int32_t den = LowSigned16(r.denominator);
    if (den == 0)
        return std::nullopt;
    return LowSigned16(r.numerator) / den;
}

std::optional<int16_t> IsoCode(Rational exposureIndex)
{
    const std::optional<int32_t> quotient = SignedShortQuotient(exposureIndex);
    if (!quotient)
        return std::nullopt;
    // -32768 / -1 does not fit the 16 bits the camera keeps; it wraps like the camera's own arithmetic.
    const int32_t q = LowSigned16(static_cast<uint32_t>(*quotient));
    // The integer division comes first. Quotients 50 to 99 give x = 1 and code 128; 400 gives x =
    // 8 and 32 × 3 + 128 = 224; 150 gives x = 3 and trunc(178.7) = 178. Anything below 50 gives
    // nothing.
    const int32_t x = q / 50;
    if (x < 1)
        return std::nullopt;
    return static_cast<int16_t>(std::trunc(32.0 * std::log2(static_cast<double>(x)) + 128.0));
}

std::optional<int32_t> ShutterSpeedApex(Rational t)
{
    if (!HasPositiveHalves(t))
        return std::nullopt;
    // The code computes log2 of the denominator minus log2 of the numerator, so 1/128 s gives 7
    // and 458752.
    return ApexNumerator(std::log2(static_cast<double>(t.denominator)) -
                         std::log2(static_cast<double>(t.numerator)));
}

std::optional<int32_t> ApertureApex(Rational n)
{
    // A numerator below the denominator is the below-f/1 case, so 1/2 is rejected.
    if (!HasPositiveHalves(n) || n.numerator < n.denominator)
        return std::nullopt;
    return ApexNumerator(2.0 * (std::log2(static_cast<double>(n.numerator)) -
                                std::log2(static_cast<double>(n.denominator))));
}

// Input programs 5 to 8 get their own codes. Every other value, 1 to 4 included, shares code 1,
// which ExposureProgramDetail then tells apart.
int16_t ExposureProgramCode(uint32_t program)
{
    switch (program) {
    case 5: return 0;
    case 6: return 9;
    case 7: return 8;
    case 8: return 2;
    default: return 1;
    }
}

int16_t ExposureProgramDetail(uint32_t program)
{
    switch (program) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 3;
    case 4: return 2;
    default: return -1;
    }
}

// Only modes 1 to 4 map.
std::optional<int16_t> MeteringCode(uint32_t mode)
{
    switch (mode) {
    case 1: return 2;
    case 2: return 5;
    case 3: return 1;
    case 4: return 3;
    default: return std::nullopt;
    }
}

int16_t DriveModeCode(std::string_view value)
{
    // The words are tested in order, so a value containing both counts as single; a value with
    // neither gives -1.
    if (Contains(value, "Single"))
        return 0;
    if (Contains(value, "Continuous"))
        return 1;
    return -1;
}

int16_t FocusModeCode(std::string_view value, int16_t manual, int16_t other)
{
    // The first matching word wins. Callers choose the manual and fallback codes: (3, 4) for slot
    // 7 and (8, -1) for slot 32.
    if (Contains(value, "Hold Once"))
        return 0;
    if (Contains(value, "Keep Track"))
        return 1;
    if (Contains(value, "Manual"))
        return manual;
    return other;
}

// A missing light source and any unmapped value both give 0.
int16_t LightSourceCode(std::optional<uint32_t> lightSource)
{
    if (!lightSource)
        return 0;
    switch (*lightSource) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 3;
    case 10: return 5;
    default: return 0;
    }
}

int16_t WhiteBalanceCode(std::string_view value, std::optional<uint32_t> lightSource)
{
    // "Auto" is tested first, and a value matching none of the three words also gives 0.
    if (Contains(value, "Auto"))
        return 0;
    if (Contains(value, "Preset"))
        return LightSourceCode(lightSource);
    if (Contains(value, "Custom"))
        return 6;
    return 0;
}

namespace {
void StoreShotWhite(colour::Block& block, const colour::WhiteRecord& record)
{
    // Records 0 and 2 both carry the white balance of the shot.
    for (size_t start : {colour::kRecordStart, colour::kRecordStart + 2 * colour::kRecordSize})
        for (size_t i = 0; i < colour::kRecordSize; ++i)
            block[start + i] = record[i];
}

// g / r as one rational: (gn / gd) / (rn / rd) = (gn * rd) / (gd * rn), in 64 bits so nothing overflows.
std::optional<uint16_t> RatioLevel(int32_t gn, int32_t gd, int32_t xn, int32_t xd)
{
    // A zero colour numerator makes the combined denominator 0 below, which also gives nothing.
    if (gd == 0 || xd == 0)
        return std::nullopt;
    const double num = static_cast<double>(int64_t{gn} * xd);
    const double den = static_cast<double>(int64_t{gd} * xn);
    if (den == 0.0)
        return std::nullopt;
    // The level is rounded half up in units of 1/1024: green 1/1 over red 1/2 gives 1024 × 2 +
    // 0.5, which truncates to 2048. Negative results and results above 65535 give nothing.
    const double level = std::trunc(1024.0 * (num / den) + 0.5);
    if (!std::isfinite(level) || level < 0.0 || level > 65535.0)
        return std::nullopt;
    return static_cast<uint16_t>(level);
}
} // namespace

void ApplyWhiteBalance(std::string_view value, colour::Block& block, const std::optional<CustomWhite>& custom)
{
    // "Custom" is checked before any preset word. Without a readable custom white, or when either
    // ratio fails, the block keeps the model table's values.
    if (Contains(value, "Custom")) {
        if (!custom)
            return;
        const CustomWhite& w = *custom;
        const std::optional<uint16_t> red = RatioLevel(w[2], w[3], w[0], w[1]);
        const std::optional<uint16_t> blue = RatioLevel(w[2], w[3], w[4], w[5]);
        if (red && blue)
            StoreShotWhite(block, {*red, 1024, 1024, *blue, 5200});
        return;
    }
    constexpr std::pair<std::string_view, size_t> kPresets[] = {
        {"Daylight", 3}, {"Tungsten", 6}, {"Fluorescent", 7}, {"Flash", 9}};
    // Presets are tried in list order, so a value containing both "Daylight" and "Flash" uses
    // record 3.
    for (const auto& [word, record] : kPresets) {
        if (!Contains(value, word))
            continue;
        // The preset record is copied out first because StoreShotWhite writes into the same block
        // it comes from.
        colour::WhiteRecord preset{};
        const size_t start = colour::kRecordStart + record * colour::kRecordSize;
        for (size_t i = 0; i < colour::kRecordSize; ++i)
            preset[i] = block[start + i];
        StoreShotWhite(block, preset);
        return;
    }
}
