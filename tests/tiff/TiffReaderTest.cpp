// TiffReader and the entry accessors on files built byte by byte, in both byte orders, including
// broken ones: loops, offsets past the end, counts that overflow.
#include "tiff/TiffReader.h"
#include "support/TiffBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// The parameter is true for little-endian ("II") and false for big-endian ("MM"); the builder is
// made in that byte order, so every test runs once per order.
class TiffReaderBothOrders : public ::testing::TestWithParam<bool> {
protected:
    bool Little() const { return GetParam(); }
    TiffBuilder builder{GetParam()};
};

// The reader takes its own reference, so the caller's may go at once.
std::unique_ptr<TiffReader> Read(const std::vector<uint8_t> &bytes)
{
    MemoryStreamRef stream = MakeStream(bytes);
    return std::make_unique<TiffReader>(stream.get());
}
} // namespace

TEST_P(TiffReaderBothOrders, ShortValuesInTheEntryOrOutOfLineReadConverted)
{
    const size_t ifd0 = builder.AddIfd();
    // IFD 0 is placed at 8. Two shorts make 4 bytes and stay inline, while three make 6 bytes and
    // go out of line.
    builder.AddShorts(ifd0, 258, {0x1234, 0xABCD});         // 4 bytes: in the entry
    builder.AddShorts(ifd0, 259, {0x0102, 0x0304, 0xFFFE}); // 6 bytes: out of line
    auto reader = Read(builder.Build());
    EXPECT_EQ(reader->Header().IsLittleEndian(), Little());
    EXPECT_EQ(reader->Header().Magic(), 42);

    IfdEntry *inEntry = reader->FindInIfd0(258);
    IfdEntry *outOfLine = reader->FindInIfd0(259);
    ASSERT_TRUE(inEntry && outOfLine);
    const uint32_t ifdAt = builder.IfdOffset(ifd0);
    // Entry 0 starts at ifdAt + 2, and its value field lies 8 bytes further in. The two-entry IFD
    // takes 2 + 24 + 4 bytes, and since entry 0 is inline, the 6-byte value is the first thing
    // after it.
    EXPECT_EQ(inEntry->ValuePosition(), ifdAt + 2 + 8);
    EXPECT_EQ(outOfLine->ValuePosition(), ifdAt + 2 + 2 * 12 + 4); // the value area right after the IFD

    uint32_t v = 0;
    EXPECT_EQ(inEntry->GetValueAt(1, v), kEntryOk);
    EXPECT_EQ(v, 0xABCDu);
    EXPECT_EQ(outOfLine->GetValueAt(2, v), kEntryOk);
    EXPECT_EQ(v, 0xFFFEu);
    uint16_t host[3] = {};
    // The return is the number of bytes copied (3 shorts = 6), and the values are already in host
    // order.
    EXPECT_EQ(outOfLine->GetValues(host, sizeof host), 6u);
    EXPECT_EQ(host[0], 0x0102);
    EXPECT_EQ(host[1], 0x0304);
}

TEST_P(TiffReaderBothOrders, RationalsComeAsConvertedNumeratorDenominatorPairs)
{
    const size_t ifd0 = builder.AddIfd();
    builder.AddRationals(ifd0, 282, {{72, 1}, {300000, 0x10000}, {0xDEADBEEF, 7}});
    auto reader = Read(builder.Build());
    IfdEntry *e = reader->FindInIfd0(282);
    ASSERT_TRUE(e);
    uint32_t words[6] = {};
    // Three pairs of 8 bytes make 24; words[4] is the numerator of pair 2.
    EXPECT_EQ(e->GetValues(words, sizeof words), 24u);
    EXPECT_EQ(words[0], 72u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[4], 0xDEADBEEFu);
    uint32_t num = 0, den = 0;
    // The index counts pairs, so pair 1 is {300000, 0x10000}.
    EXPECT_EQ(e->GetPairAt(1, num, den), kEntryOk);
    EXPECT_EQ(num, 300000u);
    EXPECT_EQ(den, 0x10000u);
    // An 8-byte type has no single values, and pair 3 does not exist.
    uint32_t untouched = 5;
    EXPECT_EQ(e->GetValueAt(0, untouched), kEntryNoValue);
    EXPECT_EQ(e->GetPairAt(3, num, den), kEntryNoValue);
    EXPECT_EQ(untouched, 5u);
}

TEST_P(TiffReaderBothOrders, IndexBeyondCountIsRefusedAndResultUnchanged)
{
    const size_t ifd0 = builder.AddIfd();
    builder.AddLongs(ifd0, 256, {1736});
    auto reader = Read(builder.Build());
    IfdEntry *e = reader->FindInIfd0(256);
    ASSERT_TRUE(e);
    uint32_t v = 77;
    // Count 1 allows only index 0; the refused call leaves v at 77.
    EXPECT_EQ(e->GetValueAt(1, v), kEntryNoValue);
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(e->GetValueAt(0, v), kEntryOk);
    EXPECT_EQ(v, 1736u);
}

