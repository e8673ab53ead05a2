// The safe write: the target is either as it was or complete, and no temporary file is left behind.
#include "SafeWrite.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 13);
    return v;
}

// Makes every write beyond `bytes` of a file fail with EFBIG, as a full disk would, for one scope.
// Works for root too, unlike permission bits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // else the kernel ends the process
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

TEST(WriteFileSafely, WritesExactBytesAndLeavesNoTemporaryFile)
{
    TestFolder dir;
    const auto bytes = Pattern(100000, 1);
    const auto r = batch::WriteFileSafely(dir / "a.QRF", bytes, {});
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Written) << r.reason;
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), bytes);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
}

TEST(WriteFileSafely, ReplacesALongerExistingFileWithoutLeavingItsTail)
{
    TestFolder dir;
    WriteBytes(dir / "a.QRF", Pattern(5000, 9));
    const auto bytes = Pattern(100, 2);
    EXPECT_EQ(batch::WriteFileSafely(dir / "a.QRF", bytes, {}).status, batch::SafeWriteStatus::Written);
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), bytes);
}

TEST(WriteFileSafely, WithoutOverwriteTheExistingFileIsKeptAsItWas)
{
    TestFolder dir;
    const auto before = Pattern(50, 3);
    WriteBytes(dir / "a.QRF", before);
    batch::SafeWriteOptions keep;
    keep.overwrite = false;
    const auto r = batch::WriteFileSafely(dir / "a.QRF", Pattern(10, 4), keep);
    EXPECT_EQ(r.status, batch::SafeWriteStatus::TargetExists);
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), before);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
}

TEST(WriteFileSafely, FullDiskLeavesTheOldFileWholeAndNoPartialFile)
{
    TestFolder dir;
    const auto before = Pattern(50, 5);
    WriteBytes(dir / "a.QRF", before);
    batch::SafeWriteResult r;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        r = batch::WriteFileSafely(dir / "a.QRF", Pattern(200000, 6), {});
    }
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    EXPECT_NE(r.reason.find("File too large"), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("free space"), std::string::npos) << r.reason;
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), before);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
}

TEST(WriteFileSafely, MissingFolderFailsWithAReasonThatNamesTheFolder)
{
    TestFolder dir;
    const auto r = batch::WriteFileSafely(dir / "missing" / "a.QRF", Pattern(10, 7), {});
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    EXPECT_NE(r.reason.find((dir / "missing").string()), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("No such file"), std::string::npos) << r.reason;
}

TEST(WriteFileSafely, FolderInTheTargetsPlaceFailsAndIsLeftAlone)
{
    TestFolder dir;
    fs::create_directory(dir / "a.QRF");
    WriteText(dir / "a.QRF" / "inside", "x");
    const auto r = batch::WriteFileSafely(dir / "a.QRF", Pattern(10, 8), {});
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    EXPECT_TRUE(fs::exists(dir / "a.QRF" / "inside"));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
}

TEST(WriteFileSafely, ModificationTimeIsSetBeforeTheFileAppears)
{
    TestFolder dir;
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    batch::SafeWriteOptions options;
    options.modificationTime = when;
    ASSERT_EQ(batch::WriteFileSafely(dir / "a.QRF", Pattern(10, 9), options).status,
              batch::SafeWriteStatus::Written);
    EXPECT_EQ(fs::last_write_time(dir / "a.QRF"), when);
}

TEST(WriteFileSafely, UnwritableFolderFailsWithoutLeavingAnything)
{
    if (!PermissionBitsApply())
        GTEST_SKIP() << "running as root, which writes into read-only folders; the full-disk test covers "
                        "the failed write";
    TestFolder dir;
    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const auto r = batch::WriteFileSafely(dir / "ro" / "a.QRF", Pattern(10, 10), {});
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    EXPECT_NE(r.reason.find("Permission denied"), std::string::npos) << r.reason;
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
}
