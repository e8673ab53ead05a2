// Converting one file: what is refused before and after QRFConvert, in words, with the input untouched.
#include "Batch.h"
#include "InputFile.h"
#include "SampleRaw.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testfiles;

TEST(ReadInputFile, InputOverTheCapIsRefusedBeforeAnyMemoryIsTakenOrByteRead)
{
    TestFolder dir;
    // Sparse: the file claims its size without taking the disk space.
    WriteText(dir / "padded.tif", "");
    // The size is set one byte past the cap.
    fs::resize_file(dir / "padded.tif", batch::kMaxInputBytes + 1);
    batch::InputBuffer buffer;
    const batch::InputFile r = batch::ReadInputFile(dir / "padded.tif", buffer);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, batch::Outcome::CannotReadInput);
    // The reason states the file's size and the cap in MB.
    EXPECT_NE(r.reason.find("too large (257 MB)"), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("over 256 MB are not read"), std::string::npos) << r.reason;
    // A capacity of 0 shows the refusal came before any memory was reserved.
    EXPECT_EQ(buffer.Capacity(), 0u);

    // At the limit itself the file is read (a lowered limit spares the test 256 MB).
    WriteText(dir / "small.tif", std::string(100, 'x'));
    // The third argument lowers the cap: a 100-byte file is refused under a cap of 99 and read
    // under a cap of 100, so the cap itself is allowed.
    EXPECT_FALSE(batch::ReadInputFile(dir / "small.tif", buffer, 99).ok);
    EXPECT_TRUE(batch::ReadInputFile(dir / "small.tif", buffer, 100).ok);
}

TEST(ReadInputFile, ReadsTheWholeFileAndRefusesWhatIsNoFile)
{
    TestFolder dir;
    std::vector<uint8_t> bytes(70000);
    // i * 7 truncated to a byte differs from its neighbour at each position, so bytes read out of
    // order or twice would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    WriteBytes(dir / "a.tif", bytes);
    batch::InputBuffer buffer;
    const batch::InputFile whole = batch::ReadInputFile(dir / "a.tif", buffer);
    EXPECT_EQ(std::vector<uint8_t>(whole.bytes.begin(), whole.bytes.end()), bytes);

    fs::create_directory(dir / "folder.tif");
    struct Case {
        fs::path path;
        const char* words;
    };
    // A missing path and a folder are both refused as CannotReadInput, each with its own words in
    // the reason.
    for (const Case& c : {Case{dir / "missing.tif", "No such file"}, Case{dir / "folder.tif", "folder"}}) {
        const batch::InputFile r = batch::ReadInputFile(c.path, buffer);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.failure, batch::Outcome::CannotReadInput);
        EXPECT_NE(r.reason.find(c.words), std::string::npos) << r.reason;
    }
}

TEST(InputBuffer, OneWorkersBufferIsReusedForTheNextFileAndOversizedRoomIsGivenBack)
{
    TestFolder dir;
    WriteText(dir / "a.tif", std::string(5000, 'a'));
    WriteText(dir / "b.tif", std::string(3000, 'b'));
    batch::InputBuffer buffer;
    const batch::InputFile a = batch::ReadInputFile(dir / "a.tif", buffer);
    const uint8_t* room = a.bytes.data();
    const batch::InputFile b = batch::ReadInputFile(dir / "b.tif", buffer);
    // b's 3000 bytes go into the room reserved for a's 5000, at the same address.
    EXPECT_EQ(b.bytes.data(), room); // no fresh pages for a file that fits
    EXPECT_EQ(std::string(b.bytes.begin(), b.bytes.end()), std::string(3000, 'b'));
    buffer.TrimAfterUse();
    // Room up to kKeptInputBytes is kept after use; the next three lines show that room past it is
    // freed.
    EXPECT_EQ(buffer.Capacity(), 5000u);

    buffer.Reserve(batch::kKeptInputBytes + 1);
    buffer.TrimAfterUse();
    EXPECT_EQ(buffer.Capacity(), 0u);
}

