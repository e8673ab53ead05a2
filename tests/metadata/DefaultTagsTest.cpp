// FillDefaultTags through a whole QRF file: every IFD holds exactly the entries of the output tables, in
// their order, with their types, counts and default values, laid out at the offsets the format gives.
// The expected rows are written out here from the tables, independently of the library's data files.
#include "QrfParse.h"

#include "driver/QrfAssembly.h"
#include "memory/KeptBlocks.h"
#include "tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// These match the TIFF field type codes, so a row's type compares directly with the type parsed
// from the file.
constexpr uint16_t ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, UNDEFINED = 7, SRATIONAL = 10;
constexpr uint32_t M1 = 0xFFFF; // -1 as a SHORT

// One expected IFD entry. An empty numbers or bytes leaves that part unchecked, so a row that
// gives neither only pins tag, type and count.
struct Row {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint32_t> numbers = {}; // expected values, when given
    std::string bytes = {};             // expected bytes, when given
};

// Builds n zero bytes with an explicit length, so terminators and zero-filled fields survive;
// appending Z(1) to a literal is what puts the ASCII terminator into the expected bytes.
std::string Z(size_t n)
{
    return std::string(n, '\0');
}

// Order matters: ExpectRows compares entry i of the parsed IFD with row i, so these rows must
// follow the written order, not just hold the same set.
const std::vector<Row> kIfd0 = {
    {256, SHORT, 1, {156}}, {257, SHORT, 1, {104}}, {258, SHORT, 3, {8, 8, 8}}, {259, SHORT, 1, {6}},
    {271, ASCII, 6, {}, std::string("Vardo") + Z(1)}, {272, ASCII, 17, {}, "Vardo ZYL T7100C" + Z(1)},
    {273, LONG, 1}, {274, SHORT, 1, {1}}, {279, LONG, 1}, {282, RATIONAL, 1, {72, 1}},
    {283, RATIONAL, 1, {72, 1}}, {296, SHORT, 1, {2}}, {306, ASCII, 20, {}, "2005:01:23 09:04:13" + Z(1)},
    {34665, LONG, 1},
};
const std::vector<Row> kIfd1 = {{513, LONG, 1}, {514, LONG, 1}};
const std::vector<Row> kIfd2 = {
    {256, SHORT, 1, {252}}, {257, SHORT, 1, {168}}, {258, SHORT, 3, {12, 12, 12}}, {259, SHORT, 1, {1}},
    {262, SHORT, 1, {2}}, {273, LONG, 1}, {277, SHORT, 1, {3}}, {278, SHORT, 1, {168}}, {279, LONG, 1},
    {284, SHORT, 1, {1}}, {50649, LONG, 1, {2}},
};
const std::vector<Row> kIfd3 = {
    {259, SHORT, 1, {6}}, {273, LONG, 1}, {279, LONG, 1}, {50648, LONG, 1, {0}}, {50656, LONG, 1, {2}},
};
// Entry 37510 is 264 zero bytes and 37500 carries a placeholder count; ExpectRows skips the count
// for 37500 and the maker-note test compares it with the IFD's span instead.
const std::vector<Row> kExif = {
    {33434, RATIONAL, 1, {1, 160}}, {33437, RATIONAL, 1, {4, 1}}, {34850, SHORT, 1, {3}},
    {34855, SHORT, 1, {0}}, {36864, UNDEFINED, 4, {}, "0221"},
    {36867, ASCII, 20, {}, "2005:01:23 09:04:13" + Z(1)}, {36868, ASCII, 20, {}, "2005:01:23 09:04:13" + Z(1)},
    {37121, UNDEFINED, 4, {}, std::string("\1\2\3\0", 4)}, {37377, SRATIONAL, 1, {483328, 65536}},
    {37378, RATIONAL, 1, {262144, 65536}}, {37380, SRATIONAL, 1, {0, 1}}, {37383, SHORT, 1, {0}},
    {37385, SHORT, 1, {0}}, {37386, RATIONAL, 1, {180, 1}},
    {37500, UNDEFINED, 0}, // count: the maker-note IFD's length, checked separately
    {37510, UNDEFINED, 264, {}, Z(264)}, {40960, UNDEFINED, 4, {}, "0100"}, {40961, SHORT, 1, {1}},
    {40962, SHORT, 1, {1728}}, {40963, SHORT, 1, {1152}}, {40965, LONG, 1},
    {41486, RATIONAL, 1, {1736000, 44094400}}, {41487, RATIONAL, 1, {1160000, 29464000}},
    {41488, SHORT, 1, {2}}, {41985, SHORT, 1, {0}}, {41986, SHORT, 1, {0}}, {41987, SHORT, 1, {0}},
    {41990, SHORT, 1, {0}},
};
// The explicit length 4 keeps the trailing zero, which the plain char pointer constructor would
// drop.
const std::vector<Row> kInterop = {{1, ASCII, 4, {}, std::string("R98\0", 4)}, {2, UNDEFINED, 4, {}, "0100"}};
// Each array whose tag the last test lists starts with its own byte length: tag 1 has 46 SHORTs,
// so 92; tag 4 has 34, so 68; tag 147 has 14, so 28. Rows 16385 and 16386 give no numbers here;
// their contents are checked by the colour-block test.
const std::vector<Row> kMakerNote = {
    {1, SHORT, 46, {92, 2, 0, 4, M1, 0, 0, 4, 0, 6, 0, 1, 0, 0, 32767, 32767, 32767, 2, 2, 0, 4, M1, M1, 0, 0,
                    1, 10, 4, M1, 0, 0, 0, 0, M1, M1, 0, 0, 0, 0, M1, M1, 0, 32767, 32767, M1, M1}},
    {2, SHORT, 4, {0, 180, 1736, 1160}},
    {3, SHORT, 4, {0, 0, 0, 0}},
    {4, SHORT, 34, {68, 0, 129, 0, 0, 0, 0, 0, M1, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    248, M1, M1, M1, M1, 0, 0, 0}},
    {6, ASCII, 17, {}, "Vardo ZYL T7100C" + Z(1)},
    {7, ASCII, 23, {}, "Firmware Version 1.3.0" + Z(1)},
    {9, ASCII, 32, {}, Z(32)},
    {12, LONG, 1, {372}},
    {16, LONG, 1, {0x80000A05}},
    {19, SHORT, 4, {0, 159, 7, 112}},
    {21, LONG, 1, {0xA0000000}},
    {25, SHORT, 1, {1}},
    {147, SHORT, 14, {28, 0, 5720, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
    {160, SHORT, 14, {28, 0, 0, 0, 0, 0, 0, 0, M1, 5200, 1, 0, 0, 0}},
    {170, SHORT, 5, {10, 879, 1024, 1024, 1903}},
    {224, SHORT, 17, {34, 1736, 1160, 1, 0, 4, 4, 1731, 1155, 0, 0, 0, 0, 0, 0, 0, 0}},
    {16385, SHORT, 653},
    {208, LONG, 1, {0}},
    {16386, SHORT, 256},
};

// ASSERT_EQ on the size returns from this helper only, so a wrong count skips the per-entry loop,
// which would otherwise index past the parsed entries, while the calling test goes on with the
// next IFD.
void ExpectRows(const ParsedIfd& ifd, const std::vector<Row>& rows, const char* name)
{
    ASSERT_EQ(ifd.entries.size(), rows.size()) << name;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ParsedEntry& e = ifd.entries[i];
        const Row& r = rows[i];
        // Labels every failure below with the IFD name, the index and the expected tag, since the
        // same loop checks all the IFDs.
        SCOPED_TRACE(std::string(name) + " entry " + std::to_string(i) + " tag " + std::to_string(r.tag));
        EXPECT_EQ(e.tag, r.tag);
        EXPECT_EQ(e.type, r.type);
        // 0x927C is 37500, the maker-note entry, whose row count is only a placeholder.
        if (r.tag != 0x927C) {
            EXPECT_EQ(e.count, r.count);
        }
        if (!r.numbers.empty()) {
            EXPECT_EQ(Numbers(e), r.numbers);
        }
        if (!r.bytes.empty()) {
            EXPECT_EQ(e.bytes, r.bytes);
        }
    }
}

// Builds a fresh file for each test: the default tags are filled, the whole QRF file is written,
// and the output is copied into file before KeptRelease, so the tests never read the released
// buffer.
class DefaultQrf : public testing::Test {
protected:
    void SetUp() override
    {
        writer.FillDefaultTags();
        const uint32_t sizes[4] = {0, 0, 0, 0};
        uint8_t* out = nullptr;
        uint32_t size = 0;
        // A nonzero return fails SetUp, and file stays empty.
        ASSERT_EQ(WriteQrfFile(writer, nullptr, sizes, &out, &size), 0);
        file.assign(out, out + size);
        KeptRelease(out);
    }
    TiffWriter writer;
    std::vector<uint8_t> file;
};
} // namespace

