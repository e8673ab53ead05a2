// QRF assembly: the default tree with image data behind IFD3, the patched image offsets and counts,
// and the positions that follow from the fourteen IFD0 entries of the defaults.
#include "driver/QrfAssembly.h"
#include "memory/KeptBlocks.h"
#include "support/TiffBuilder.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
struct Assembled {
    std::vector<uint8_t> file;
    int32_t result;
};

// Images 0..3 of odd and even lengths, each filled with its own letter; the data buffer holds them in
// file order 1, 0, 2, 3.
constexpr uint32_t kSizes[4] = {5, 3, 7, 4};

Assembled Assemble(TiffWriter &writer)
{
    std::string data = std::string(kSizes[1], 'b') + std::string(kSizes[0], 'a') +
                       std::string(kSizes[2], 'c') + std::string(kSizes[3], 'd');
    uint8_t *out = reinterpret_cast<uint8_t *>(1);
    uint32_t size = 0;
    Assembled a;
    a.result = WriteQrfFile(writer, reinterpret_cast<const uint8_t *>(data.data()), kSizes, &out, &size);
    if (out)
        a.file.assign(out, out + size);
    KeptRelease(out);
    return a;
}

uint32_t Value(IfdChain &chain, uint32_t ifd, uint16_t tag)
{
    uint32_t v = 0xFFFFFFFF;
    IfdEntry *e = chain.GetIfd(ifd) ? chain.GetIfd(ifd)->FindEntry(tag) : nullptr;
    EXPECT_TRUE(e) << "IFD" << ifd << " tag " << tag;
    if (e)
        e->GetValueAt(0, v);
    return v;
}
} // namespace

TEST(QrfAssembly, DefaultTreeGetsItsImagesAtTheOffsetsItsEntriesName)
{
    TiffWriter writer;
    writer.FillDefaultTags();
    const Assembled a = Assemble(writer);
    ASSERT_EQ(a.result, 0);
    const std::vector<uint8_t> &f = a.file;
    ASSERT_GT(f.size(), 16u);

    MemoryStreamRef stream = MakeStream(f);
    TiffReader reader(stream.get());
    IfdChain &chain = reader.MainChain();
    ASSERT_NE(chain.GetIfd(3), nullptr);
    EXPECT_EQ(chain.GetIfd(4), nullptr);
    const uint8_t head[12] = {'I', 'I', 42, 0, 16, 0, 0, 0, 'Z', 'Q', 2, 0};
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 12), std::vector<uint8_t>(head, head + 12));
    const uint32_t ifd3 = chain.GetIfd(3)->Offset();
    EXPECT_EQ(LoadU32(f.data() + 12, true), ifd3);

    // Fourteen IFD0 entries: 16..189, six out-of-line values 190..255, the EXIF IFD at 256.
    EXPECT_EQ(chain.GetIfd(0)->EntryCount(), 14);
    EXPECT_EQ(Value(chain, 0, kTagExifIfd), 256u);

    const uint32_t b = Value(chain, 1, kTagJpegInterchangeFormat);
    EXPECT_EQ(Value(chain, 1, kTagJpegInterchangeFormatLength), kSizes[1]);
    EXPECT_EQ(Value(chain, 0, kTagStripOffsets), b + kSizes[1]);
    EXPECT_EQ(Value(chain, 0, kTagStripByteCounts), kSizes[0]);
    EXPECT_EQ(Value(chain, 2, kTagStripOffsets), b + kSizes[1] + kSizes[0]);
    EXPECT_EQ(Value(chain, 2, kTagStripByteCounts), kSizes[2]);
    const uint32_t raw = Value(chain, 3, kTagStripOffsets);
    EXPECT_EQ(raw, b + kSizes[1] + kSizes[0] + kSizes[2]);
    EXPECT_EQ(raw + Value(chain, 3, kTagStripByteCounts), f.size());
    // B is the end of IFD3's value area: IFD3's five entries hold everything in the entry.
    EXPECT_EQ(b, ifd3 + 2 + 12 * chain.GetIfd(3)->EntryCount() + 4);
    EXPECT_EQ(std::string(f.begin() + b, f.end()), "bbbaaaaacccccccdddd");
}

TEST(QrfAssembly, MakerNoteCountCoversTheWholeMakerNoteIfd)
{
    TiffWriter writer;
    writer.FillDefaultTags();
    const Assembled a = Assemble(writer);
    ASSERT_EQ(a.result, 0);
    MemoryStreamRef stream = MakeStream(a.file);
    TiffReader reader(stream.get());
    IfdChain exif(&reader.Header(), Value(reader.MainChain(), 0, kTagExifIfd));
    IfdEntry *note = FindInFirstIfd(&exif, kTagMakerNote);
    ASSERT_TRUE(note);
    // The maker-note IFD ends where its last out-of-line value (padded) or its next offset ends.
    IfdChain notes(&reader.Header(), note->ValueField());
    Ifd *ifd = notes.GetIfd(0);
    ASSERT_TRUE(ifd);
    uint64_t end = uint64_t{ifd->Offset()} + 2 + 12 * ifd->EntryCount() + 4;
    for (uint32_t i = 0; i < ifd->EntryCount(); ++i) {
        IfdEntry *e = ifd->GetEntry(i);
        ASSERT_TRUE(e);
        if (e->IsOutOfLine()) {
            EXPECT_EQ(e->ValueField() % 2, 0u) << "tag " << e->Tag();
            end = std::max<uint64_t>(end, e->ValueField() + e->ValueSize() + (e->ValueSize() & 1));
        }
    }
    EXPECT_EQ(note->ValueField() + note->Count(), end);
}

TEST(QrfAssembly, TreeWithoutIfd3IsRefusedWithNullOutput)
{
    TiffWriter writer;
    writer.MainChain().GetOrCreateIfd(2);
    const Assembled a = Assemble(writer);
    EXPECT_NE(a.result, 0);
    EXPECT_TRUE(a.file.empty());
}

TEST(QrfAssembly, PatchThatDoesNotFitItsEntryFailsTheAssembly)
{
    // A SHORT StripOffsets cannot hold an offset past 65535: the file would point at the wrong bytes.
    // IFD3 with a SHORT StripOffsets, and images long enough that the raw image starts past 65535.
    TiffWriter small;
    for (uint32_t i = 0; i < 4; ++i)
        small.MainChain().GetOrCreateIfd(i);
    small.MainChain().GetIfd(3)->AppendEntry(
        std::make_unique<IfdEntry>(&small.Header(), kTagStripOffsets, TiffType::Short, 1));
    std::vector<uint8_t> data(70000);
    const uint32_t sizes[4] = {70000 - 8, 4, 2, 2};
    uint8_t *out = nullptr;
    uint32_t size = 0;
    EXPECT_NE(WriteQrfFile(small, data.data(), sizes, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
}
