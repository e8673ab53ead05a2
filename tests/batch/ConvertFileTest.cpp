// Converting one file: what is refused before and after QRFConvert, in words, with the input untouched.
#include "Batch.h"
#include "InputFile.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testfiles;

TEST(ReadInputFile, FileLargerThanThe32BitSizeIsRefusedNotTruncated)
{
    TestFolder dir;
    WriteText(dir / "big.tif", std::string(100, 'x'));
    // The limit is lowered so that the test needs no 4 GiB file; the real limit is QRFConvert's.
    const batch::InputFile r = batch::ReadInputFile(dir / "big.tif", 99);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, batch::Outcome::CannotReadInput);
    EXPECT_NE(r.reason.find("too large"), std::string::npos) << r.reason;
    EXPECT_EQ(batch::kMaxInputBytes, 0xFFFFFFFFu);
    EXPECT_TRUE(batch::ReadInputFile(dir / "big.tif", 100).ok);
}

TEST(ReadInputFile, ReadsTheWholeFileAndRefusesWhatIsNoFile)
{
    TestFolder dir;
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    WriteBytes(dir / "a.tif", bytes);
    EXPECT_EQ(batch::ReadInputFile(dir / "a.tif").bytes, bytes);

    fs::create_directory(dir / "folder.tif");
    struct Case {
        fs::path path;
        const char* words;
    };
    for (const Case& c : {Case{dir / "missing.tif", "No such file"}, Case{dir / "folder.tif", "folder"}}) {
        const batch::InputFile r = batch::ReadInputFile(c.path);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.failure, batch::Outcome::CannotReadInput);
        EXPECT_NE(r.reason.find(c.words), std::string::npos) << r.reason;
    }
}

TEST(ReadInputFile, UnreadableFileIsReportedAsSuch)
{
    if (!PermissionBitsApply())
        GTEST_SKIP() << "running as root, which reads files whatever their permission bits";
    TestFolder dir;
    WriteText(dir / "locked.tif", "x");
    fs::permissions(dir / "locked.tif", fs::perms::none);
    const batch::InputFile r = batch::ReadInputFile(dir / "locked.tif");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("Permission denied"), std::string::npos) << r.reason;
}

TEST(ConvertFile, NonRawInputFailsAsNotSupportedAndWritesNothing)
{
    TestFolder dir;
    WriteText(dir / "notes.tif", "not a TIFF file at all");
    const batch::ConvertResult r = batch::ConvertFile(dir / "notes.tif", dir / "notes.QRF", {});
    EXPECT_EQ(r.outcome, batch::Outcome::NotSupported);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.reason.find("not a TIFF file"), std::string::npos) << r.reason;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"notes.tif"});
    EXPECT_EQ(ReadBytes(dir / "notes.tif").size(), 22u);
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
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(ReadBytes(dir / "x.QRF"), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'r', 'e',
                                                               's', 'u', 'l', 't'}));
}

TEST(ConvertFile, InputThatIsItsOwnOutputIsNeverReplaced)
{
    TestFolder dir;
    WriteText(dir / "x.QRF", "input");
    const batch::ConvertResult r = batch::ConvertFile(dir / "x.QRF", dir / "." / "x.QRF", {});
    EXPECT_EQ(r.outcome, batch::Outcome::CannotWriteOutput);
    EXPECT_NE(r.reason.find("replace the input"), std::string::npos) << r.reason;
    EXPECT_EQ(ReadBytes(dir / "x.QRF").size(), 5u);
}