TEST_P(TiffReaderBothOrders, SubIfdChainsFollowTheSubIfdsValues)
{
    // Only IFD 0 starts the main chain; sub0 and sub1 are reached only through the SubIFDs values,
    // and SubIfdChain(n) starts at the n-th value.
    const size_t ifd0 = builder.AddIfd(), sub0 = builder.AddIfd(), sub1 = builder.AddIfd();
    builder.AddShorts(sub0, 256, {160});
    builder.AddShorts(sub1, 256, {1736});
    builder.AddIfdOffsets(ifd0, kTagSubIfds, {sub0, sub1});
    auto reader = Read(builder.Build());
    uint32_t v = 0;
    ASSERT_TRUE(reader->FindInSubIfd(1, 256));
    reader->FindInSubIfd(1, 256)->GetValueAt(0, v);
    EXPECT_EQ(v, 1736u);
    // The SubIFDs entry has two values, so a third chain does not exist.
    EXPECT_EQ(reader->FindInSubIfd(2, 256), nullptr);

    TiffBuilder one(Little());
    const size_t first = one.AddIfd(), only = one.AddIfd();
    one.AddShorts(only, 256, {160});
    one.AddIfdOffsets(first, kTagSubIfds, {only});
    auto single = Read(one.Build());
    EXPECT_NE(single->FindInSubIfd(0, 256), nullptr);
    EXPECT_EQ(single->SubIfdChain(1), nullptr);
    EXPECT_EQ(single->FindInSubIfd(1, 256), nullptr);
}

TEST_P(TiffReaderBothOrders, PrivateIfdOnlyForTheExactModelTexts)
{
    struct Case {
        const char *model; // nullptr: no Model entry
        bool privateChain;
    };
    // Only the two exact texts open the private IFD; a different model, other case, a trailing
    // space or no Model entry leave it unread, even though the pointer entry is there.
    const Case cases[] = {{"ZYL T7100C", true},  {"ZYL T7700C", true},   {"ZYL T7100", false},
                          {"zyl t7100c", false}, {"ZYL T7100C ", false}, {nullptr, false}};
    for (const Case &c : cases) {
        TiffBuilder b(Little());
        const size_t ifd0 = b.AddIfd(), priv = b.AddIfd();
        if (c.model)
            b.AddAscii(ifd0, kTagModel, c.model);
        b.AddIfdOffsets(ifd0, kTagPrivateIfd, {priv});
        // Tag 1005 exists only in the private IFD, so finding it shows that the private chain was
        // read.
        b.AddShorts(priv, 1005, {1728});
        auto reader = Read(b.Build());
        EXPECT_EQ(reader->FindInPrivateIfd(1005) != nullptr, c.privateChain) << (c.model ? c.model : "none");
    }
}

TEST_P(TiffReaderBothOrders, MissingTagAndEntryBeyondTheCountAreAbsent)
{
    const size_t ifd0 = builder.AddIfd();
    builder.AddShorts(ifd0, 256, {1});
    builder.AddShorts(ifd0, 257, {2});
    auto reader = Read(builder.Build());
    EXPECT_EQ(reader->FindInIfd0(999), nullptr);
    Ifd *ifd = reader->MainChain().GetIfd(0);
    ASSERT_TRUE(ifd);
    // The IFD has two entries, so index 2 is absent.
    EXPECT_NE(ifd->GetEntry(1), nullptr);
    EXPECT_EQ(ifd->GetEntry(2), nullptr);
}

TEST_P(TiffReaderBothOrders, IfdLoopsEndTheChainInsteadOfRepeating)
{
    // IFD0 -> IFD1 -> IFD0 ... and an IFD whose next offset is itself.
    const size_t a = builder.AddIfd(), b = builder.AddIfd(), self = builder.AddIfd();
    // IFD a and IFD b point at each other, and self points at itself. Each chain stops at the
    // first offset it has already seen, so the main chain has 2 IFDs and the SubIFD chain starting
    // at self has 1.
    builder.LinkNext(a, b);
    builder.LinkNext(b, a);
    builder.LinkNext(self, self);
    builder.AddIfdOffsets(a, kTagSubIfds, {self});
    auto reader = Read(builder.Build());
    EXPECT_NE(reader->MainChain().GetIfd(1), nullptr);
    EXPECT_EQ(reader->MainChain().GetIfd(2), nullptr);
    EXPECT_EQ(reader->MainChain().GetIfd(1000000), nullptr);
    EXPECT_EQ(reader->MainChain().IfdCount(), 2u);
    EXPECT_EQ(reader->SubIfdChain(0)->GetIfd(1), nullptr);
}