TEST(ReadInputFile, UnreadableFileIsReportedAsSuch)
{
    // The check is skipped when permission bits do not stop this process from reading.
    if (!PermissionBitsApply())
        GTEST_SKIP() << "running as root, which reads files whatever their permission bits";
    TestFolder dir;
    WriteText(dir / "locked.tif", "x");
    fs::permissions(dir / "locked.tif", fs::perms::none);
    batch::InputBuffer buffer;
    const batch::InputFile r = batch::ReadInputFile(dir / "locked.tif", buffer);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("Permission denied"), std::string::npos) << r.reason;
}

TEST(ConvertFile, NonRawInputFailsAsNotSupportedAndWritesNothing)
{
    TestFolder dir;
    WriteText(dir / "notes.tif", "not a TIFF file at all");
    const batch::ConvertResult r = batch::ConvertFile(dir / "notes.tif", dir / "notes.QRF", {});
    EXPECT_EQ(r.outcome, batch::Outcome::NotSupported);
    // A non-raw input gives code 2, and no output file appears beside the input.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.reason.find("not a TIFF file"), std::string::npos) << r.reason;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"notes.tif"});
    // 22 is the length of "not a TIFF file at all", so the input is unchanged.
    EXPECT_EQ(ReadBytes(dir / "notes.tif").size(), 22u);
}

// A front end words the cause of a read or write failure in its own language: the result carries it.
TEST(ConvertFile, ReadAndWriteFailuresCarryTheSystemsCause)
{
    TestFolder dir;
    const batch::ConvertResult missing = batch::ConvertFile(dir / "missing.tif", dir / "missing.QRF", {});
    EXPECT_EQ(missing.outcome, batch::Outcome::CannotReadInput);
    // The comparison with std::errc goes through the error's generic condition, so it holds
    // whatever category carries it.
    EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory) << missing.error.message();

    std::vector<uint8_t> raw;
    std::string error;
    ASSERT_TRUE(MakeSampleRaw(SampleRawOptions{}, raw, error)) << error;
    WriteBytes(dir / "a.tif", raw);
    // A regular file stands where a folder is needed, so the output cannot be written; the test
    // only requires that some error is kept.
    WriteText(dir / "plain file", "x"); // the output's "folder" is a file
    const batch::ConvertResult blocked = batch::ConvertFile(dir / "a.tif", dir / "plain file" / "a.QRF", {});
    EXPECT_EQ(blocked.outcome, batch::Outcome::CannotWriteOutput) << blocked.reason;
    EXPECT_TRUE(blocked.error) << blocked.reason;

    // The same input converts once the output path is usable, and then no error is carried.
    const batch::ConvertResult converted = batch::ConvertFile(dir / "a.tif", dir / "a.QRF", {});
    EXPECT_EQ(converted.outcome, batch::Outcome::Converted) << converted.reason;
    EXPECT_FALSE(converted.error);
}

TEST(ConvertFile, ExistingOutputWithoutOverwriteIsSkippedBeforeTheInputIsRead)
{
    TestFolder dir;
    WriteText(dir / "x.QRF", "earlier result");
    batch::ConvertOptions keep;
    keep.overwrite = false;
    // The input does not even exist: a skip must not depend on reading it.
    const batch::ConvertResult r = batch::ConvertFile(dir / "missing.tif", dir / "x.QRF", keep);
    EXPECT_EQ(r.outcome, batch::Outcome::Skipped);
    // A skip gives code -1, and the earlier output keeps its 14 bytes.
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(ReadBytes(dir / "x.QRF"),
              (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'r', 'e', 's', 'u', 'l', 't'}));
}

TEST(ConvertFile, InputThatIsItsOwnOutputIsNeverReplaced)
{
    TestFolder dir;
    WriteText(dir / "x.QRF", "input");
    // The "." makes the two paths differ as text while naming the same file; the conversion
    // refuses with CannotWriteOutput, and the 5 bytes of "input" stay.
    const batch::ConvertResult r = batch::ConvertFile(dir / "x.QRF", dir / "." / "x.QRF", {});
    EXPECT_EQ(r.outcome, batch::Outcome::CannotWriteOutput);
    EXPECT_NE(r.reason.find("replace the input"), std::string::npos) << r.reason;
    EXPECT_EQ(ReadBytes(dir / "x.QRF").size(), 5u);
}
