// TiffWriter: layout and serialization checked byte by byte against positions worked out by hand, and
// the entry-creation rules of SetEntry.
#include "tiff/TiffWriter.h"
#include "memory/KeptBlocks.h"
#include "metadata/TagDictionary.h"
#include "support/TiffBuilder.h"
#include "tiff/TiffReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
uint32_t U16(const std::vector<uint8_t> &f, size_t at)
{
    return f.at(at) | (f.at(at + 1) << 8);
}

uint32_t U32(const std::vector<uint8_t> &f, size_t at)
{
    return U16(f, at) | (U16(f, at + 2) << 16);
}

IfdEntry *Add(Ifd &ifd, TiffWriter &w, uint16_t tag, uint16_t type, uint32_t count)
{
    return ifd.AppendEntry(std::make_unique<IfdEntry>(&w.Header(), tag, type, count));
}

std::vector<uint8_t> Written(TiffWriter &w)
{
    uint8_t *buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(w.WriteFile(&buffer, &size), 0);
    std::vector<uint8_t> file(buffer, buffer + size);
    KeptRelease(buffer);
    return file;
}

// A small output tree whose positions are worked out by hand below:
//   16  IFD0: 3 entries (42 bytes); value area at 58
//   58    ASCII "abcd" count 5 -> 5 bytes and one pad byte, to 64
//         SHORT x2: in the entry
//   64    EXIF IFD (Exif pointer = 64): 3 entries; value area at 106
//  106      maker-note IFD: 2 entries (30 bytes), tags 2 then 1; value area at 136
//  136        SHORT x3 -> 6 bytes, to 142  (maker note = 106..142, count 36)
//  142      RATIONAL -> 8 bytes, to 150
//  150  IFD1: no entries, 6 bytes
//  156  IFD2: 1 entry, 18 bytes
//  174  IFD3: 1 entry, 18 bytes; then 5 bytes of data at 192; end 197
struct HandTree {
    TiffWriter w;
    const uint8_t data[5] = {'D', 'A', 'T', 'A', '!'};

    HandTree()
    {
        Ifd &ifd0 = *w.MainChain().GetOrCreateIfd(0);
        Add(ifd0, w, 305, TiffType::Ascii, 5)->SetValues("abcd", 4);
        const uint16_t two[2] = {0x1234, 0x5678};
        Add(ifd0, w, 258, TiffType::Short, 2)->SetValues(two, 4);
        Add(ifd0, w, kTagExifIfd, TiffType::Long, 1);
        Ifd &exif = *w.ExifChain().GetOrCreateIfd(0);
        Add(exif, w, 34855, TiffType::Short, 1)->SetValue(100);
        Add(exif, w, kTagMakerNote, TiffType::Undefined, 2)->SetValues("0", 1);
        const uint32_t focal[2] = {180, 1};
        Add(exif, w, 37386, TiffType::Rational, 1)->SetValues(focal, 8);
        Ifd &note = *w.MakerNoteChain().GetOrCreateIfd(0);
        Add(note, w, 2, TiffType::Ascii, 3)->SetValues("xy", 2);
        const uint16_t three[3] = {7, 8, 9};
        Add(note, w, 1, TiffType::Short, 3)->SetValues(three, 6);
        w.MainChain().GetOrCreateIfd(3);
        Add(*w.MainChain().GetIfd(2), w, 273, TiffType::Long, 1)->SetValue(0xAABBCCDD);
        Add(*w.MainChain().GetIfd(3), w, 279, TiffType::Long, 1)->SetValue(5);
        for (int i = 0; i < 3; ++i)
            w.AddDataBlock(nullptr, 0);
        w.AddDataBlock(data, 5);
    }
};
} // namespace