TEST_P(TiffReaderBothOrders, LongChainStopsAtTheIfdLimit)
{
    // kMaxIfdsPerChain + 10 IFDs linked in a line with no repeats; the chain is cut at the limit,
    // so index limit - 1 exists and index limit does not.
    for (uint32_t i = 0; i < kMaxIfdsPerChain + 10; ++i) {
        builder.AddIfd();
        if (i)
            builder.LinkNext(i - 1, i);
    }
    auto reader = Read(builder.Build());
    EXPECT_NE(reader->MainChain().GetIfd(kMaxIfdsPerChain - 1), nullptr);
    EXPECT_EQ(reader->MainChain().GetIfd(kMaxIfdsPerChain), nullptr);
}

TEST_P(TiffReaderBothOrders, OffsetsPastTheEndGiveAbsentIfdsAndValues)
{
    const size_t ifd0 = builder.AddIfd();
    // Four LONGs make 16 bytes, so the field is taken as an offset, and that offset lies far past
    // the end. One LONG fits in the field, which then holds the value itself.
    builder.AddRawEntry(ifd0, 300, TiffType::Long, 4, 0xFFFFFFF0); // value far past the end
    builder.AddRawEntry(ifd0, 301, TiffType::Long, 1, 0xFFFFFFFF); // in the entry: fine
    // The next offset lies past the end of the file, so no IFD 1 is read.
    builder.SetNextRaw(ifd0, 0x7FFFFFF0);
    const std::vector<uint8_t> bytes = builder.Build();
    auto reader = Read(bytes);
    IfdEntry *far = reader->FindInIfd0(300);
    ASSERT_TRUE(far);
    uint32_t v = 9;
    EXPECT_EQ(far->GetValueAt(0, v), kEntryNoValue);
    uint32_t values[4] = {};
    EXPECT_EQ(far->GetValues(values, sizeof values), 0u);
    ASSERT_TRUE(reader->FindInIfd0(301));
    EXPECT_EQ(reader->FindInIfd0(301)->GetValueAt(0, v), kEntryOk);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(reader->MainChain().GetIfd(1), nullptr);

    TiffBuilder lost(Little());
    lost.AddIfd();
    lost.SetFirstIfdRaw(0xFFFFFFFF); // would read as "the current position" if taken as a signed offset
    EXPECT_EQ(Read(lost.Build())->MainChain().GetIfd(0), nullptr);
}

TEST_P(TiffReaderBothOrders, ValueRunningPastTheEndDeliversOnlyTheBytesThere)
{
    const size_t ifd0 = builder.AddIfd();
    // Four shorts make 8 bytes, the last thing in the file. Cutting 3 bytes leaves shorts 0 and 1
    // whole and half of short 2, so GetValues returns 4 bytes and index 2 is absent.
    builder.AddShorts(ifd0, 258, {11, 22, 33, 44});
    std::vector<uint8_t> bytes = builder.Build();
    bytes.resize(bytes.size() - 3); // the value's last short and a half are gone
    auto reader = Read(bytes);
    IfdEntry *e = reader->FindInIfd0(258);
    ASSERT_TRUE(e);
    uint16_t host[4] = {};
    EXPECT_EQ(e->GetValues(host, sizeof host), 4u);
    EXPECT_EQ(host[1], 22);
    uint32_t v = 0;
    EXPECT_EQ(e->GetValueAt(1, v), kEntryOk);
    EXPECT_EQ(v, 22u);
    EXPECT_EQ(e->GetValueAt(2, v), kEntryNoValue);
}

TEST_P(TiffReaderBothOrders, CountTimesSizeBeyond32BitsIsUnreadableNotInline)
{
    // 0x40000001 LONGs: 32-bit arithmetic would wrap to 4 bytes and take the offset for the value.
    const size_t ifd0 = builder.AddIfd();
    // With an offset of 8, the value would be IFD 0's own bytes if the size wrapped. Instead
    // ValueSize stays above 4, no buffer is filled, and both reads return nothing.
    builder.AddRawEntry(ifd0, 273, TiffType::Long, 0x40000001, 8);
    auto reader = Read(builder.Build());
    IfdEntry *e = reader->FindInIfd0(273);
    ASSERT_TRUE(e);
    EXPECT_GT(e->ValueSize(), 4u);
    EXPECT_TRUE(e->ValueBuffer().empty());
    uint32_t v = 0;
    EXPECT_EQ(e->GetValueAt(0, v), kEntryNoValue);
    uint8_t out[16];
    EXPECT_EQ(e->GetValues(out, sizeof out), 0u);
}