// IFD0 sits at 16; its 14 entries end at 16 + 2 + 168 + 4 = 190, and the out-of-line values follow
// in entry order. 190 + 6 = 196, + 6 = 202, + 17 = 219, one pad byte to 220, + 8 = 228, + 8 = 236,
// + 20 = 256, which is where the EXIF IFD must start.
TEST_F(DefaultQrf, Ifd0AndItsValuesPrecedeTheExifIfdAt256)
{
    ASSERT_GE(file.size(), 16u);
    // Reads the four little-endian bytes at offset 4, which hold the offset of the first IFD.
    EXPECT_EQ(LeAt(file, 4, 4), 16u);
    const ParsedIfd ifd0 = ParseIfd(file, 16);
    ASSERT_EQ(ifd0.entries.size(), 14u); // 16 + 2 + 14 × 12 + 4 = 190
    // BitsPerSample 6 bytes, Make 6, Model 17 and a pad byte, XResolution 8, YResolution 8, DateTime 20.
    const std::pair<uint16_t, uint32_t> offsets[] = {{258, 190}, {271, 196}, {272, 202},
                                                     {282, 220}, {283, 228}, {306, 236}};
    for (const auto& [tag, offset] : offsets)
        EXPECT_EQ(ifd0.Find(tag)->field, offset) << "tag " << tag;
    EXPECT_EQ(file[219], 0) << "pad byte behind the 17-byte Model";
    EXPECT_EQ(ifd0.Find(34665)->field, 256u);
}

