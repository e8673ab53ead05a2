// The safe write: the target is either as it was or complete, and no temporary file is left behind.
#include "SafeWrite.h"
#include "SafeWritePlatform.h"
#include "TestFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

// Byte i is seed + 13 × i, wrapping at 256, so seed 1 gives 1, 14, 27, … and two different seeds
// give different contents. That lets a test tell a replaced file from the one that was there
// before.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 13);
    return v;
}

#ifndef _WIN32
// Makes every write beyond `bytes` of a file fail with EFBIG, as a full disk would, for one scope.
// Works for root too, unlike permission bits.
class FileSizeLimit {
public:
    // Only the soft limit (rlim_cur) is lowered, which needs no privilege. The old pair is saved
    // whole, and ok_ records whether the new limit took hold, so a test can refuse to run without
    // it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // else the kernel ends the process
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is restored before the handler, so a write past the low limit cannot meet the
    // default SIGXFSZ action in between.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // False when setrlimit refused the new limit; the test then has no full-disk condition to look
    // at.
    bool ok() const { return ok_; }

private:
    // The whole pair as getrlimit gave it, hard limit included, put back unchanged at scope end.
    rlimit saved_{};
    // Whatever handler std::signal replaced with SIG_IGN, so the process's earlier handling of
    // SIGXFSZ returns after the scope.
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};
#endif

// The two ways a file is staged: unnamed (where the folder's file system allows it) and named.
struct StageKind {
    const char* name;
    bool unnamedAllowed;
};
// The tests loop over both kinds, so the named path is still tested on file systems where unnamed
// files work.
constexpr StageKind kStageKinds[] = {{"unnamed where possible", true}, {"named temporary", false}};

#ifndef _WIN32
// Asks a throwaway StagedFile, allowed to be unnamed, whether it really came out unnamed in this
// folder.
bool UnnamedFilesWorkIn(const fs::path& folder)
{
    return batch::StagedFile(folder / "probe", true).Unnamed();
}
#endif

#ifndef _WIN32
// Masking with 07777 drops the file-type bits of st_mode and keeps permissions and the setuid,
// setgid and sticky bits: a regular file's 0100644 gives 0644. st starts zeroed, so a failed stat
// gives 0.
unsigned ModeOf(const fs::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}
#endif

} // namespace

// A folder listing that holds only the target shows that no temporary survived the write.
TEST(WriteFileSafely, WritesExactBytesAndLeavesNoTemporaryFile)
{
    TestFolder dir;
    const auto bytes = Pattern(100000, 1);
    const auto r = batch::WriteFileSafely(dir / "a.QRF", bytes, {});
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Written) << r.reason;
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), bytes);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
}

// Staged and committed in two steps, as qrfconvert does while it converts the next file: the target
// appears only at the commit, and a staged write that is dropped leaves nothing behind.
TEST(StageFileSafely, TargetAppearsAtCommitAndADroppedStageLeavesNothing)
{
    TestFolder dir;
    const auto bytes = Pattern(100000, 3);
    {
        // Never committed; it goes out of scope at the closing brace, and the listing after the
        // block shows that b.QRF never appeared.
        batch::StagedWrite dropped = batch::StageFileSafely(dir / "b.QRF", Pattern(10, 4), {});
        EXPECT_TRUE(dropped.Staged());
        batch::StagedWrite staged = batch::StageFileSafely(dir / "a.QRF", bytes, {});
        ASSERT_TRUE(staged.Staged());
        // Staged but not yet committed: the target name must still be free.
        EXPECT_FALSE(fs::exists(dir / "a.QRF"));
        const auto r = staged.Commit();
        EXPECT_EQ(r.status, batch::SafeWriteStatus::Written) << r.reason;
        EXPECT_EQ(ReadBytes(dir / "a.QRF"), bytes);
    }
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});

    // Without overwrite a target that appears between staging and commit is kept.
    batch::SafeWriteOptions keep;
    // With overwrite off, the check for an existing target must hold at the commit too, not only
    // when staging.
    keep.overwrite = false;
    batch::StagedWrite late = batch::StageFileSafely(dir / "c.QRF", bytes, keep);
    ASSERT_TRUE(late.Staged());
    WriteBytes(dir / "c.QRF", Pattern(7, 5));
    EXPECT_EQ(late.Commit().status, batch::SafeWriteStatus::TargetExists);
    EXPECT_EQ(ReadBytes(dir / "c.QRF"), Pattern(7, 5));

    // A stage that failed reports its failure at the commit.
    batch::StagedWrite failed = batch::StageFileSafely(dir / "missing" / "d.QRF", bytes, {});
    // The folder is missing, so staging fails, yet Commit may still be called and reports Failed
    // rather than writing.
    EXPECT_FALSE(failed.Staged());
    EXPECT_EQ(failed.Commit().status, batch::SafeWriteStatus::Failed);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a.QRF", "c.QRF"}));
}

