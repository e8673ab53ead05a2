// The reader's pair lookup (two short codes and their additional bits in one access): every entry of it
// against a bit-by-bit decode of its index, and whole streams of random tables against the reference
// decoder, far from and near the end of the data, across restart markers, with both sets of line routines.
#include "LosslessReference.h"
#include "ReaderStreamBuilder.h"

#include "jpeg/jpg.h"
#include "jpeg/jpgRCore.h"
#include "jpeg/jpgRVLC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace {

struct Code {
    uint32_t length;
    uint32_t code;
    int category;
};

// Canonical codes of a table (T.81 Annex C), written out again here.
std::vector<Code> CanonicalCodes(const ReaderTable &table)
{
    std::vector<Code> codes;
    uint32_t code = 0;
    size_t k = 0;
    for (uint32_t length = 1; length <= 16; ++length, code <<= 1)
        for (int i = 0; i < table.counts[length - 1]; ++i, ++code)
            codes.push_back({length, code, table.symbols[k++]});
    return codes;
}

// The code whose bits begin the left-aligned word, or null.
const Code *CodeAt(const std::vector<Code> &codes, uint32_t word)
{
    for (const Code &c : codes)
        if (word >> (32 - c.length) == c.code)
            return &c;
    return nullptr;
}

int32_t Extend(uint32_t value, int category)
{
    const uint32_t half = 1u << (category - 1);
    return value >= half ? static_cast<int32_t>(value)
                         : static_cast<int32_t>(value) - static_cast<int32_t>(2 * half - 1);
}

// The difference that a code of the category and the additional bits at the top of `bits` stand for.
int32_t DifferenceOf(int category, uint32_t bits)
{
    return category == 0 ? 0 : Extend(bits >> (32 - category), category);
}

// A random prefix code of 2 to 17 categories of 0..16: a random binary tree of at most 16 levels with one
// leaf more than there are symbols; its deepest leaf stays unused, so no code is all 1-bits and some
// prefixes match no code. Complete: every leaf holds a code, so that any bits decode.
ReaderTable RandomTable(std::mt19937 &random, bool complete = false)
{
    std::vector<int> categories(17);
    std::iota(categories.begin(), categories.end(), 0);
    std::shuffle(categories.begin(), categories.end(), random);
    const size_t symbols = 2 + random() % (complete ? 15 : 16);
    std::vector<uint32_t> leaves = {0};
    while (leaves.size() < symbols + 1) {
        const size_t pick = random() % leaves.size();
        if (leaves[pick] >= 16)
            continue;
        const uint32_t depth = leaves[pick] + 1;
        leaves[pick] = depth;
        leaves.push_back(depth);
    }
    std::sort(leaves.begin(), leaves.end());
    if (!complete)
        leaves.pop_back();
    ReaderTable table{std::vector<uint8_t>(16, 0), {}};
    for (size_t i = 0; i < leaves.size(); ++i) {
        ++table.counts[leaves[i] - 1];
        table.symbols.push_back(static_cast<uint8_t>(categories[i]));
    }
    return table;
}

// A difference whose code is drawn as random bits would draw it (short codes most often), with random
// additional bits.
int32_t RandomDifference(std::mt19937 &random, const std::vector<Code> &codes)
{
    for (;;) {
        const Code *c = CodeAt(codes, static_cast<uint32_t>(random()));
        if (c == nullptr)
            continue;
        if (c->category == 0)
            return 0;
        if (c->category == 16)
            return 32768;
        return Extend(static_cast<uint32_t>(random()) & ((1u << c->category) - 1), c->category);
    }
}

struct Slot {
    explicit Slot(const ReaderTable &table)
    {
        EXPECT_EQ(jpgBuildCodeList(&slot, table.counts.data(), table.symbols.data()), JPG_OK);
        EXPECT_EQ(jpgBuildHuffDecoder(&slot), JPG_OK);
    }
    ~Slot() { jpgReleaseHuffSlot(&slot); }
    JpgHuffSlot slot{};
};