TEST(TiffWriter, LayoutPlacesValuesSubIfdsAndDataWherePartTwoTwoSays)
{
    HandTree t;
    EXPECT_EQ(t.w.Layout(t.w.MainChain(), kQrfHeaderSize), 197u);
    EXPECT_EQ(t.w.DataBlocks()[3].offset, 192u);
    const std::vector<uint8_t> f = Written(t.w);
    ASSERT_EQ(f.size(), 197u);

    const uint8_t header[16] = {'I', 'I', 42, 0, 16, 0, 0, 0, 'Z', 'Q', 2, 0, 174, 0, 0, 0};
    EXPECT_EQ(std::memcmp(f.data(), header, 16), 0);
    // IFD0
    EXPECT_EQ(U16(f, 16), 3u);
    EXPECT_EQ(U16(f, 18), 305u);
    EXPECT_EQ(U16(f, 20), TiffType::Ascii);
    EXPECT_EQ(U32(f, 22), 5u);
    EXPECT_EQ(U32(f, 26), 58u);
    EXPECT_EQ(U32(f, 30 + 8), 0x56781234u); // the two SHORTs, in the entry
    EXPECT_EQ(U16(f, 42), kTagExifIfd);
    EXPECT_EQ(U32(f, 42 + 8), 64u);
    EXPECT_EQ(U32(f, 54), 150u); // next: IFD1
    EXPECT_EQ(std::string(f.begin() + 58, f.begin() + 64), std::string("abcd\0\0", 6));
    // EXIF IFD with the maker note inside its value area
    EXPECT_EQ(U16(f, 64), 3u);
    EXPECT_EQ(U16(f, 78), kTagMakerNote);
    EXPECT_EQ(U16(f, 80), TiffType::Undefined);
    EXPECT_EQ(U32(f, 82), 36u); // 142 - 106: the maker-note IFD with its values
    EXPECT_EQ(U32(f, 86), 106u);
    EXPECT_EQ(U32(f, 90 + 8), 142u); // RATIONAL after the maker note
    EXPECT_EQ(U32(f, 102), 0u);
    EXPECT_EQ(U32(f, 142), 180u);
    EXPECT_EQ(U32(f, 146), 1u);
    // maker-note IFD: creation order kept although tag 2 comes before tag 1
    EXPECT_EQ(U16(f, 106), 2u);
    EXPECT_EQ(U16(f, 108), 2u);
    EXPECT_EQ(std::string(f.begin() + 116, f.begin() + 120), std::string("xy\0\0", 4));
    EXPECT_EQ(U16(f, 120), 1u);
    EXPECT_EQ(U32(f, 128), 136u);
    EXPECT_EQ(U32(f, 132), 0u);
    EXPECT_EQ(U16(f, 140), 9u);
    // IFD1 (empty), IFD2, IFD3 and the data
    EXPECT_EQ(U16(f, 150), 0u);
    EXPECT_EQ(U32(f, 152), 156u);
    EXPECT_EQ(U32(f, 156 + 2 + 8), 0xAABBCCDDu);
    EXPECT_EQ(U32(f, 170), 174u);
    EXPECT_EQ(U32(f, 188), 0u);
    EXPECT_EQ(std::string(f.begin() + 192, f.end()), "DATA!");
}

TEST(TiffWriter, WrittenFileReadsBackAsFourChainedIfds)
{
    HandTree t;
    t.w.Layout(t.w.MainChain(), kQrfHeaderSize);
    MemoryStreamRef stream = MakeStream(Written(t.w));
    TiffReader reader(stream.get());
    IfdChain &chain = reader.MainChain();
    ASSERT_NE(chain.GetIfd(3), nullptr);
    EXPECT_EQ(chain.GetIfd(4), nullptr);
    EXPECT_EQ(chain.GetIfd(3)->Offset(), 174u);
    uint32_t num = 0, den = 0;
    IfdEntry *pointer = reader.FindInIfd0(kTagExifIfd);
    ASSERT_TRUE(pointer);
    uint32_t exifAt = 0;
    pointer->GetValueAt(0, exifAt);
    IfdChain exif(&reader.Header(), exifAt);
    ASSERT_TRUE(FindInFirstIfd(&exif, 37386));
    EXPECT_EQ(FindInFirstIfd(&exif, 37386)->GetPairAt(0, num, den), kEntryOk);
    EXPECT_EQ(num, 180u);
}

TEST(TiffWriter, WritingTwiceGivesTheSameFile)
{
    // The maker-note count becomes the sub-IFD's length on the first write; a second layout must not
    // take that count for a value needing room, nor read past the entry's 4-byte buffer.
    HandTree t;
    t.w.Layout(t.w.MainChain(), kQrfHeaderSize);
    const std::vector<uint8_t> first = Written(t.w);
    EXPECT_EQ(t.w.Layout(t.w.MainChain(), kQrfHeaderSize), 197u);
    EXPECT_EQ(Written(t.w), first);
}

TEST(TiffWriter, ChainThatPointsIntoItselfIsNotEnteredAgain)
{
    TiffWriter w;
    Ifd &ifd0 = *w.MainChain().GetOrCreateIfd(0);
    Add(ifd0, w, kTagExifIfd, TiffType::Long, 1);
    Add(*w.ExifChain().GetOrCreateIfd(0), w, kTagExifIfd, TiffType::Long, 1);
    // IFD0 (18) at 16, EXIF IFD (18) at 34.
    EXPECT_EQ(w.Layout(w.MainChain(), kQrfHeaderSize), 52u);
    EXPECT_EQ(Written(w).size(), 52u);
}

