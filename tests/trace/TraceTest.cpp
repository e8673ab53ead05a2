// qrfconvert's system calls, recorded by strace while it converts two files: for every output, each write
// to its file ends before the file's fsync begins, the fsync ends before the link or rename that gives the
// file its final name, and that ends before the folder's fsync; and nothing ever opens, links or renames
// anything to the final name but that one step. Both forms of the temporary (the named one forced by a
// preloaded library that refuses O_TMPFILE), without and with --force. Then faults injected into the real
// program by strace: the file's reason, the run going on, and a later run completing the folder.
#include "RunProgram.h"
#include "SampleRaw.h"
#include "StraceLog.h"
#include "batch/TestFolder.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

// The calls that write, name, flush and release files, in every variant the C library may use.
constexpr char kTracedCalls[] =
    "trace=open,openat,creat,write,pwrite64,writev,pwritev,ftruncate,fallocate,fsync,"
    "fdatasync,sync_file_range,link,linkat,rename,renameat,renameat2,symlink,"
    "symlinkat,unlink,unlinkat,close";

// Empty when strace can trace a program here; else why not (a sandbox that forbids ptrace).
const std::string& WhyNoStrace()
{
    static const std::string why = [] {
        TestFolder dir;
        const RunResult r = RunProgram({"/usr/bin/strace", "-f", "-o", (dir / "log").string(), "/bin/true"},
                                       dir.path() / "probe");
        if (r.exitCode == 0)
            return std::string();
        return "strace cannot trace a program here (exit " + std::to_string(r.exitCode) + ": " + r.err +
               "); the crash-safety order is not checked on this machine";
    }();
    return why;
}

#define SKIP_WITHOUT_STRACE()                                                                                \
    do {                                                                                                     \
        if (!fs::exists("/usr/bin/strace"))                                                                  \
            GTEST_SKIP() << "strace is not installed (Debian package strace, installed by scripts/deps)";    \
        if (!WhyNoStrace().empty())                                                                          \
            GTEST_SKIP() << WhyNoStrace();                                                                   \
    } while (0)

// One output's way to the disk, as the trace shows it.
struct Staged {
    bool named = false;
    std::string temporary; // the name it had before its final one
    std::vector<const TracedCall*> writes;
    const TracedCall* fsync = nullptr;
    const TracedCall* finalStep = nullptr;
    std::string target;
    const TracedCall* folderFsync = nullptr;
};

class TraceCheck {
public:
    TraceCheck(const std::vector<TracedCall>& calls, const fs::path& folder) : folder_(folder.string())
    {
        for (const TracedCall& c : calls)
            Take(c);
    }
    std::vector<Staged> staged;
    std::vector<std::string> problems;

private:
    bool InFolder(const std::string& path) const { return fs::path(path).parent_path().string() == folder_; }

    Staged* ByFd(long fd)
    {
        const auto it = files_.find(fd);
        return it == files_.end() ? nullptr : &staged[it->second];
    }

    void Take(const TracedCall& c)
    {
        const bool opens = c.name == "open" || c.name == "openat" || c.name == "creat";
        if (opens && c.result >= 0 && !c.strings.empty()) {
            const std::string& path = c.strings[0];
            files_.erase(c.result);
            folders_.erase(c.result);
            if (path == folder_ && c.HasFlag("O_TMPFILE")) {
                files_[c.result] = staged.size();
                staged.push_back({});
            } else if (InFolder(path) && c.HasFlag("O_EXCL") && path.find(".klvtmp") != std::string::npos) {
                files_[c.result] = staged.size();
                Staged named;
                named.named = true;
                named.temporary = path;
                staged.push_back(named);
            } else if (path == folder_) {
                folders_.insert(c.result);
            } else if (finals_.count(path) && (c.HasFlag("O_WRONLY") || c.HasFlag("O_RDWR") ||
                                               c.HasFlag("O_CREAT") || c.HasFlag("O_TRUNC"))) {
                problems.push_back("opened for writing under its final name: " + path);
            }
            return;
        }
        if (c.name == "close") {
            files_.erase(c.FirstNumber());
            folders_.erase(c.FirstNumber());
            return;
        }
        if (c.name.find("write") != std::string::npos || c.name == "ftruncate" || c.name == "fallocate") {
            if (Staged* s = ByFd(c.FirstNumber()))
                s->writes.push_back(&c);
            return;
        }
        if (c.name == "fsync" || c.name == "fdatasync") {
            if (Staged* s = ByFd(c.FirstNumber()); s && !s->fsync)
                s->fsync = &c;
            if (folders_.count(c.FirstNumber()))
                for (Staged& s : staged)
                    if (s.finalStep && !s.folderFsync && s.finalStep->end < c.begin)
                        s.folderFsync = &c;
            return;
        }
        if (c.result != 0 || c.strings.size() < 2)
            return;
        const std::string& from = c.strings[0];
        const std::string& to = c.strings[1];
        Staged* s = nullptr;
        if (from.rfind("/proc/self/fd/", 0) == 0)
            s = ByFd(std::atol(from.c_str() + 14));
        else
            for (Staged& candidate : staged)
                if (!candidate.temporary.empty() && candidate.temporary == from && !candidate.finalStep)
                    s = &candidate;
        const bool temporaryName = to.find(".klvtmp") != std::string::npos;
        if (s && temporaryName) {
            s->temporary = to; // an unnamed file given a temporary name, to be renamed over the target
            return;
        }
        if (s && !s->finalStep) {
            s->finalStep = &c;
            s->target = to;
            finals_.insert(to);
            return;
        }
        if (!temporaryName)
            problems.push_back(c.name + " names " + to + " other than as an output's final step");
    }

