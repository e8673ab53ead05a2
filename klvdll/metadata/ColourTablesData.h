// The colour block of the maker note for each model: white-balance records, colour-temperature records and
// the model's matrix values, set into the fixed 653-value layout that both models share.
// Layout (index = position among the 653 SHORT values):
//   0..23     two copies of a 12-value block common to both models
//   24..163   28 white-balance records (red, green, green, blue, kelvin); 0 and 2 hold the shot's white,
//             3, 6, 7 and 9 the daylight, tungsten, fluorescent and flash presets
//   164..223  15 records (three levels, kelvin)
//   224..285  twice: 500 and fifteen pairs 2069, 2087
//   286..627  zero
//   628..652  1024, 1024, 1024, 0, 0, 0, six model values, seven zeros, 1024, 1024, 1024, 2800, 4000, 6000
#ifndef KLV_METADATA_COLOURTABLESDATA_H
#define KLV_METADATA_COLOURTABLESDATA_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace colour {
// The 653 values the pieces below fill exactly: 24 + 140 + 60 + 62 = 286 written from the start,
// then 628 + 6 + 6 + 7 skipped + 6 = 653. A piece that changes length must change the others, or
// the writes past 285 no longer meet 628.
constexpr size_t kBlockSize = 653;
// MakeBlock never reads this; it reaches index 24 by writing the 12-value head twice, so the two
// must change together.
constexpr size_t kRecordStart = 24;
// The length of a WhiteRecord, so 28 records span 28 × 5 = 140 values, indices 24..163.
constexpr size_t kRecordSize = 5;
using Block = std::array<uint16_t, kBlockSize>;
using WhiteRecord = std::array<uint16_t, kRecordSize>;
using KelvinRecord = std::array<uint16_t, 4>;

// clang-format off
constexpr std::array<uint16_t, 12> kCommonHead{364, 400, 400, 188, 264, 468, 468, 300, 164, 500, 500, 390};

// The first model's white-balance rows. The last row is all zeros, so indices 159..163 of its
// block stay zero.
constexpr std::array<WhiteRecord, 28> kWhiteRecords1{{
    {879, 1024, 1024, 1903, 5200},
    {879, 1024, 1024, 1903, 5200},
    {879, 1024, 1024, 1903, 5200},
    {879, 1024, 1024, 1903, 5200},
    {1003, 1024, 1024, 1589, 7000},
    {936, 1024, 1024, 1742, 6000},
    {623, 1024, 1024, 2602, 3200},
    {1169, 1024, 1024, 2628, 5600},
    {879, 1024, 1024, 1903, 5200},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {927, 1024, 1024, 1789, 5800},
    {879, 1024, 1024, 1903, 5200},
    {879, 1024, 1024, 1903, 5200},
    {879, 1024, 1024, 1903, 5200},
    {879, 1024, 1024, 1903, 5200},
    {0, 0, 0, 0, 0},
}};

// The second model's white-balance rows, in the same 28-row shape as the first model's.
constexpr std::array<WhiteRecord, 28> kWhiteRecords2{{
    {970, 1024, 1024, 1670, 5200},
    {970, 1024, 1024, 1670, 5200},
    {970, 1024, 1024, 1670, 5200},
    {970, 1024, 1024, 1670, 5200},
    {1082, 1024, 1024, 1458, 7000},
    {1022, 1024, 1024, 1563, 6000},
    {735, 1024, 1024, 2044, 3200},
    {1156, 1024, 1024, 2114, 5200},
    {970, 1024, 1024, 1670, 5200},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {1001, 1024, 1024, 1598, 5650},
    {970, 1024, 1024, 1670, 5200},
    {970, 1024, 1024, 1670, 5200},
    {970, 1024, 1024, 1670, 5200},
    {970, 1024, 1024, 1670, 5200},
    {0, 0, 0, 0, 0},
}};

