// Verified conversions: the output read back from the disk and held against the digests of what the
// conversion made. The corrected mosaic is worked out independently from the sample generator's tables,
// and the damage is done to the file on the disk between its write and its check.
#include "Batch.h"
#include "Conversion.h"
#include "Hash64.h"
#include "OutputCheck.h"
#include "QrfCheck.h"
#include "TestFolder.h"
#include "memory/KeptBlocks.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

fs::path WriteModel1Input(const TestFolder& dir)
{
    WriteBytes(dir / "m1.tif", DefaultInput(1).file);
    return dir / "m1.tif";
}

const std::vector<uint8_t>& Model1Qrf()
{
    static const std::vector<uint8_t> qrf = Convert(DefaultInput(1).file).qrf;
    return qrf;
}

uint64_t ExpectedMosaicDigest(int model)
{
    batch::Hash64 h;
    h.Update(std::span<const uint16_t>(ExpectedCorrectedMosaic(DefaultInput(model).content)));
    return h.Value();
}

// Inverts the byte at `at` of the file, so that it surely differs.
void Flip(const fs::path& p, uint64_t at)
{
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    const char old = static_cast<char>(f.get());
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(~old));
}

uint64_t RawImageMiddle()
{
    const auto raw = ImageBytes(Model1Qrf(), 3);
    return static_cast<uint64_t>(raw.data() - Model1Qrf().data()) + raw.size() / 2;
}

void (*damage)(const fs::path&) = nullptr;

} // namespace

TEST(VerifiedConversion, WritesTheLibrarysBytesAndDigestsTheCorrectedMosaicItCoded)
{
    TestFolder dir;
    batch::ConvertOptions options;
    options.verify = true;
    const batch::ConvertResult r = batch::ConvertFile(WriteModel1Input(dir), dir / "m1.QRF", options);
    EXPECT_EQ(r.outcome, batch::Outcome::Converted) << r.reason;
    EXPECT_TRUE(r.verified);
    // The same bytes as the library's QRFConvert: verifying changes nothing in the file.
    EXPECT_EQ(ReadBytes(dir / "m1.QRF"), Model1Qrf());
    // The QRF file made in this process went back to the core's kept set, which would otherwise lend a
    // block that the heap has been given back (and corrupt it under a later conversion).
    EXPECT_EQ(InspectKeptBlocks().lentBlocks, 0u);

    // The digest taken while coding is the corrected mosaic's, for both models.
    for (int model : {1, 2}) {
        uint8_t* out = nullptr;
        uint32_t size = 0;
        uint64_t digest = 0;
        const auto& input = DefaultInput(model).file;
        ASSERT_EQ(batch::ConvertWithMosaicDigest(input.data(), static_cast<uint32_t>(input.size()), &out,
                                                 &size, digest),
                  0);
        const std::vector<uint8_t> qrf(out, out + size);
        KeptRelease(out);
        EXPECT_EQ(digest, ExpectedMosaicDigest(model)) << "model " << model;
        EXPECT_EQ(batch::CheckQrfFile(qrf, digest), "") << "model " << model;
    }
    // Without verify the result says nothing was checked.
    const batch::ConvertResult plain = batch::ConvertFile(WriteModel1Input(dir), dir / "m1.QRF", {});
    EXPECT_EQ(plain.outcome, batch::Outcome::Converted);
    EXPECT_FALSE(plain.verified);
}

TEST(VerifiedConversion, OutputDamagedOnTheDiskBeforeTheCheckIsCaughtAndRemoved)
{
    struct Case {
        const char* name;
        void (*apply)(const fs::path&);
        const char* words;
        bool removed;
    };
    const Case cases[] = {
        {"a byte of the raw image", [](const fs::path& p) { Flip(p, RawImageMiddle()); },
         "the bytes on the disk are not those written", true},
        {"the header", [](const fs::path& p) { Flip(p, 8); }, "not those written", true},
        {"ten bytes cut off", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 10); },
         "not those written", true},
        {"replaced by another program",
         [](const fs::path& p) {
             WriteText(p.string() + ".other", "another program's file");
             fs::rename(p.string() + ".other", p);
         },
         "another program has put another file in its place; that file was left as it is", false},
    };
    batch::SetBeforeCheckHook([](const fs::path& p) { damage(p); });
    for (const Case& c : cases) {
        for (bool overwrite : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwrite" : ""));
            TestFolder dir;
            damage = c.apply;
            batch::ConvertOptions options;
            options.verify = true;
            options.overwrite = overwrite;
            const batch::ConvertResult r = batch::ConvertFile(WriteModel1Input(dir), dir / "m1.QRF", options);
            EXPECT_EQ(r.outcome, batch::Outcome::VerifyFailed);
            EXPECT_FALSE(r.verified);
            EXPECT_EQ(r.reason.rfind("written, but the check read back other data: ", 0), 0u) << r.reason;
            EXPECT_NE(r.reason.find(c.words), std::string::npos) << r.reason;
            if (c.removed) {
                EXPECT_NE(r.reason.find("the output was removed"), std::string::npos) << r.reason;
                EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"m1.tif"});
            } else {
                EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"m1.QRF", "m1.tif"}));
            }
        }
    }
    batch::SetBeforeCheckHook(nullptr);
}