// 5000 old bytes against 100 new ones: comparing the whole file catches any of bytes 100 to 4999
// left behind.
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

// A 4096-byte limit against a 200000-byte write forces the write to fail part-way.
TEST(WriteFileSafely, FileSizeLimitLeavesTheOldFileWholeAndNamesTheLimit)
{
#ifdef _WIN32
    GTEST_SKIP() << "a file-size limit (setrlimit) exists on POSIX systems only";
#else
    TestFolder dir;
    const auto before = Pattern(50, 5);
    WriteBytes(dir / "a.QRF", before);
    batch::SafeWriteResult r;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        // The limit's scope closes before the checks, so reading the old file back is no longer
        // limited.
        r = batch::WriteFileSafely(dir / "a.QRF", Pattern(200000, 6), {});
    }
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    EXPECT_NE(r.reason.find("file too large for this system's limit"), std::string::npos) << r.reason;
    // The 50 bytes from before are still whole, and the listing shows that no temporary was left
    // after the failure.
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), before);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
#endif
}

TEST(WriteFileSafely, MissingFolderFailsWithAReasonThatNamesTheFolder)
{
    TestFolder dir;
    const auto r = batch::WriteFileSafely(dir / "missing" / "a.QRF", Pattern(10, 7), {});
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    // The reason names the missing folder itself and carries the system's text for the missing
    // path.
    EXPECT_NE(r.reason.find((dir / "missing").string()), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("No such file"), std::string::npos) << r.reason;
}

// A folder holding a file sits at the target: the write must fail, and neither the folder nor its
// content may be removed.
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

// The time is 400 days back and carries 0.1234567 s. That fraction is a whole number of 100 ns
// steps, and floor to seconds keeps any other fraction from creeping in, so equality can be exact.
TEST(WriteFileSafely, ModificationTimeIsSetBeforeTheFileAppears)
{
    TestFolder dir;
    // A fraction of a second that both NTFS (100 ns steps) and Linux file systems (1 ns) keep exactly: a
    // time cut to whole seconds on the way in or out shows.
    const auto when = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                      std::chrono::hours(24 * 400) + std::chrono::nanoseconds(123456700);
    batch::SafeWriteOptions options;
    options.modificationTime = when;
    ASSERT_EQ(batch::WriteFileSafely(dir / "a.QRF", Pattern(10, 9), options).status,
              batch::SafeWriteStatus::Written);
    std::error_code ec;
    EXPECT_EQ(batch::ModificationTimeOf(dir / "a.QRF", ec), when);
    EXPECT_FALSE(ec) << ec.message();
}