// IFD0 to IFD3 are reached through each IFD's next offset, while the EXIF, Interoperability and
// maker-note IFDs are reached through the offsets stored in their pointer entries (34665, 40965
// and 37500).
TEST_F(DefaultQrf, EveryIfdHoldsExactlyTheTableEntriesInOrder)
{
    const ParsedIfd ifd0 = ParseIfd(file, 16);
    ExpectRows(ifd0, kIfd0, "IFD0");
    const ParsedIfd ifd1 = ParseIfd(file, ifd0.next);
    ExpectRows(ifd1, kIfd1, "IFD1");
    const ParsedIfd ifd2 = ParseIfd(file, ifd1.next);
    ExpectRows(ifd2, kIfd2, "IFD2");
    const ParsedIfd ifd3 = ParseIfd(file, ifd2.next);
    ExpectRows(ifd3, kIfd3, "IFD3");
    // IFD3 ends the main chain, and the EXIF IFD is not chained to anything.
    EXPECT_EQ(ifd3.next, 0u);
    EXPECT_EQ(LeAt(file, 12, 4), ifd2.next) << "header names IFD3";

    const ParsedIfd exif = ParseIfd(file, ifd0.Find(34665)->field);
    ExpectRows(exif, kExif, "EXIF");
    EXPECT_EQ(exif.next, 0u);
    const ParsedIfd interop = ParseIfd(file, exif.Find(40965)->field);
    ExpectRows(interop, kInterop, "Interoperability");

    const ParsedEntry* makerNoteEntry = exif.Find(37500);
    const ParsedIfd makerNote = ParseIfd(file, makerNoteEntry->field);
    ExpectRows(makerNote, kMakerNote, "Maker note");
    // The MakerNote entry spans the whole maker-note IFD with its values: the last value, ToneTable
    // (512 bytes), ends exactly there.
    EXPECT_EQ(makerNote.Find(16386)->field + 512, makerNoteEntry->field + makerNoteEntry->count);
}