// Four values per row, so 15 rows fill 15 × 4 = 60 values, indices 164..223. The last field falls
// from 11109 to 2405 down the rows.
constexpr std::array<KelvinRecord, 15> kKelvinRecords1{{
    {905, 813, 50, 11109},
    {934, 771, 89, 9631},
    {989, 709, 153, 8000},
    {1045, 660, 210, 7000},
    {1120, 602, 281, 6000},
    {1149, 578, 310, 5600},
    {1193, 551, 347, 5200},
    {1261, 522, 395, 4755},
    {1333, 488, 447, 4317},
    {1389, 463, 486, 4029},
    {1502, 439, 546, 3681},
    {1663, 405, 626, 3236},
    {1776, 396, 670, 3039},
    {1877, 383, 710, 2861},
    {2214, 370, 815, 2405},
}};

// The second model's counterpart, with the same fifteen kelvin values in the same order.
constexpr std::array<KelvinRecord, 15> kKelvinRecords2{{
    {869, 851, 10, 11109},
    {890, 813, 42, 9631},
    {928, 760, 92, 8000},
    {969, 719, 137, 7000},
    {1023, 671, 194, 6000},
    {1050, 652, 217, 5600},
    {1081, 628, 247, 5200},
    {1124, 603, 283, 4755},
    {1184, 578, 326, 4317},
    {1222, 560, 354, 4029},
    {1311, 541, 404, 3681},
    {1413, 514, 463, 3236},
    {1484, 506, 496, 3039},
    {1555, 501, 526, 2861},
    {1776, 500, 604, 2405},
}};

// Written at indices 634..639, between the 1024, 1024, 1024, 0, 0, 0 run and the seven zeros.
constexpr std::array<uint16_t, 6> kModelValues1{1683, 403, 1193, 551, 989, 709};
// The second model's six values for the same indices 634..639.
constexpr std::array<uint16_t, 6> kModelValues2{1426, 513, 1081, 628, 928, 760};
// clang-format on

// Sets the rows above into the shared layout.
constexpr Block MakeBlock(const std::array<WhiteRecord, 28>& white, const std::array<KelvinRecord, 15>& kelvin,
                          const std::array<uint16_t, 6>& modelValues)
{
    // Zero-initialised, so the gap 286..627 and the seven values skipped at 640..646 need no
    // writes.
    Block b{};
    size_t i = 0;
    // Two passes of 12 leave i at 24, the record start.
    for (int copy = 0; copy < 2; ++copy)
        for (uint16_t v : kCommonHead)
            b[i++] = v;
    // 28 records of 5 values each leave i at 164.
    for (const WhiteRecord& r : white)
        for (uint16_t v : r)
            b[i++] = v;
    // 15 records of 4 values each leave i at 224.
    for (const KelvinRecord& r : kelvin)
        for (uint16_t v : r)
            b[i++] = v;
    // Each copy writes 1 + 15 × 2 = 31 values, so the two copies end with i at 286.
    for (int copy = 0; copy < 2; ++copy) {
        b[i++] = 500;
        for (int pair = 0; pair < 15; ++pair) {
            b[i++] = 2069;
            b[i++] = 2087;
        }
    }
    // 286..627 stay zero.
    i = 628;
    // Indices 628..633.
    for (uint16_t v : {1024, 1024, 1024, 0, 0, 0})
        b[i++] = v;
    // Indices 634..639.
    for (uint16_t v : modelValues)
        b[i++] = v;
    // Skips 640..646, which stay zero, so the last six values land at 647..652.
    i += 7;
    for (uint16_t v : {1024, 1024, 1024, 2800, 4000, 6000})
        b[i++] = v;
    return b;
}
} // namespace colour

// Computed at compile time; DefaultTagsData widens it to int32 for maker-note tag 16385.
constexpr colour::Block ColourTable1 =
    colour::MakeBlock(colour::kWhiteRecords1, colour::kKelvinRecords1, colour::kModelValues1);
// The same layout built from the second model's rows.
constexpr colour::Block ColourTable2 =
    colour::MakeBlock(colour::kWhiteRecords2, colour::kKelvinRecords2, colour::kModelValues2);

#endif