TEST(TiffWriter, HeaderKeepsSixteenBytesWithoutAnIfd2)
{
    TiffWriter w;
    w.MainChain().GetOrCreateIfd(0);
    EXPECT_EQ(w.Layout(w.MainChain(), kQrfHeaderSize), 22u);
    const std::vector<uint8_t> f = Written(w);
    ASSERT_EQ(f.size(), 22u);
    EXPECT_EQ(U32(f, 12), 0u);
    EXPECT_EQ(U16(f, 16), 0u);
}

TEST(SetEntry, NewEntriesTakeTypeAndCountFromTheDictionaryRows)
{
    struct Case {
        uint16_t tag;
        const char *text;
        uint16_t asked;
        uint16_t type;
        uint32_t count;
    };
    const Case cases[] = {
        {256, "156", TiffType::Short, TiffType::Short, 1},   // SHORT_OR_LONG asked as SHORT
        {257, nullptr, kAnyType, TiffType::Short, 1},        // SHORT_OR_LONG left to the row
        {273, "0", TiffType::Long, TiffType::Long, 1},       // count 0 row, number text: 1
        {279, "0", TiffType::Rational, SHORT_OR_LONG, 1},    // only SHORT or LONG is honoured
        {271, "Vardo", TiffType::Ascii, TiffType::Ascii, 6}, // text length plus terminator
        {37500, "0", kAnyType, TiffType::Undefined, 2},      // the MakerNote placeholder
        {258, "8(8h),8(8h),8(8h)", TiffType::Short, TiffType::Short, 3},
    };
    for (const Case &c : cases) {
        TiffWriter w;
        Ifd &ifd = *w.MainChain().GetOrCreateIfd(0);
        IfdEntry *e = ifd.SetEntry(c.tag, c.text, 99, c.asked);
        ASSERT_TRUE(e) << c.tag;
        EXPECT_EQ(e->Type(), c.type) << c.tag;
        EXPECT_EQ(e->Count(), c.count) << c.tag;
        EXPECT_EQ(ifd.EntryCount(), 1u);
    }
}

TEST(SetEntry, ExistingEntryKeepsTypeAndCountAndOnlyItsLeadingBytesChange)
{
    TiffWriter w;
    Ifd &ifd = *w.MainChain().GetOrCreateIfd(0);
    IfdEntry *make = ifd.SetEntry(271, "Vardo", 0, TiffType::Ascii);
    ASSERT_TRUE(make);
    EXPECT_EQ(ifd.SetEntry(271, "ab", 0, TiffType::Long), make);
    EXPECT_EQ(make->Type(), TiffType::Ascii);
    EXPECT_EQ(make->Count(), 6u);
    EXPECT_EQ(std::string(make->ValueBuffer().begin(), make->ValueBuffer().begin() + 6),
              std::string("abrdo\0", 6));

    IfdEntry *bits = ifd.SetEntry(258, "8,8,8", 0, TiffType::Short);
    ifd.SetEntry(258, "12,12", 0, kAnyType);
    uint32_t v = 0;
    bits->GetValueAt(1, v);
    EXPECT_EQ(v, 12u);
    EXPECT_EQ(bits->Count(), 3u);
    EXPECT_EQ(ifd.EntryCount(), 2u);
}

TEST(SetEntry, UnknownTagCreatesNothing)
{
    TiffWriter w;
    Ifd &ifd = *w.MainChain().GetOrCreateIfd(0);
    EXPECT_EQ(ifd.SetEntry(65000, "1", 0, TiffType::Short), nullptr);
    EXPECT_EQ(ifd.EntryCount(), 0u);
}

TEST(IfdEntry, SettersStayInsideTheValueBuffer)
{
    TiffWriter w;
    IfdEntry note(&w.Header(), kTagMakerNote, TiffType::Undefined, 2);
    note.SetCount(400); // as Serialize does for a maker note, without a new buffer
    uint8_t out[400] = {};
    EXPECT_LE(note.GetValues(out, sizeof out), 4u);
    EXPECT_EQ(note.SetValueAt(100, 1), kEntryNoValue);
    IfdEntry longs(&w.Header(), 273, TiffType::Long, 2);
    EXPECT_EQ(longs.SetValueAt(1, 0x01020304), kEntryOk);
    EXPECT_EQ(longs.ValueBuffer()[4], 4); // little-endian in the buffer
    EXPECT_EQ(longs.SetValueAt(2, 1), kEntryNoValue);
    IfdEntry pseudo(&w.Header(), 273, 100, 1);
    EXPECT_TRUE(pseudo.ValueBuffer().empty());
    EXPECT_EQ(pseudo.SetValue(1), kEntryNoValue);
}