// Each check on its own: damage that a matching hash would not reveal (a conversion that made a wrong
// file) is found by the structure, the lossless decode or libjpeg.
TEST(CheckQrfFile, FindsEachKindOfDamageInAFileWhoseHashWouldMatch)
{
    const std::vector<uint8_t>& good = Model1Qrf();
    const uint64_t digest = ExpectedMosaicDigest(1);
    ASSERT_EQ(batch::CheckQrfFile(good, digest), "");
    const std::vector<WalkIfd> chain = ReadChain(good);
    ASSERT_EQ(chain.size(), 4u);
    const auto entryAt = [&](int ifd, uint16_t tag) -> uint64_t {
        const WalkIfd& d = chain[static_cast<size_t>(ifd)];
        for (size_t i = 0; i < d.entries.size(); ++i)
            if (d.entries[i].tag == tag)
                return d.offset + 2 + 12 * i;
        ADD_FAILURE() << "no tag " << tag << " in IFD" << ifd;
        return 0;
    };
    const auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t rawCount = SingleValue(*chain[3].Find(279));
    struct Case {
        const char* name;
        uint64_t at;
        std::vector<uint8_t> bytes;
        const char* words;
        bool needsLibjpeg = false;
    };
    const Case cases[] = {
        {"header mark", 8, {'Z', 'R'}, "QRF header"},
        {"IFD2 ends the chain", chain[2].offset + 2 + 12 * chain[2].entries.size(), le32(0),
         "IFD3 is missing"},
        {"IFD3 links on", chain[3].offset + 2 + 12 * chain[3].entries.size(), le32(chain[0].offset),
         "more than four IFDs"},
        {"a value beyond the end", entryAt(0, 272) + 8, le32(size - 4), "value of tag 272 lies beyond"},
        {"EXIF IFD beyond the end", entryAt(0, 0x8769) + 8, le32(size + 100), "the EXIF IFD"},
        {"raw image one byte longer", entryAt(3, 279) + 8, le32(rawCount + 1),
         "raw image's data lies beyond"},
        {"thumbnail beyond the end", entryAt(1, 513) + 8, le32(0xFFFFFFF0u), "thumbnail's data lies beyond"},
        {"raw image entropy data", RawImageMiddle(), {0x00, 0x00, 0x00, 0x00}, "raw image"},
        {"preview not a JPEG stream",
         static_cast<uint64_t>(ImageBytes(good, 0).data() - good.data()),
         {0, 0},
         "the preview does not decode",
         true},
        // A marker in the middle of the entropy-coded data: found only by reading every block's data.
        {"preview cut by a marker half-way",
         static_cast<uint64_t>(ImageBytes(good, 0).data() - good.data()) + ImageBytes(good, 0).size() / 2,
         {0xFF, 0xD9},
         "the preview does not decode",
         true},
        {"thumbnail not a JPEG stream",
         static_cast<uint64_t>(ImageBytes(good, 1).data() - good.data()),
         {0, 0},
         "the thumbnail does not decode",
         true},
    };
    for (const Case& c : cases) {
        if (c.needsLibjpeg && !batch::ChecksJpegImages())
            continue; // this build decodes no baseline JPEG (a cross build)
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
        const std::string problem = batch::CheckQrfFile(bad, digest);
        EXPECT_NE(problem.find(c.words), std::string::npos) << c.name << ": " << problem;
    }
    // Cut anywhere, the file is not whole.
    for (size_t keep : {size_t{0}, size_t{15}, size_t{200}, good.size() - 1})
        EXPECT_NE(batch::CheckQrfFile(std::span<const uint8_t>(good).first(keep), digest), "") << keep;
    EXPECT_NE(batch::CheckQrfFile(good, digest + 1).find("other samples"), std::string::npos);
}