// Decodes every line in one call; the line routines for any processor when plain is set, one code at a
// time when noPairs is set.
JpgStatus DecodeAll(const std::vector<uint8_t> &stream, bool plain, std::vector<uint16_t> &samples,
                    bool noPairs = false)
{
    JpgHandle handle = nullptr;
    JpgStatus status =
        jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle);
    if (status != JPG_OK)
        return status;
    handle->reader->plainRoutines = plain;
    handle->reader->noPairLookup = noPairs;
    int32_t width = 0, height = 0, channels = 0, bits = 0;
    jpgReadGetImageSize(handle, &width, &height);
    jpgReadGetNumberOfChannels(handle, &channels);
    jpgReadGetBitsPerSample(handle, &bits);
    const int bytes = bits <= 8 ? 1 : 2;
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * channels * height * bytes);
    JpgRect rect{width, height,        width * channels * bytes,           channels * bytes * 8, channels,
                 bits,  buffer.data(), static_cast<int32_t>(buffer.size())};
    status = jpgReadSpatialToRect(handle, &rect, height);
    jpgReadEpilog(handle);
    samples.clear();
    for (size_t i = 0; i < buffer.size() / bytes; ++i) {
        uint16_t value = buffer[i];
        if (bytes == 2)
            std::memcpy(&value, buffer.data() + 2 * i, 2);
        samples.push_back(value);
    }
    return status;
}

} // namespace

