// The reader's bit level: the two lookup levels, category 16, byte stuffing, unmatched prefixes and restarts,
// checked against bit strings laid out by hand.
#include "ReaderStreamBuilder.h"

#include "jpeg/jpgRVLC.h"

#include <gtest/gtest.h>

namespace {

// A slot with its code list and lookups, released at the end of the test.
struct Slot {
    explicit Slot(const ReaderTable& table, uint32_t firstBits = kJpgFirstLevelBits)
    {
        status = jpgBuildCodeList(&slot, table.counts.data(), table.symbols.data());
        if (status == JPG_OK)
            status = jpgBuildHuffDecoder(&slot, firstBits);
    }
    ~Slot() { jpgReleaseHuffSlot(&slot); }
    const JpgHuffDecoder* decoder() const { return slot.decoder; }
    JpgHuffSlot slot{};
    JpgStatus status = JPG_OK;
};

// A bit source over bytes given in full.
struct Source {
    explicit Source(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        jpgStreamOpenSource(&stream, bytes.data(), bytes.size());
        bits.stream = &stream;
    }
    std::vector<uint8_t> bytes;
    JpgStream stream{};
    JpgBitSource bits{};
};

// Lengths 2, 3, 4, 5 for categories 1..4, then category 0 with 9 bits, then categories 5 and 16 with 10.
ReaderTable TwoLevelTable()
{
    return {{0, 1, 1, 1, 1, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 0, 5, 16}};
}

// Category 4 with a 6-bit code: 10 bits with its additional bits, more than the first level's index.
ReaderTable SixBitCategoryFourTable()
{
    return {{0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}};
}

// Large categories on short codes, as a predictor across colours needs: 2-bit codes for 8, 9 and 15, a 9-bit
// code for 14 (23 bits with its additional bits) and 10- to 12-bit codes for the rest.
ReaderTable WideDifferenceTable()
{
    return {{0, 3, 1, 1, 1, 1, 1, 0, 1, 2, 2, 4, 0, 0, 0, 0},
            {8, 9, 15, 7, 10, 6, 11, 5, 14, 4, 16, 3, 12, 0, 1, 2, 13}};
}

bool OnFirstLevel(const JpgHuffDecoder* decoder, uint64_t acc)
{
    return (acc >> (64 - kJpgFirstLevelBits)) < decoder->firstLimit;
}

// Decodes count differences through jpgDecodeDifference; false at the first unmatched prefix.
bool DecodeAll(const std::vector<uint8_t>& bytes, const JpgHuffDecoder* decoder, size_t count,
               std::vector<int32_t>& out)
{
    JpgStream stream{};
    jpgStreamOpenSource(&stream, bytes.data(), bytes.size());
    JpgBitSource bits{};
    bits.stream = &stream;
    out.clear();
    for (size_t i = 0; i < count; ++i) {
        int32_t difference = 0;
        if (!jpgDecodeDifference(bits, decoder, difference))
            return false;
        out.push_back(difference);
    }
    return true;
}

} // namespace