TEST(WriteFileSafely, UnwritableFolderFailsWithoutLeavingAnything)
{
    // Root ignores the read-only bits, so this test has nothing to show there.
    if (!PermissionBitsApply())
        GTEST_SKIP() << "running as root, which writes into read-only folders; the full-disk test covers "
                        "the failed write";
    TestFolder dir;
    fs::create_directory(dir / "ro");
    // Only read and search are left on the folder, so creating any file in it fails.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const auto r = batch::WriteFileSafely(dir / "ro" / "a.QRF", Pattern(10, 10), {});
    // Full rights are given back before the checks, so TestFolder can remove the folder whatever
    // the outcome.
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
    EXPECT_NE(r.reason.find("Permission denied"), std::string::npos) << r.reason;
    // The folder's mode still allows listing it, so the check that nothing was left inside can
    // run.
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
}

TEST(StagedFile, WriterKilledMidWriteLeavesNoVisibleFileOrOneTheNextRunRemoves)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs fork and SIGKILL, which Windows has not";
#else
    // The child writes half of 300000 bytes and is killed before any commit. The parent then looks
    // at what a crash leaves behind for each kind of staging.
    for (const StageKind& kind : kStageKinds) {
        SCOPED_TRACE(kind.name);
        TestFolder dir;
        const auto bytes = Pattern(300000, 11);
        const pid_t child = ::fork();
        if (child == 0) {
            batch::StagedFile file(dir / "a.QRF", kind.unnamedAllowed);
            (void)file.Write(std::span<const uint8_t>(bytes).first(bytes.size() / 2));
            ::raise(SIGKILL); // no destructor, no clean-up: as a crash or kill -9
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must really have died by SIGKILL; the _exit after raise only keeps it from
        // running on into the test if raise returns.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const auto left = NamesIn(dir.path());
        // An unnamed file has no name to leave behind. The message streams only on failure, when
        // the listing is not empty.
        if (kind.unnamedAllowed && UnnamedFilesWorkIn(dir.path())) {
            EXPECT_TRUE(left.empty()) << left.front();
            continue;
        }
        // Otherwise exactly one leftover is expected, and it must carry the temporary-name form
        // that the clean-up looks for.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(batch::IsTemporaryName(left[0])) << left[0];
        // The next write into the folder finds the dead writer's file and removes it.
        ASSERT_EQ(batch::WriteFileSafely(dir / "b.QRF", Pattern(10, 12), {}).status,
                  batch::SafeWriteStatus::Written);
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"b.QRF"});
    }
#endif
}

TEST(StagedFile, LiveWritersTemporaryIsNotTakenForStale)
{
    TestFolder dir;
    // Named staging (unnamed not allowed), so the temporary shows up in the listing.
    batch::StagedFile file(dir / "a.QRF", false);
    ASSERT_FALSE(file.OpenError());
    const auto names = NamesIn(dir.path());
    ASSERT_EQ(names.size(), 1u);
    // A second run in the folder (another open file description, as another process has) must leave it.
    EXPECT_FALSE(batch::RemoveIfStale(dir / names[0]));
    // Write and Place signal success with a false result; placedAnyway is an output the call fills
    // in.
    ASSERT_FALSE(file.Write(Pattern(100, 13)));
    std::error_code ec;
    bool placedAnyway = false;
    EXPECT_EQ(file.Place(dir / "a.QRF", false, ec, placedAnyway), batch::PlaceStatus::Placed) << ec.message();
    EXPECT_EQ(ReadBytes(dir / "a.QRF"), Pattern(100, 13));
}

TEST(StagedFile, OnlyNamesOfItsOwnFormCountAsTemporaries)
{
    TestFolder dir;
    // A 250-character name plus the temporary's additions would pass 255 bytes, so the made name
    // must still fit within that.
    const fs::path longName = dir / (std::string(250, 'n') + ".QRF");
    for (const fs::path& target : {dir / "a.QRF", longName}) {
        const std::string made = batch::TemporaryNameFor(target).filename().string();
        EXPECT_TRUE(batch::IsTemporaryName(made)) << made;
        EXPECT_LE(made.size(), 255u);
    }
    // A user's own files, however alike, are never removed as leftovers.
    for (const char* name :
         {"a.QRF.0123456789ab.klvtmp", ".a.QRF.0123456789AB.klvtmp", ".a.QRF.0123456789a.klvtmp",
          ".a.QRF-0123456789ab.klvtmp", ".a.QRF.0123456789ab.tmp", ".a.QRF.tmp", ".klvtmp"})
        EXPECT_FALSE(batch::IsTemporaryName(name)) << name;
}