TEST(JpegReaderPairLookup, EveryEntryMatchesABitByBitDecodeOfItsIndex)
{
    // Pairs that end exactly at the index's last bit, one bit beyond it, codes whose additional bits
    // cross the first level's 9 bits, category 16 and prefixes without a code: every index of random
    // table pairs, the two tables alike and different.
    std::mt19937 random(2024);
    std::vector<uint32_t> pairs(kJpgPairEntries);
    size_t pairEntries = 0;
    for (int round = 0; round < 60; ++round) {
        const ReaderTable a = RandomTable(random);
        const ReaderTable b = round % 2 == 0 ? a : RandomTable(random);
        const Slot first(a), second(b);
        jpgBuildPairLookup(first.slot.decoder, second.slot.decoder, pairs.data());
        const std::vector<Code> codesA = CanonicalCodes(a), codesB = CanonicalCodes(b);
        for (uint32_t i = 0; i < kJpgPairEntries; ++i) {
            // The index's bits, then 1-bits: a pair must not depend on what lies beyond the index.
            const uint32_t word = i << (32 - kJpgPairBits) | (~0u >> kJpgPairBits);
            uint32_t expected = 0;
            const Code *ca = CodeAt(codesA, word);
            // Codes the first level takes, with additional bits anywhere in the index.
            if (ca != nullptr && ca->category != 16 && ca->length <= kJpgFirstLevelBits &&
                ca->length + ca->category < kJpgPairBits) {
                const uint32_t usedA = ca->length + ca->category;
                const int32_t da = DifferenceOf(ca->category, word << ca->length);
                const uint32_t rest = word << usedA;
                const Code *cb = CodeAt(codesB, rest);
                if (cb != nullptr && cb->category != 16 && cb->length <= kJpgFirstLevelBits &&
                    usedA + cb->length + cb->category <= kJpgPairBits) {
                    const int32_t db = DifferenceOf(cb->category, rest << cb->length);
                    expected = (usedA + cb->length + cb->category) |
                               (static_cast<uint32_t>(da) & 0xFFF) << 8 |
                               (static_cast<uint32_t>(db) & 0xFFF) << 20;
                }
            }
            ASSERT_EQ(pairs[i], expected) << "round " << round << " index " << i;
            pairEntries += expected != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(pairEntries, kJpgPairEntries * 5); // the rounds do reach the pair lookup
}

TEST(JpegReaderPairLookup, RandomTablesDecodeLikeTheReferenceDecoder)
{
    // Whole streams: one component (pairs of pixels, an odd width leaving one sample) and two components
    // with a table each (pairs within a pixel), every predictor, one- and two-byte samples. The early lines
    // decode far from the end of the data (pairs), the last ones near it (one code per fill).
    std::mt19937 random(77);
    for (int round = 0; round < 28; ++round) {
        ReaderImage image;
        image.width = 61;
        image.height = 120;
        image.components = 1 + round % 2;
        image.precision = round % 3 == 0 ? 8 : round % 3 == 1 ? 12 : 16;
        image.predictor = 1 + round % 7;
        ReaderStreamOptions options;
        std::vector<std::vector<Code>> codes;
        for (int c = 0; c < image.components; ++c) {
            options.componentTables.push_back(RandomTable(random));
            codes.push_back(CanonicalCodes(options.componentTables.back()));
        }
        const size_t count = static_cast<size_t>(image.width) * image.height * image.components;
        for (size_t i = 0; i < count; ++i)
            options.differences.push_back(RandomDifference(random, codes[i % codes.size()]));
        image.samples.assign(count, 0);
        const std::vector<uint8_t> stream = BuildLosslessStream(image, options);
        ReferenceLosslessImage reference;
        ASSERT_EQ(DecodeLosslessReference(stream.data(), stream.size(), reference), "") << "round " << round;
        for (bool plain : {false, true}) {
            std::vector<uint16_t> samples;
            ASSERT_EQ(DecodeAll(stream, plain, samples), JPG_OK) << "round " << round;
            ASSERT_EQ(samples, reference.samples) << "round " << round << (plain ? ", plain routines" : "");
        }
    }
}

TEST(JpegReaderPairLookup, PairsBeforeRestartMarkersAndTheEndOfTheDataDecodeExactly)
{
    // Smooth samples code mostly as pairs; a restart marker after every line or every third line, or none,
    // and the last pairs of the scan followed by the EOI marker, with either set of line routines. Two
    // components of 8 bits take different tables.
    for (int round = 0; round < 12; ++round) {
        ReaderImage image;
        image.width = 40 + round;
        image.height = 90;
        image.components = 1 + round % 2;
        image.precision = round % 4 < 2 ? 12 : 8;
        image.predictor = 1 + round % 7;
        image.restartInterval = image.width * (round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 3);
        image.samples = MakeSamples(image.width, image.height, image.components, image.precision,
                                    static_cast<uint32_t>(round) + 3);
        ReaderStreamOptions options;
        options.componentTables.push_back(SeventeenCategoryTable());
        if (image.components == 2)
            options.componentTables.push_back(image.precision == 8 ? TableK3() : SeventeenCategoryTable());
        const std::vector<uint8_t> stream = BuildLosslessStream(image, options);
        for (bool plain : {false, true}) {
            std::vector<uint16_t> samples;
            ASSERT_EQ(DecodeAll(stream, plain, samples), JPG_OK) << "round " << round;
            ASSERT_EQ(samples, image.samples) << "round " << round << (plain ? ", plain routines" : "");
        }
    }
}

TEST(JpegReaderPairLookup, HostileDataDecodesAsWithoutThePairLookup)
{
    // Random entropy-coded bytes, rich in 0xFF: stuffed zeros and markers inside the data, after which the
    // bits below the held ones are not the stream's. Whatever the data gives (samples, an invalid code, the
    // end of the data), decoding through the pair lookup must give the same as one code at a time.
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round) {
        const int components = 1 + round % 2;
        std::vector<uint8_t> stream = {0xFF, 0xD8};
        std::vector<uint8_t> frame, scan = {static_cast<uint8_t>(components)};
        for (int c = 0; c < components; ++c) {
            const std::vector<uint8_t> dht = DhtSegment(c, RandomTable(random, true));
            stream.insert(stream.end(), dht.begin(), dht.end());
            frame.insert(frame.end(), {static_cast<uint8_t>(c + 1), 0x11, 0});
            scan.insert(scan.end(), {static_cast<uint8_t>(c + 1), static_cast<uint8_t>(c << 4)});
        }
        scan.insert(scan.end(), {static_cast<uint8_t>(1 + round % 7), 0, 0});
        for (const std::vector<uint8_t> &part :
             {FrameHeader(0xFFC3, 12, 60, 45, frame), Segment(0xFFDA, scan)})
            stream.insert(stream.end(), part.begin(), part.end());
        for (int i = 0; i < 12000; ++i) {
            const auto byte = static_cast<uint8_t>(random());
            if (byte < 12) // about one byte in twenty: 0xFF, then a stuffed zero or a marker's second byte
                stream.insert(stream.end(), {0xFF, byte < 6 ? uint8_t{0} : static_cast<uint8_t>(random())});
            else
                stream.push_back(byte);
        }
        stream.insert(stream.end(), {0xFF, 0xD9});
        std::vector<uint16_t> paired, single;
        const JpgStatus withPairs = DecodeAll(stream, false, paired);
        ASSERT_EQ(withPairs, DecodeAll(stream, false, single, true)) << "round " << round;
        ASSERT_EQ(paired, single) << "round " << round;
    }
}