    std::string folder_;
    std::map<long, size_t> files_; // descriptor -> staged file
    std::set<long> folders_;       // descriptors of the output folder
    std::set<std::string> finals_;
};

void ExpectCrashSafeOrder(const TraceCheck& trace, const std::vector<fs::path>& outputs, bool named)
{
    EXPECT_EQ(trace.problems, std::vector<std::string>{});
    for (const fs::path& output : outputs) {
        SCOPED_TRACE(output.string());
        const Staged* s = nullptr;
        for (const Staged& candidate : trace.staged)
            if (candidate.target == output.string())
                s = &candidate;
        ASSERT_NE(s, nullptr) << "no staged file reached this name";
        EXPECT_EQ(s->named, named);
        ASSERT_FALSE(s->writes.empty());
        ASSERT_NE(s->fsync, nullptr);
        ASSERT_NE(s->folderFsync, nullptr);
        for (const TracedCall* w : s->writes)
            EXPECT_LT(w->end, s->fsync->begin) << "a write ends after the file's fsync begins";
        EXPECT_LT(s->fsync->end, s->finalStep->begin) << "named before its data is on the disk";
        EXPECT_LT(s->finalStep->end, s->folderFsync->begin) << "the folder is flushed before the name exists";
    }
}

class CrashSafetyOrder : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "src");
        for (uint32_t seed : {1u, 2u}) {
            SampleRawOptions options;
            options.seed = seed;
            std::vector<uint8_t> file;
            std::string error;
            ASSERT_TRUE(MakeSampleRaw(options, file, error)) << error;
            WriteBytes(dir / "src" / ("m1_" + std::to_string(seed) + ".tif"), file);
        }
        outputs = {Out() / "m1_1.QRF", Out() / "m1_2.QRF"};
    }
    fs::path Out() const { return dir / "out"; }

    // qrfconvert under strace; the log's calls.
    std::vector<TracedCall> Traced(const std::vector<std::string>& options, bool namedTemporary,
                                   RunResult& run)
    {
        const fs::path log = dir / ("trace" + std::to_string(++runs_));
        std::vector<std::string> args = {"/usr/bin/strace", "-f", "-qq",         "-s", "1",         "-e",
                                         kTracedCalls,      "-e", "signal=none", "-o", log.string()};
        if (namedTemporary) {
            args.push_back("-E");
            args.push_back(std::string("LD_PRELOAD=") + NO_UNNAMED_FILES_PATH);
        }
        args.push_back(QRFCONVERT_PATH);
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-o", Out().string(), (dir / "src").string()});
        run = RunProgram(args, dir / ("run" + std::to_string(runs_)));
        return ReadStraceLog(ReadText(log));
    }

    TestFolder dir;
    std::vector<fs::path> outputs;

private:
    int runs_ = 0;
};

} // namespace

TEST_F(CrashSafetyOrder, EachOutputIsWrittenFlushedNamedAndItsFolderFlushedInThatOrder)
{
    SKIP_WITHOUT_STRACE();
    struct Run {
        const char* name;
        bool named;
        bool force;
        bool removeOutputsFirst;
    };
    const Run runs[] = {{"unnamed", false, false, false},
                        {"unnamed, --force over the outputs", false, true, false},
                        {"named temporary, --force over the outputs", true, true, false},
                        {"named temporary", true, false, true}};
    std::vector<uint8_t> first;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        if (r.removeOutputsFirst)
            for (const fs::path& o : outputs)
                fs::remove(o);
        RunResult run;
        std::vector<std::string> options = {"-j", "2"};
        if (r.force)
            options.push_back("--force");
        const std::vector<TracedCall> calls = Traced(options, r.named, run);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_FALSE(calls.empty());
        ExpectCrashSafeOrder(TraceCheck(calls, Out()), outputs, r.named);
        EXPECT_EQ(NamesIn(Out()), (std::vector<std::string>{"m1_1.QRF", "m1_2.QRF"}));
        if (first.empty())
            first = ReadBytes(outputs[0]);
        EXPECT_EQ(ReadBytes(outputs[0]), first) << "every form writes the same bytes";
    }
}