TEST(JpegReaderHuffman, ResolvesCodesOnTheLevelTheirLengthSelects)
{
    Slot slot(TwoLevelTable());
    ASSERT_EQ(slot.status, JPG_OK);
    // Codes: cat1 00, cat2 010, cat3 0110, cat4 01110 (5 + 4 = 9 bits), cat0 011110000 (9 bits),
    // cat5 0111100010 (10 + 5 bits), cat16 0111100011 (10 bits, no additional bits).
    const uint64_t cat4 = uint64_t{0b01110'0101} << 55;
    const uint64_t cat0 = uint64_t{0b011110000} << 55;
    const uint64_t cat5 = uint64_t{0b0111100010'00000} << 49;
    EXPECT_TRUE(OnFirstLevel(slot.decoder(), cat4));
    EXPECT_TRUE(OnFirstLevel(slot.decoder(), cat0));
    EXPECT_FALSE(OnFirstLevel(slot.decoder(), cat5));

    Slot sixBit(SixBitCategoryFourTable());
    ASSERT_EQ(sixBit.status, JPG_OK);
    // cat0 00, cat1 010, cat2 0110, cat3 01110, cat4 011110, cat5 0111110: the 6-bit code of category 4 is
    // found on the first level although its additional bits lie beyond the index, and so is the 7-bit one.
    EXPECT_TRUE(OnFirstLevel(sixBit.decoder(), uint64_t{0b011110'1000} << 54));
    EXPECT_TRUE(OnFirstLevel(sixBit.decoder(), uint64_t{0b0111110'10000} << 52));
    EXPECT_TRUE(OnFirstLevel(sixBit.decoder(), uint64_t{0b01110'100} << 56));
}

TEST(JpegReaderHuffman, DecodesHandLaidBitsIdenticallyWithAndWithoutTheFirstLevel)
{
    // cat4 -10 (01110 0101), cat0 (011110000), cat5 -31 (0111100010 00000), cat16 (0111100011),
    // cat1 -1 (00 0), cat3 +7 (0110 111), cat2 -2 (010 01); then 1-bits.
    ReaderBitWriter bits;
    bits.Put(0b011100101, 9);
    bits.Put(0b011110000, 9);
    bits.Put(0b011110001000000, 15);
    bits.Put(0b0111100011, 10);
    bits.Put(0b000, 3);
    bits.Put(0b0110111, 7);
    bits.Put(0b01001, 5);
    bits.PadWithOnes();
    const std::vector<int32_t> expected = {-10, 0, -31, 32768, -1, 7, -2};
    for (uint32_t firstBits : {kJpgFirstLevelBits, 0u}) {
        Slot slot(TwoLevelTable(), firstBits);
        ASSERT_EQ(slot.status, JPG_OK);
        Source source(bits.bytes);
        for (size_t i = 0; i < expected.size(); ++i) {
            int32_t difference = 12345;
            ASSERT_TRUE(jpgDecodeDifference(source.bits, slot.decoder(), difference)) << i;
            EXPECT_EQ(difference, expected[i]) << "sample " << i << ", first level " << firstBits;
        }
    }
}

TEST(JpegReaderHuffman, WideDifferencesDecodeIdenticallyOnBothLevelsAcrossStuffedBytes)
{
    // Every category with the extremes and the middle of its range, in an order that mixes the entries
    // that resolve the additional bits, those that leave them to be read, and the second level. The
    // additional bits of the large positive values are 1-bits, so many bytes are 0xFF and get stuffed,
    // inside runs long enough for the eight-byte fill.
    std::vector<int32_t> differences;
    for (int round = 0; round < 40; ++round) {
        for (int category = 0; category <= 16; ++category) {
            const int32_t top = category == 0 ? 0 : category == 16 ? 32768 : (1 << category) - 1;
            const int32_t bottom = category <= 1 || category == 16 ? top : 1 << (category - 1);
            const int32_t pick[] = {top, -top, bottom, -bottom};
            differences.push_back(category == 16 ? top : pick[(round + category) % 4]); // no sign in 16
        }
    }
    for (const ReaderTable& table : {WideDifferenceTable(), SeventeenCategoryTable()}) {
        ReaderBitWriter bits;
        for (int32_t d : differences)
            PutDifference(bits, table, d);
        bits.PadWithOnes();
        size_t stuffed = 0;
        for (size_t i = 0; i + 1 < bits.bytes.size(); ++i)
            stuffed += bits.bytes[i] == 0xFF && bits.bytes[i + 1] == 0x00;
        ASSERT_GT(stuffed, 50u);
        for (uint32_t firstBits : {kJpgFirstLevelBits, 0u}) {
            Slot slot(table, firstBits);
            ASSERT_EQ(slot.status, JPG_OK);
            std::vector<int32_t> decoded;
            ASSERT_TRUE(DecodeAll(bits.bytes, slot.decoder(), differences.size(), decoded)) << firstBits;
            EXPECT_EQ(decoded, differences) << "first level " << firstBits;
        }
    }
}

TEST(JpegReaderHuffman, CategorySixteenReadsNoAdditionalBits)
{
    Slot slot(SeventeenCategoryTable());
    ASSERT_EQ(slot.status, JPG_OK);
    ReaderBitWriter bits;
    PutDifference(bits, SeventeenCategoryTable(), 32768);
    PutDifference(bits, SeventeenCategoryTable(), 3); // must start right after the 14-bit code
    bits.PadWithOnes();
    Source source(bits.bytes);
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_TRUE(jpgDecodeDifference(source.bits, slot.decoder(), first));
    ASSERT_TRUE(jpgDecodeDifference(source.bits, slot.decoder(), second));
    EXPECT_EQ(first, 32768);
    EXPECT_EQ(second, 3);
}

TEST(JpegReaderHuffman, StuffedZeroAfterFFIsDroppedAndMarkersReadAsData)
{
    // K.3: category 8 is 111110 followed by 8 bits. 0xF8 0xFF 0x00 ... holds 111110 00 | 11111111 ...
    // With the stuffed byte dropped the additional bits are 00111111 (difference 63 - 255 = -192).
    Slot slot(TableK3());
    Source stuffed({0xF8, 0xFF, 0x00, 0xFF, 0xFF});
    int32_t difference = 0;
    ASSERT_TRUE(jpgDecodeDifference(stuffed.bits, slot.decoder(), difference));
    EXPECT_EQ(difference, 63 - 255);
    // Four category-0 codes take the first byte; then 0xFF 0x00 is one byte and a marker two.
    Source pair({0x00, 0xFF, 0x00, 0x12});
    Source marker({0x00, 0xFF, 0xD0, 0x12});
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(jpgDecodeDifference(pair.bits, slot.decoder(), difference));
        ASSERT_TRUE(jpgDecodeDifference(marker.bits, slot.decoder(), difference));
        ASSERT_EQ(difference, 0);
    }
    EXPECT_EQ(pair.bits.acc >> 48, 0xFF12u);
    EXPECT_EQ(marker.bits.acc >> 40, 0xFFD012u);
}

TEST(JpegReaderHuffman, PrefixOfOnesThatNoCodeCoversFails)
{
    for (uint32_t firstBits : {kJpgFirstLevelBits, 0u}) {
        Slot slot(TableK3(), firstBits); // longest code 111111110: nine 1-bits match nothing
        Source source({0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00});
        int32_t difference = 0;
        EXPECT_FALSE(jpgDecodeDifference(source.bits, slot.decoder(), difference));
    }
    // A table whose every code fits the first level still fails beyond its last code.
    Slot small({{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}}); // one code: 0
    Source ones({0x80});
    int32_t difference = 0;
    EXPECT_FALSE(jpgDecodeDifference(ones.bits, small.decoder(), difference));
}

TEST(JpegReaderHuffman, MissingBytesReadAsOneBits)
{
    Slot slot(TableK3());
    Source source({0x1F}); // 00 (0), 0111 11.. : 011 is category 2, additional bits 11 -> +3
    int32_t difference = -1;
    ASSERT_TRUE(jpgDecodeDifference(source.bits, slot.decoder(), difference));
    EXPECT_EQ(difference, 0);
    ASSERT_TRUE(jpgDecodeDifference(source.bits, slot.decoder(), difference));
    EXPECT_EQ(difference, 3);
    EXPECT_GT(source.bits.paddedBytes, 0u);
    EXPECT_NE(source.bits.endState, kJpgSourceOpen);
}

TEST(JpegReaderHuffman, RestartSkipsFillBytesConsumesOneMarkerAndRejectsOthers)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        JpgStatus status;
        bool restart;
        bool eoi;
        uint64_t next; // top byte of the bit buffer afterwards
    };
    const Case cases[] = {
        {"rst", {0xFF, 0xD3, 0x12}, JPG_OK, true, false, 0x12},
        {"fill then rst", {0xFF, 0xFF, 0xD0, 0x34}, JPG_OK, true, false, 0x34},
        {"stuffed data after rst stays data", {0xFF, 0xD1, 0xFF, 0x00, 0xC5}, JPG_OK, true, false, 0xFF},
        {"eoi", {0xFF, 0xD9}, JPG_OK, false, true, 0xFF},
        {"data", {0x56, 0x78}, JPG_OK, false, false, 0x56},
        {"other marker", {0xFF, 0xC4, 0x00}, JPG_ERR_BAD_STREAM, false, false, 0xFF},
        {"nothing left", {}, JPG_ERR_BAD_STREAM, false, false, 0xFF},
    };
    for (const Case& c : cases) {
        Source source(c.bytes);
        bool restart = false;
        bool eoi = false;
        EXPECT_EQ(jpgReadRestart(source.bits, restart, eoi), c.status) << c.name;
        EXPECT_EQ(restart, c.restart) << c.name;
        EXPECT_EQ(eoi, c.eoi) << c.name;
        EXPECT_EQ(source.bits.acc >> 56, c.next) << c.name;
    }
}