TEST_P(TiffReaderBothOrders, TruncatedIfdKeepsTheEntriesThatAreThere)
{
    const size_t ifd0 = builder.AddIfd();
    for (uint16_t tag = 256; tag < 266; ++tag)
        builder.AddShorts(ifd0, tag, {tag});
    std::vector<uint8_t> bytes = builder.Build();
    // The entry count still says 10, but only entries 0 to 2 are whole, and the next offset is cut
    // off.
    bytes.resize(builder.IfdOffset(ifd0) + 2 + 12 * 3 + 5); // three entries and part of a fourth
    auto reader = Read(bytes);
    Ifd *ifd = reader->MainChain().GetIfd(0);
    ASSERT_TRUE(ifd);
    // EntryCount reports the declared 10 while only 3 entries are readable; the lost next offset
    // reads as 0, and tag 265, the tenth entry, is not found.
    EXPECT_EQ(ifd->EntryCount(), 10);
    EXPECT_EQ(ifd->Next(), 0u);
    EXPECT_NE(ifd->GetEntry(2), nullptr);
    EXPECT_EQ(ifd->GetEntry(3), nullptr);
    EXPECT_EQ(reader->FindInIfd0(265), nullptr);
}

TEST_P(TiffReaderBothOrders, ManyEntriesSharingOneLargeValueStillReadIt)
{
    // Each entry names the same 64 KiB blob. Copies stop once they exceed the budget; the later
    // entries read from the stream and must deliver the same bytes.
    std::vector<uint8_t> blob(65536);
    // i * 7 wraps modulo 256, so the bytes vary and a read from the wrong place would show.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 7);
    const uint32_t entries = 60;
    // Raw entries reserve no value space, so the blob directly follows the IFD: 8 + 2 + 720 + 4 =
    // 734. The ASSERT checks that the builder agrees.
    const uint32_t blobAt = 8 + 2 + 12 * entries + 4; // header, the IFD, then the blob
    const size_t ifd0 = builder.AddIfd();
    // Each entry claims the whole blob: 65536 UNDEFINED bytes at the same offset.
    for (uint32_t i = 0; i < entries; ++i)
        builder.AddRawEntry(ifd0, static_cast<uint16_t>(1000 + i), TiffType::Undefined, 65536, blobAt);
    ASSERT_EQ(builder.BlobOffset(builder.AddBlob(blob)), blobAt);
    auto reader = Read(builder.Build());
    std::vector<uint8_t> out(65536);
    for (uint32_t i = 0; i < entries; ++i) {
        IfdEntry *e = reader->FindInIfd0(static_cast<uint16_t>(1000 + i));
        ASSERT_TRUE(e);
        ASSERT_EQ(e->GetValues(out.data(), 65536), 65536u);
        ASSERT_EQ(out, blob) << "entry " << i;
    }
    // The last entry holds no copy of its own, so its 65536 bytes above came from the stream.
    EXPECT_TRUE(reader->FindInIfd0(1000 + entries - 1)->ValueBuffer().empty());
}

TEST(TiffReader, HeaderShorterThanTwoBytesHasNoIfd)
{
    // Empty and one-byte inputs give a first IFD offset of 0 and no IFDs, and lookups return null.
    for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'I'}}) {
        auto reader = Read(bytes);
        EXPECT_EQ(reader->Header().FirstIfdOffset(), 0u);
        EXPECT_EQ(reader->MainChain().GetIfd(0), nullptr);
        EXPECT_EQ(reader->FindInIfd0(kTagModel), nullptr);
    }
}

TEST(TiffReader, AnyMarkOtherThanIIReadsBigEndian)
{
    // The file is built big-endian, then its mark is overwritten with "XY"; reading 0x0102
    // unchanged shows that the mark was read as big-endian.
    TiffBuilder b(false);
    const size_t ifd0 = b.AddIfd();
    b.AddShorts(ifd0, 256, {0x0102});
    std::vector<uint8_t> bytes = b.Build();
    bytes[0] = 'X';
    bytes[1] = 'Y';
    auto reader = Read(bytes);
    uint32_t v = 0;
    ASSERT_TRUE(reader->FindInIfd0(256));
    reader->FindInIfd0(256)->GetValueAt(0, v);
    EXPECT_EQ(v, 0x0102u);
}

TEST(TiffReader, StreamLivesUntilTheReaderGoes)
{
    // A bare 8-byte header whose first IFD offset is 0. The count is 2 while the reader exists
    // (MakeStream's reference and the reader's) and returns to 1 once it is destroyed.
    MemoryStreamRef stream = MakeStream({'I', 'I', 42, 0, 0, 0, 0, 0});
    {
        TiffReader reader(stream.get());
        EXPECT_EQ(stream->ReferenceCount(), 2u);
    }
    EXPECT_EQ(stream->ReferenceCount(), 1u);
}

// The parameter names the test instances "II" and "MM".
INSTANTIATE_TEST_SUITE_P(ByteOrder, TiffReaderBothOrders, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "II" : "MM"; });