// strace fails calls of the real program. strace counts calls per thread, and each output is flushed on a
// thread of its own, so a fault "at the first fsync" meets every output: each fails with its reason, the
// run goes through all of them, leaves no temporary, and a later run without the fault converts them.
TEST_F(CrashSafetyOrder, FaultsInjectedIntoTheProgramAreReportedAndALaterRunCompletes)
{
    SKIP_WITHOUT_STRACE();
    struct Fault {
        const char* inject;
        bool named;
        const char* outcome;
        const char* reason;
    };
    const Fault faults[] = {
        {"inject=fsync:error=ENOSPC:when=1", false, "no_space", "\"reason\": \"no space left on the disk"},
        {"inject=linkat:error=EDQUOT:when=1", false, "no_space", "\"reason\": \"no space left on the disk"},
        {"inject=renameat2:error=EIO:when=1", true, "cannot_write_output", "Input/output error"},
        {"inject=fsync:error=EROFS:when=1", true, "cannot_write_output", "Read-only file system"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.inject);
        fs::remove_all(Out());
        std::vector<std::string> args = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", f.inject};
        if (f.named) {
            args.push_back("-E");
            args.push_back(std::string("LD_PRELOAD=") + NO_UNNAMED_FILES_PATH);
        }
        args.insert(args.end(),
                    {QRFCONVERT_PATH, "-j", "1", "--json", "-o", Out().string(), (dir / "src").string()});
        const RunResult run = RunProgram(args, dir / "faulty");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        for (const char* input : {"m1_1.tif", "m1_2.tif"}) {
            const size_t line = run.out.find(input);
            ASSERT_NE(line, std::string::npos) << run.out;
            const std::string entry = run.out.substr(line, run.out.find('\n', line) - line);
            EXPECT_NE(entry.find(std::string("\"outcome\": \"") + f.outcome + "\""), std::string::npos)
                << entry;
            EXPECT_NE(entry.find(f.reason), std::string::npos) << entry;
        }
        EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{}) << "no output and no temporary";

        const RunResult again =
            RunProgram({QRFCONVERT_PATH, "-o", Out().string(), (dir / "src").string()}, dir / "again");
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(NamesIn(Out()), (std::vector<std::string>{"m1_1.QRF", "m1_2.QRF"}));
    }
}

// tree/a/m1_1.tif and tree/b/m1_2.tif, from the samples in src.
void MakeTwoFolderTree(const fs::path& dir)
{
    fs::create_directories(dir / "tree" / "a");
    fs::create_directories(dir / "tree" / "b");
    fs::copy_file(dir / "src" / "m1_1.tif", dir / "tree" / "a" / "m1_1.tif");
    fs::copy_file(dir / "src" / "m1_2.tif", dir / "tree" / "b" / "m1_2.tif");
}

// With strace's path filter a fault meets one output folder only: its file fails, the other is converted
// (--keep-going: without it a full disk starts no further file).
TEST_F(CrashSafetyOrder, FaultInOneFolderFailsOnlyItsFile)
{
    SKIP_WITHOUT_STRACE();
    MakeTwoFolderTree(dir.path());
    struct Fault {
        const char* inject;
        const char* reason;
        bool outputThere; // the failure came after the final step: the output is whole and in place
    };
    const Fault faults[] = {
        {"inject=openat:error=ENOSPC", "no space left on the disk; free some space", false},
        {"inject=fsync:error=EIO", "its folder could not be flushed to the disk (Input/output error)", true},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.inject);
        fs::remove_all(Out());
        fs::create_directories(Out() / "a");
        const RunResult run = RunProgram({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P",
                                          (Out() / "a").string(), "-e", f.inject, QRFCONVERT_PATH, "-r", "-j",
                                          "1", "--keep-going", "-o", Out().string(), (dir / "tree").string()},
                                         dir / "faulty");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.out.find("Converted 1, skipped 0, failed 1 of 2 files"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(f.reason), std::string::npos) << run.out;
        EXPECT_EQ(NamesIn(Out() / "a"),
                  f.outputThere ? std::vector<std::string>{"m1_1.QRF"} : std::vector<std::string>{});
        EXPECT_EQ(NamesIn(Out() / "b"), std::vector<std::string>{"m1_2.QRF"});

        const RunResult again =
            RunProgram({QRFCONVERT_PATH, "-r", "-o", Out().string(), (dir / "tree").string()}, dir / "again");
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(NamesIn(Out() / "a"), std::vector<std::string>{"m1_1.QRF"});
    }
}

// A full disk starts no further file (the conversions under way finish), and the summary says how many
// were not started and why; --keep-going tries them anyway (FaultInOneFolderFailsOnlyItsFile).
TEST_F(CrashSafetyOrder, FullDiskStartsNoFurtherFileAndTheSummarySaysSo)
{
    SKIP_WITHOUT_STRACE();
    MakeTwoFolderTree(dir.path());
    fs::create_directories(Out() / "a");
    const RunResult run =
        RunProgram({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", (Out() / "a").string(), "-e",
                    "inject=openat:error=ENOSPC", QRFCONVERT_PATH, "-r", "-j", "1", "-o", Out().string(),
                    (dir / "tree").string()},
                   dir / "faulty");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("Converted 0, skipped 0, failed 1 of 2 files"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Disk full: 1 file was not started"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(Out() / "b" / "m1_2.QRF"));
}