// Walks the 653-value 16385 block by position: 24 head values, 5-value records at 24 + 5 × index
// (record 27 at 159..163), groups at 164 and 220, two 31-value halves at 224 and 255, zeros from
// 286 to 627, and 25 tail values from 628.
TEST_F(DefaultQrf, ColourBlockAndToneTableHoldTheFirstModelsDefaults)
{
    const ParsedIfd ifd0 = ParseIfd(file, 16);
    const ParsedIfd exif = ParseIfd(file, ifd0.Find(34665)->field);
    const ParsedIfd makerNote = ParseIfd(file, exif.Find(37500)->field);
    const std::vector<uint32_t> colour = Numbers(*makerNote.Find(16385));
    ASSERT_EQ(colour.size(), 653u);
    const std::vector<uint32_t> head = {364, 400, 400, 188, 264, 468, 468, 300, 164, 500, 500, 390};
    // The 12 head values appear twice, at 0..11 and at 12..23.
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(colour[i], head[i % 12]) << i;
    const std::vector<std::vector<uint32_t>> records = {
        {0, 879, 1024, 1024, 1903, 5200}, {3, 879, 1024, 1024, 1903, 5200}, {4, 1003, 1024, 1024, 1589, 7000},
        {5, 936, 1024, 1024, 1742, 6000}, {6, 623, 1024, 1024, 2602, 3200}, {7, 1169, 1024, 1024, 2628, 5600},
        {8, 879, 1024, 1024, 1903, 5200}, {9, 927, 1024, 1024, 1789, 5800}, {22, 927, 1024, 1024, 1789, 5800},
        {23, 879, 1024, 1024, 1903, 5200}, {26, 879, 1024, 1024, 1903, 5200}, {27, 0, 0, 0, 0, 0}};
    for (const auto& r : records)
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(colour[24 + 5 * r[0] + i], r[1 + i]) << "record " << r[0];
    EXPECT_EQ((std::vector<uint32_t>(colour.begin() + 164, colour.begin() + 168)),
              (std::vector<uint32_t>{905, 813, 50, 11109}));
    EXPECT_EQ((std::vector<uint32_t>(colour.begin() + 220, colour.begin() + 224)),
              (std::vector<uint32_t>{2214, 370, 815, 2405}));
    // Each half holds 500 followed by 15 pairs of 2069 and 2087, so the half at 224 ends at 254
    // and the one at 255 ends at 285, just before the zero run.
    for (size_t half : {224u, 255u}) {
        EXPECT_EQ(colour[half], 500u);
        for (size_t i = 0; i < 15; ++i) {
            EXPECT_EQ(colour[half + 1 + 2 * i], 2069u);
            EXPECT_EQ(colour[half + 2 + 2 * i], 2087u);
        }
    }
    for (size_t i = 286; i < 628; ++i)
        EXPECT_EQ(colour[i], 0u) << i;
    EXPECT_EQ((std::vector<uint32_t>(colour.begin() + 628, colour.end())),
              (std::vector<uint32_t>{1024, 1024, 1024, 0, 0, 0, 1683, 403, 1193, 551, 989, 709, 0, 0, 0, 0, 0, 0,
                                     0, 1024, 1024, 1024, 2800, 4000, 6000}));

    const std::vector<uint32_t> tone = Numbers(*makerNote.Find(16386));
    ASSERT_EQ(tone.size(), 256u);
    // Value i is 4 × i, so the table runs 0, 4, …, 1020.
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(tone[i], 4 * i);
}

// Works on the writer's in-memory maker-note IFD without writing a file; ValueSize is the entry's
// value length in bytes, so for tag 1 (46 SHORTs) the first value must read 92.
TEST(DefaultTags, ArraysStartWithTheirOwnByteLength)
{
    TiffWriter writer;
    writer.FillDefaultTags();
    Ifd* makerNote = writer.MakerNoteChain().GetIfd(0);
    ASSERT_NE(makerNote, nullptr);
    for (uint16_t tag : {1, 4, 224, 147, 160, 170}) {
        IfdEntry* entry = makerNote->FindEntry(tag);
        ASSERT_NE(entry, nullptr) << tag;
        uint32_t first = 0;
        ASSERT_EQ(entry->GetValueAt(0, first), kEntryOk);
        EXPECT_EQ(first, entry->ValueSize()) << "tag " << tag;
    }
}