TEST(StagedFile, OutputAppearingBeforeTheFinalStepIsNotReplacedWithoutOverwrite)
{
    for (const StageKind& kind : kStageKinds) {
        SCOPED_TRACE(kind.name);
        TestFolder dir;
        {
            batch::StagedFile file(dir / "a.QRF", kind.unnamedAllowed);
            ASSERT_FALSE(file.Write(Pattern(1000, 14)));
            // The target now exists only because another writer made it after staging, so only the
            // final Place can notice it.
            WriteText(dir / "a.QRF", "another process's output"); // after every check before the last step
            std::error_code ec;
            bool placedAnyway = false;
            // With overwrite off, Place reports TargetExists. The staged file is then dropped at
            // the closing brace, and the listing after it shows that it left nothing.
            EXPECT_EQ(file.Place(dir / "a.QRF", false, ec, placedAnyway), batch::PlaceStatus::TargetExists);
        }
        const auto kept = ReadBytes(dir / "a.QRF");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "another process's output");
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.QRF"});
    }
}

TEST(StagedFile, ReplacedOutputKeepsItsPermissionBits)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have access lists, not permission bits";
#else
    // A fixed mask of 022 makes a newly created file's mode predictable: 0666 masked by 022 gives
    // 0644.
    const ::mode_t savedMask = ::umask(022);
    for (const StageKind& kind : kStageKinds) {
        // 0444 is among the modes: even a read-only output is replaced and comes back still
        // read-only.
        for (const unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(mode));
            TestFolder dir;
            WriteText(dir / "a.QRF", "earlier");
            fs::permissions(dir / "a.QRF", static_cast<fs::perms>(mode));
            batch::StagedFile file(dir / "a.QRF", kind.unnamedAllowed);
            ASSERT_FALSE(file.Write(Pattern(100, 15)));
            // KeepPermissionsOf reads the old file's bits before Place replaces it; a false result
            // means it succeeded.
            ASSERT_FALSE(file.KeepPermissionsOf(dir / "a.QRF"));
            std::error_code ec;
            bool placedAnyway = false;
            ASSERT_EQ(file.Place(dir / "a.QRF", true, ec, placedAnyway), batch::PlaceStatus::Placed)
                << ec.message();
            EXPECT_EQ(ModeOf(dir / "a.QRF"), mode);
            EXPECT_EQ(ReadBytes(dir / "a.QRF"), Pattern(100, 15));
        }
    }
    // Through the whole write: a 0600 output stays private; a new one gets the usual mode.
    TestFolder dir;
    WriteText(dir / "private.QRF", "earlier");
    // Through WriteFileSafely the existing 0600 must carry over, while new.QRF has no predecessor
    // and gets the mask-derived mode.
    fs::permissions(dir / "private.QRF", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(batch::WriteFileSafely(dir / "private.QRF", Pattern(10, 16), {}).status,
              batch::SafeWriteStatus::Written);
    EXPECT_EQ(batch::WriteFileSafely(dir / "new.QRF", Pattern(10, 17), {}).status,
              batch::SafeWriteStatus::Written);
    ::umask(savedMask);
    // The mask stayed 022 through both writes and is restored before these checks, which do not
    // depend on it.
    EXPECT_EQ(ModeOf(dir / "private.QRF"), 0600u);
    EXPECT_EQ(ModeOf(dir / "new.QRF"), 0644u);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"new.QRF", "private.QRF"}));
#endif
}
