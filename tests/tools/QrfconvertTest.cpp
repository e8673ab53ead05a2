// The built qrfconvert program, run on temporary folders: exit codes, what is written, what is reported.
#include "NameText.h"
#include "RunProgram.h"
#include "SampleFiles.h"
#include "TestFolder.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

// Plain substring test. An empty part always matches, because find of an empty string returns 0.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The line of `text` that contains `part`, or empty.
std::string LineWith(const std::string& text, const std::string& part)
{
    // Only the first occurrence of part is used. For text "a\nbc: x\nz" and part "bc", at is 2.
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return {};
    // The line starts after the nearest newline at or before the match, or at 0 when there is
    // none. In the example that newline is at 1, so begin is 2.
    const size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // The next newline after the match is at 7, so this takes 5 characters, "bc: x". On the last
    // line find gives npos, and substr clips the huge length to the end of the text.
    return text.substr(begin, text.find('\n', at) - begin);
}

// Each test gets its own TestFolder with sources under src and outputs under out. Every Run call
// starts the built program with the given arguments.
class Qrfconvert : public testing::Test {
protected:
    RunResult Run(std::vector<std::string> args, const RunSettings& settings = {})
    {
        // The program path goes first, so callers pass only the arguments, as a user would type
        // them.
        args.insert(args.begin(), QRFCONVERT_PATH);
        // runs_ is incremented before use, so the calls get run1, run2 and so on. Repeated runs in
        // one test never share that folder.
        return RunProgram(args, dir / ("run" + std::to_string(++runs_)), settings);
    }
    fs::path Src(const std::string& name = {}) const
    {
        // With no name this is the source folder itself, as passed on the command line. With a
        // name it is a file inside it.
        return name.empty() ? dir / "src" : dir / "src" / name;
    }
    fs::path Out(const std::string& name = {}) const
    {
        // Same rule as Src for the output folder. Nothing creates this folder in advance, so tests
        // can check whether the program made it.
        return name.empty() ? dir / "out" : dir / "out" / name;
    }

    // Only src is created. out must be left absent, so the dry-run test can see that the program
    // never created it.
    void SetUp() override { fs::create_directories(Src()); }

    // Inputs that fail whatever the library can do: a text file, and one that cannot be read. Root reads
    // any file, so there the unreadable input is a link to nowhere.
    void AddBadInputs()
    {
        // Readable, but not a TIFF file, so it fails whatever the converter supports.
        WriteText(Src("notes.tif"), "shopping list, not a TIFF file\n");
        if (PermissionBitsApply()) {
            // The content does not matter: with all permission bits cleared the file cannot be
            // opened by a non-root user.
            WriteText(Src("locked.tif"), "II*");
            fs::permissions(Src("locked.tif"), fs::perms::none);
        } else {
            // A dangling symbolic link: the target is never created, so opening it fails even for
            // root.
            fs::create_symlink(dir / "vanished.tif", Src("locked.tif"));
        }
    }

    void AddGoodInputs(int perModel = 1)
    {
        // One error string is shared by all the generator calls; it holds the text shown when an
        // assertion fails.
        std::string error;
        // Files are named m<model>_<seed>.tif. perModel 2 gives m1_1, m2_1, m1_2 and m2_2, so
        // tests expecting 4 or 12 files rely on this naming and count.
        for (int seed = 1; seed <= perModel; ++seed)
            for (int model : {1, 2})
                ASSERT_TRUE(MakeSampleRaw(
                    model, static_cast<uint32_t>(seed),
                    Src("m" + std::to_string(model) + "_" + std::to_string(seed) + ".tif"), error))
                    << error;
    }

    // Per-test temporary folder. Every path used by a test lies below it.
    TestFolder dir;

private:
    // Counts Run calls, so each one gets a fresh run folder.
    int runs_ = 0;
};

} // namespace

TEST_F(Qrfconvert, UsageErrorsExitWith2AndSayWhatIsWrong)
{
    // Each case pairs the arguments with words that the error text on standard error must contain.
    struct Case {
        std::vector<std::string> args;
        const char* words;
    };
    // Each bad argument set, such as a missing SOURCE, a job count of 0, an unknown option or a
    // conflicting or incomplete option, must end with exit code 2 before any file is touched.
    for (const Case& c : {Case{{}, "SOURCE is required"}, Case{{"-j", "0", "x"}, "not in range"},
                          Case{{"--no-such-option", "x"}, "no-such-option"}, Case{{"--bogus"}, "--bogus"},
                          Case{{"-q", "-v", "x"}, "excludes"}, Case{{"--shard", "9/8", "x"}, "--shard 9/8"},
                          Case{{"--base", "x", "x"}, "--base needs --output"},
                          Case{{"--merge-reports"}, "REPORT is required"}}) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.words;
        EXPECT_TRUE(Contains(r.err, c.words)) << r.err;
    }
    // Help is not an error: it exits 0 and prints to standard output, which must mention the
    // dry-run option.
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Contains(help.out, "--dry-run"));
}

TEST_F(Qrfconvert, FailedFilesAreListedWithTheirReasonsAndExitIs1)
{
    AddBadInputs();
    // Receives the reason why the other-camera sample could not be made; it is not checked here.
    std::string error;
    // The other-camera input is optional in this test: its check runs only when the generator
    // could make one.
    const bool haveOther = MakeOtherCameraFile(Src("other.tif"), error);
    WriteText(Src("padded.tif"), "");
    // 300u << 20 is 314572800 bytes, which the program reports as "300 MB". Only the length is
    // set, so the file holds no data to read.
    fs::resize_file(Src("padded.tif"), 300u << 20); // sparse: no disk space taken
    // A folder and a missing file are given together. Each failure must be reported on its own
    // line, and the run must still end with exit 1.
    const RunResult r = Run({"-o", Out().string(), Src().string(), (dir / "missing.tif").string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(LineWith(r.out, "padded.tif: "), "the input is too large (300 MB)")) << r.out;
    EXPECT_TRUE(Contains(LineWith(r.out, "notes.tif: "), "not a TIFF file")) << r.out;
    EXPECT_TRUE(Contains(LineWith(r.out, "locked.tif: "), "cannot open the input")) << r.out;
    EXPECT_TRUE(Contains(LineWith(r.out, "missing.tif: "), "no such file or folder")) << r.out;
    if (haveOther) {
        EXPECT_TRUE(Contains(LineWith(r.out, "other.tif: "), "another camera (\"ZYL T7999C\")")) << r.out;
    }
    // A failed file leaves nothing in the output folder, not even a partial write.
    EXPECT_TRUE(NamesIn(Out()).empty()); // nothing partial, nothing for a failed file
}

TEST_F(Qrfconvert, GoodFilesOfBothModelsAreConvertedBesideTheFailures)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs();
    AddBadInputs();
    std::string error;
    // This test needs the other-camera file, so that the total becomes 2 good plus 3 bad.
    ASSERT_TRUE(MakeOtherCameraFile(Src("other.tif"), error)) << error;
    // The bytes are taken before the run, to prove afterwards that a failed input was not
    // modified.
    const auto notesBefore = ReadBytes(Src("notes.tif"));

    const RunResult r = Run({"-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // Only the two good inputs produce outputs. Their names keep the input stem with the QRF
    // extension.
    EXPECT_EQ(NamesIn(Out()), (std::vector<std::string>{"m1_1.QRF", "m2_1.QRF"}));
    for (const char* name : {"m1_1.QRF", "m2_1.QRF"}) {
        const auto bytes = ReadBytes(Out(name));
        ASSERT_GE(bytes.size(), 16u);
        // Each output must begin with the little-endian byte-order mark "II" and be at least a
        // 16-byte header long.
        EXPECT_EQ(bytes[0], 'I');
        EXPECT_EQ(bytes[1], 'I');
    }
    // 5 files = m1_1, m2_1, other, notes and locked. The padded file of the previous test is not
    // added here.
    EXPECT_TRUE(Contains(r.out, "Converted 2, skipped 0, failed 3 of 5 files")) << r.out;
    for (const char* failed : {"other.tif: ", "notes.tif: ", "locked.tif: "})
        EXPECT_FALSE(LineWith(r.out, failed).empty()) << failed << " missing from\n" << r.out;
    EXPECT_EQ(ReadBytes(Src("notes.tif")), notesBefore); // inputs are never changed
}

TEST_F(Qrfconvert, ConcurrentJobsWriteTheSameBytesAsOneJob)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs(2);
    // Two models times two seeds gives four inputs. The runs write into separate folders, so one
    // cannot see the other's outputs.
    const RunResult one = Run({"-j", "1", "-o", (dir / "one").string(), Src().string()});
    const RunResult two = Run({"-j", "2", "-o", (dir / "two").string(), Src().string()});
    ASSERT_EQ(one.exitCode, 0) << one.out << one.err;
    ASSERT_EQ(two.exitCode, 0) << two.out << two.err;
    const auto names = NamesIn(dir / "one");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(NamesIn(dir / "two"), names);
    // Files converted in parallel must be byte-identical to those from the single-job run.
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(dir / "one" / name), ReadBytes(dir / "two" / name)) << name;
}

TEST_F(Qrfconvert, ExistingOutputIsKeptWithoutForce)
{
    // Works whatever the library does: the skip is decided before the input is read.
    WriteText(Src("a.tif"), "input");
    fs::create_directories(Out());
    WriteText(Out("a.QRF"), "earlier output");
    const RunResult r = Run({"-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "skipped 1")) << r.out;
    EXPECT_EQ(ReadText(Out("a.QRF")), "earlier output");
}

TEST_F(Qrfconvert, ForceReplacesAnExistingOutputWithTheConversionAndKeepsItsMode)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs();
    // A normal run into another folder gives the reference bytes for what --force must write.
    ASSERT_EQ(Run({"-o", (dir / "fresh").string(), Src().string()}).exitCode, 0);
    fs::create_directories(Out());
    WriteText(Out("m1_1.QRF"), "earlier output");
    // Mode 0600. The replacement must carry these bits over instead of taking the default mode for
    // new files.
    fs::permissions(Out("m1_1.QRF"), fs::perms::owner_read | fs::perms::owner_write); // private: 0600
    const RunResult r = Run({"-f", "-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadBytes(Out("m1_1.QRF")), ReadBytes(dir / "fresh" / "m1_1.QRF"));
    EXPECT_EQ(fs::status(Out("m1_1.QRF")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Same names as the reference folder: a temporary file left after the replace would show up as
    // an extra name.
    EXPECT_EQ(NamesIn(Out()), NamesIn(dir / "fresh")); // no temporary file left beside it
}

TEST_F(Qrfconvert, KeepMtimeGivesEachOutputItsInputsTime)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs();
    // About three years back (24 * 365 * 3 hours), far from the current time, so an unset mtime
    // cannot match by chance.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 3);
    fs::last_write_time(Src("m2_1.tif"), old);
    ASSERT_EQ(Run({"--keep-mtime", "-o", Out().string(), Src().string()}).exitCode, 0);
    EXPECT_EQ(fs::last_write_time(Out("m2_1.QRF")), old);
    // The other output also takes its own input's time, not only the one that was changed.
    EXPECT_EQ(fs::last_write_time(Out("m1_1.QRF")), fs::last_write_time(Src("m1_1.tif")));
}

TEST_F(Qrfconvert, DryRunListsWhereEachFileWouldGoAndWritesNothing)
{
    WriteText(Src("a.tif"), "x");
    // The upper-case extension must still be accepted as an input.
    WriteText(Src("b.TIF"), "x");
    fs::create_directories(Src("sub"));
    WriteText(Src("sub/a.tif"), "x");
    // -n is a dry run and -r descends into subfolders.
    const RunResult r = Run({"-n", "-r", "-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // A dry run creates nothing, not even the output folder.
    EXPECT_FALSE(fs::exists(Out())); // not even the folder
    // Subfolders are mirrored, so the two a.tif do not meet in one output.
    EXPECT_TRUE(Contains(r.out, Src("a.tif").string() + " -> " + Out("a.QRF").string())) << r.out;
    // The nested a.tif maps to out/sub/a.QRF, so it does not collide with the top-level a.tif.
    EXPECT_TRUE(Contains(r.out, Src("sub/a.tif").string() + " -> " + Out("sub/a.QRF").string())) << r.out;
    EXPECT_TRUE(Contains(r.out, Src("b.TIF").string() + " -> " + Out("b.QRF").string())) << r.out;
    // Three files are counted as planned conversions.
    EXPECT_TRUE(Contains(r.out, "3 to convert")) << r.out;
}

// What stands at the output's place is decided before the input is read, so a dry run can tell exactly what
// the run will do: the same outcome, the same reason.
TEST_F(Qrfconvert, DryRunGivesTheRunsOwnVerdictOnWhatStandsAtTheOutputsPlace)
{
    // One scenario: what is placed at the output location before the run, and the outcome the real
    // run must give.
    struct Case {
        const char* what;
        bool folder;      // a folder, else a file
        const char* name; // its name in the output folder
        bool force;
        const char* outcome; // the run's outcome for a.tif
    };
    // A folder in the way fails even with --force. An existing output of the same name, or one
    // differing only in case, is skipped without --force. With --force the case-differing name is
    // reported as duplicate_output instead.
    const Case cases[] = {
        {"a folder in the way", true, "a.QRF", false, "cannot_write_output"},
        {"a folder in the way, --force", true, "a.QRF", true, "cannot_write_output"},
        {"the output there", false, "a.QRF", false, "skipped"},
        {"the output there in another case", false, "a.qrf", false, "skipped"},
        {"the output there in another case, --force", false, "a.qrf", true, "duplicate_output"},
    };
    // Reads a string field from one JSON report line. For key "outcome" and the text "outcome":
    // "skipped" it returns skipped, taking everything up to the next double quote. It returns
    // empty when the key is absent.
    const auto field = [](const std::string& line, const std::string& key) {
        const std::string start = "\"" + key + "\": \"";
        const size_t at = line.find(start);
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + start.size();
        return line.substr(from, line.find('"', from) - from);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty output folder, so what an earlier case placed there
        // cannot affect this one.
        fs::remove_all(Out());
        // Written again in every round. Its content would fail as input, so only the early verdict
        // can give the expected outcomes.
        WriteText(Src("a.tif"), "x"); // never read: the verdict comes first
        fs::create_directories(Out());
        if (c.folder)
            fs::create_directories(Out(c.name));
        else
            WriteText(Out(c.name), "kept");
        std::vector<std::string> args{"--json", "-o", Out().string(), Src().string()};
        // --force is put in front, before the other arguments.
        if (c.force)
            args.insert(args.begin(), "--force");
        std::vector<std::string> dry = args;
        // The dry run uses the same arguments as the real run, plus -n.
        dry.insert(dry.begin(), "-n");
        // The dry run goes first, so it sees the output location as the case left it. Matching
        // a.tif followed by a quote picks the JSON line for this input.
        const std::string planned = LineWith(Run(dry).out, "a.tif\"");
        const std::string done = LineWith(Run(args).out, "a.tif\"");
        EXPECT_EQ(field(done, "outcome"), c.outcome) << done;
        // Only a skip is worded differently in a dry run. Every failure outcome must be the same
        // word in both.
        const std::string expected = std::string(c.outcome) == "skipped" ? "would_skip" : c.outcome;
        EXPECT_EQ(field(planned, "outcome"), expected) << planned;
        if (expected != "would_skip") { // a skip's reason is worded for the dry run (use --force)
            EXPECT_EQ(field(planned, "reason"), field(done, "reason"));
        }
        // The plain listing says the same.
        dry.erase(std::find(dry.begin(), dry.end(), "--json"));
        // The plain line is found by the full source path of a.tif.
        const std::string line = LineWith(Run(dry).out, Src("a.tif").string());
        EXPECT_TRUE(Contains(line, expected == "would_skip" ? "would skip" : "would fail")) << line;
    }
}

TEST_F(Qrfconvert, TwoInputsWithOneOutputNameNeverOverwriteEachOther)
{
    // Two inputs in different folders share the name a.tif, so both would map to out/a.QRF.
    WriteText(Src("a.tif"), "x");
    fs::create_directories(dir / "other");
    WriteText(dir / "other" / "a.tif", "x");
    // A dry run is enough: the clash is found while planning. The explicit second path comes after
    // the folder source.
    const RunResult r = Run({"-n", "-o", Out().string(), Src().string(), (dir / "other" / "a.tif").string()});
    EXPECT_EQ(r.exitCode, 1);
    // The later input is refused and named together with the input that already claims the output.
    EXPECT_TRUE(Contains(LineWith(r.out, "would fail"), "would also be written by " + Src("a.tif").string()))
        << r.out;
}

TEST_F(Qrfconvert, JsonReportListsEveryFileWithItsOutcome)
{
    AddBadInputs();
    // Its output already exists, so it counts as skipped and is never read.
    WriteText(Src("done.tif"), "x");
    fs::create_directories(Out());
    WriteText(Out("done.QRF"), "kept");
    const RunResult r = Run({"--json", "-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.out.empty());
    // With --json, standard output must hold nothing but the JSON object, from the opening brace
    // to the final brace and newline.
    EXPECT_EQ(r.out.front(), '{'); // standard output holds the report alone
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
    EXPECT_TRUE(Contains(LineWith(r.out, "done.tif\""), "\"outcome\": \"skipped\"")) << r.out;
    // The unsupported input also carries a numeric code, 2 here, next to its outcome name.
    EXPECT_TRUE(Contains(LineWith(r.out, "notes.tif\""), "\"outcome\": \"not_supported\", \"code\": 2"));
    EXPECT_TRUE(Contains(LineWith(r.out, "locked.tif\""), "\"outcome\": \"cannot_read_input\""));
    // The totals cover notes.tif, locked.tif and done.tif: one skip and two failures.
    EXPECT_TRUE(Contains(r.out, "\"total\": 3, \"converted\": 0, \"skipped\": 1, \"failed\": 2")) << r.out;
    EXPECT_TRUE(Contains(r.err, "Failed:")) << r.err; // the words went to standard error
}

TEST_F(Qrfconvert, OutputFolderThatCannotBeMadeFailsEveryFileWithTheReason)
{
    WriteText(Src("a.tif"), "x");
    WriteText(Src("b.tif"), "x");
    // A regular file stands where a parent of the output folder must go, so creating the folder
    // fails.
    WriteText(dir / "blocker", "a file where the output folder should be");
    const RunResult r = Run({"-o", (dir / "blocker" / "out").string(), Src().string()});
    EXPECT_EQ(r.exitCode, 1);
    // The failure is reported once for every input, not just once for the run.
    for (const char* name : {"a.tif: ", "b.tif: "})
        EXPECT_TRUE(Contains(LineWith(r.out, name), "cannot create the output folder")) << r.out;
}

TEST_F(Qrfconvert, ReadOnlyOutputFolderFailsCleanlyWithoutPartialFiles)
{
    // Root can write into a folder without write permission, so the failure could not be provoked.
    if (!PermissionBitsApply())
        GTEST_SKIP() << "running as root, which writes into read-only folders; "
                        "FullDiskLeavesNoPartialOutput covers the failed write instead";
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs();
    fs::create_directories(Out());
    // Read and search only (0500): the folder can be listed, but no file can be created in it.
    fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult r = Run({"-o", Out().string(), Src().string()});
    // Write permission is restored right after the run, before any check, so the folder can be
    // cleaned up whatever the checks find.
    fs::permissions(Out(), fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(LineWith(r.out, "m1_1.tif: "), "cannot create the output")) << r.out;
    // A failed create must leave no file behind.
    EXPECT_TRUE(NamesIn(Out()).empty());
}

TEST_F(Qrfconvert, FileSizeLimitFailsWithItsReasonLeavesNoPartialOutputAndDoesNotKillTheRun)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs();
    // Writes past 4 KiB fail; the inputs are only read. SIGXFSZ, which ends a process by default, must
    // not end this one whether or not its caller ignored it.
    for (const bool defaultSignal : {false, true}) {
        // The loop covers the caller ignoring SIGXFSZ and then the signal at its default action.
        // In both cases the run must go on and report the failure.
        SCOPED_TRACE(defaultSignal ? "SIGXFSZ as the system sets it" : "SIGXFSZ ignored by the caller");
        fs::remove_all(Out());
        fs::create_directories(Out());
        // An older output is placed here so that the run under --force has a file to replace.
        WriteText(Out("m2_1.QRF"), "earlier output");
        const RunResult r =
            Run({"-f", "-o", Out().string(), Src().string()}, RunSettings{4096, defaultSignal});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(Contains(LineWith(r.out, "m1_1.tif: "), "file too large for this system's limit"))
            << r.out;
        // Both files failed, so the run continued after the first write went over the limit.
        EXPECT_TRUE(Contains(r.out, "failed 2 of 2 files")) << r.out; // the run went on after the first
        EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"m2_1.QRF"});
        // The old file is replaced only after a complete output has been written, so it survives
        // the failed write.
        EXPECT_EQ(ReadText(Out("m2_1.QRF")), "earlier output"); // replaced only by a complete file
    }
}

TEST_F(Qrfconvert, ClosedOutputPipeEndsTheReportButNotTheConversions)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    // Four inputs with one job, so output continues long after the reader has gone.
    AddGoodInputs(2);
    // As `qrfconvert ... 2>&1 | head -1`: the reader goes away after the first line.
    int pipeEnds[2];
    // One pipe receives both standard output and standard error of the child.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The command line comes from ThroughEmulator and is passed to execv directly, without a
    // shell.
    const std::vector<std::string> command =
        ThroughEmulator({QRFCONVERT_PATH, "-j", "1", "-o", Out().string(), Src().string()});
    // execv takes a null-terminated array of char pointers. command outlives the exec call, so its
    // c_str pointers stay valid.
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // In the child: both output streams are redirected to the write end, and the child's copies of
    // the pipe ends are closed.
    const pid_t child = ::fork();
    // SIGPIPE is reset to its default action, which ends the process. The child must keep running
    // through its own handling, whatever disposition the test runner passed on.
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent's write end is closed before reading, so that read returns end of file once the
    // child exits.
    char c = 0;
    // Reads one byte at a time up to and including the first newline, then stops, like head -1.
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Termination by a signal, such as SIGPIPE, fails here, and the signal number is shown.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // Exit 0 means every conversion succeeded even though the report could no longer be written.
    EXPECT_EQ(WEXITSTATUS(status), 0); // every file converted

    // The reference run writes every output normally, for comparison.
    ASSERT_EQ(Run({"-o", (dir / "full").string(), Src().string()}).exitCode, 0);
    const auto names = NamesIn(dir / "full");
    EXPECT_EQ(NamesIn(Out()), names); // complete, and no temporary file beside them
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(Out(name)), ReadBytes(dir / "full" / name)) << name;
}

TEST_F(Qrfconvert, NamesWithEscapesOrStrayBytesAreShownEscapedAndReportedLosslesslyInJson)
{
    // One name holds control bytes and the other holds byte 0xff, which is not valid UTF-8. Both
    // contents are not raw files, so both fail and are reported.
    const std::string escape = "title\x1b]0;owned\x07.tif", stray = "raw\xff.tif";
    WriteText(Src(escape), "not a raw file");
    WriteText(Src(stray), "not a raw file");
    const RunResult r = Run({"--json", "-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // Words for people (standard error here): escaped, never the raw bytes.
    EXPECT_TRUE(Contains(r.err, "title\\x1b]0;owned\\x07.tif: not a TIFF file")) << r.err;
    // Text meant for people shows the bytes as \x escapes.
    EXPECT_TRUE(Contains(r.err, "raw\\xff.tif: not a TIFF file")) << r.err;
    // None of the raw bytes may reach either stream.
    for (const char raw : {'\x1b', '\x07', '\xff'}) {
        EXPECT_FALSE(Contains(r.err, std::string(1, raw))) << r.err;
        EXPECT_FALSE(Contains(r.out, std::string(1, raw))) << r.out;
    }
    // JSON: the control escaped as JSON does it; the stray byte's name in base64 beside its readable form.
    EXPECT_TRUE(Contains(r.out, "title\\u001b]0;owned\\u0007.tif\"")) << r.out;
    // The readable form replaces the invalid byte with U+FFFD.
    const std::string strayLine = LineWith(r.out, "raw\\ufffd.tif\"");
    // The base64 field keeps the exact bytes of the path, so the name can be recovered without
    // loss.
    EXPECT_TRUE(Contains(strayLine, "\"input_base64\": \"" + qrfconvert::Base64(Src(stray).string()) + "\""))
        << r.out;
    EXPECT_TRUE(
        Contains(strayLine, "\"output_base64\": \"" + qrfconvert::Base64(Out("raw\xff.QRF").string()) + "\""))
        << r.out;
    // Names that are valid UTF-8 get no base64 fields.
    EXPECT_FALSE(Contains(LineWith(r.out, "title"), "_base64")) << r.out; // UTF-8 names need no second form
}

TEST_F(Qrfconvert, InterruptOrHangupFinishesRunningFilesStartsNoMoreAndExits130)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    // Six seeds for two models gives 12 inputs, matching the "[1/12]" progress mark.
    AddGoodInputs(6);
    // A full run first, to compare against the bytes of the interrupted runs.
    ASSERT_EQ(Run({"-o", (dir / "full").string(), Src().string()}).exitCode, 0);
    // Ctrl-C, and the hangup of a closed terminal, which would otherwise end the run mid-file.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGHUP");
        fs::remove_all(Out());
        // Each signal has its own error file, so progress text from the previous round cannot
        // satisfy the wait.
        const fs::path err = dir / ("err" + std::to_string(signal) + ".txt"); // not the last round's
        const RunningProgram p =
            StartProgram({QRFCONVERT_PATH, "-j", "1", "--json", "-o", Out().string(), Src().string()},
                         dir / "out.json", err);
        // Interrupt once the first file is done, while later ones wait.
        for (int i = 0; i < 600 && !Contains(ReadText(err), "[1/12]"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(p.pid, signal);
        const RunResult r = WaitProgram(p);
        // 130 is the exit code for an interrupted run, for both signals.
        EXPECT_EQ(r.exitCode, 130) << r.err;
        EXPECT_TRUE(Contains(r.out, "\"interrupted\": true")) << r.out;
        // Files never begun are listed as not_started, not left out of the report.
        EXPECT_TRUE(Contains(r.out, "\"outcome\": \"not_started\"")) << r.out;
        // Every file present is complete: the same bytes a full run writes, and no temporary file.
        const auto names = NamesIn(Out());
        // Fewer than all 12 outputs: the signal stopped later files from starting.
        EXPECT_LT(names.size(), 12u);
        for (const std::string& name : names)
            EXPECT_EQ(ReadBytes(Out(name)), ReadBytes(dir / "full" / name)) << name;
    }
}

TEST_F(Qrfconvert, VerifyReadsEveryOutputBackAndReportsItVerified)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs();
    // A plain run gives the reference bytes. Verification must not change what is written.
    const RunResult plain = Run({"-o", (dir / "plain").string(), Src().string()});
    const RunResult r = Run({"--verify", "--json", "-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* input : {"m1_1.tif\"", "m2_1.tif\""})
        EXPECT_TRUE(Contains(LineWith(r.out, input),
                             "\"outcome\": \"converted\", \"code\": 0, \"reason\": \"\", "
                             "\"verified\": true"))
            << r.out;
    // The totals report 2 verified and no files left unstarted.
    EXPECT_TRUE(Contains(r.out, "\"not_started\": 0, \"verified\": 2")) << r.out;
    for (const char* name : {"m1_1.QRF", "m2_1.QRF"})
        EXPECT_EQ(ReadBytes(Out(name)), ReadBytes(dir / "plain" / name)) << name;
    // Without --verify nothing is claimed; with it the summary says how many were checked.
    EXPECT_TRUE(Contains(plain.out, "Converted 2, skipped 0")) << plain.out;
    // -f is needed because the outputs already exist from the verified run. Without it both files
    // would be skipped and nothing would be checked.
    const RunResult text = Run({"--verify", "-f", "-o", Out().string(), Src().string()});
    EXPECT_TRUE(Contains(text.out, "Converted 2 (2 verified), skipped 0, failed 0 of 2 files")) << text.out;
}

TEST_F(Qrfconvert, NamesDifferingOnlyInCaseGiveOneOutputAndTheSecondFailsAsADuplicate)
{
    WriteText(Src("IMG_0001.tif"), "x");
    WriteText(Src("img_0001.tif"), "y");
    // A file system that ignores case stores both names as one file, so only one name is listed.
    if (NamesIn(Src()).size() != 2)
        GTEST_SKIP() << "this file system ignores case: the two names are one file";
    const RunResult r = Run({"--json", "-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 1);
    // The first by name wins; the other fails with an outcome that says what happened.
    EXPECT_TRUE(Contains(LineWith(r.out, "img_0001.tif\""), "\"outcome\": \"duplicate_output\"")) << r.out;
    EXPECT_TRUE(Contains(LineWith(r.out, "img_0001.tif\""), "would also be written by")) << r.out;
    // The winner is read for real, and its text content is refused as not supported.
    EXPECT_TRUE(Contains(LineWith(r.out, "IMG_0001.tif\""), "\"outcome\": \"not_supported\"")) << r.out;
}

TEST_F(Qrfconvert, EmptyInputAndFolderInTheWayAreFailuresThatSayWhatHappened)
{
    // An empty input, such as a copy that never got its data.
    WriteText(Src("copied.tif"), "");
    WriteText(Src("blocked.tif"), "x");
    // A folder with the output's exact name stands in the way.
    fs::create_directories(Out("blocked.QRF"));
    const RunResult r = Run({"-o", Out().string(), Src().string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The two-space match is kept exactly as written.
    EXPECT_TRUE(Contains(LineWith(r.err, "copied.tif"), "empty  ")) << r.err;
    // The report line for the empty file also says interrupted.
    EXPECT_TRUE(Contains(LineWith(r.out, "copied.tif: "), "interrupted")) << r.out;
    EXPECT_TRUE(Contains(LineWith(r.out, "blocked.tif: "), "a folder is in the way")) << r.out;
    EXPECT_TRUE(Contains(r.out, "skipped 0, failed 2")) << r.out;
}

TEST_F(Qrfconvert, ShardsOfOneListConvertItAllAndTheMergedReportsFindWhatAKilledShardLeft)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    AddGoodInputs(2);
    // A subfolder input with the same base name as m1_1.tif shows that outputs mirror their
    // folders.
    fs::create_directories(Src("2001"));
    std::string error;
    ASSERT_TRUE(MakeSampleRaw(1, 9, Src("2001/m1_1.tif"), error)) << error;
    WriteText(Src("bad.tif"), "not a raw file");
    // The list as find -print0 writes it, in no particular order.
    std::string list;
    // The names are given in no sorted order. Each is followed by a NUL, which the -0 option
    // reads.
    for (const char* name : {"2001/m1_1.tif", "m2_2.tif", "bad.tif", "m1_1.tif", "m1_2.tif", "m2_1.tif"})
        list += Src(name).string() + '\0';
    WriteText(dir / "list", list);
    // Each shard reads the same list and handles part i of 2. It writes its own report file, r1 or
    // r2.
    const auto shard = [&](int i, const fs::path& from) {
        return Run({"-0", "--files-from", from.string(), "--base", Src().string(), "-o", Out().string(),
                    "--shard", std::to_string(i) + "/2", "--report",
                    (dir / ("r" + std::to_string(i))).string()});
    };
    const RunResult first = shard(1, dir / "list");
    const RunResult second = shard(2, dir / "list");
    EXPECT_LE(first.exitCode, 1) << first.err;
    // Outputs mirror the inputs' folders below the base: the two m1_1.tif do not meet.
    EXPECT_TRUE(fs::exists(Out("2001/m1_1.QRF")));
    for (const char* name : {"m1_1.QRF", "m1_2.QRF", "m2_1.QRF", "m2_2.QRF"})
        EXPECT_TRUE(fs::exists(Out(name))) << name;
    const std::string reports = ReadText(dir / "r1") + ReadText(dir / "r2");
    // Between them the two reports hold one line for each of the six inputs.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 6) << reports;

    // The merge checks both reports against the full list. extra lets a call add options such as
    // --missing.
    const auto merge = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"--merge-reports", (dir / "r1").string(),  (dir / "r2").string(), "-0",
                                      "--files-from",    (dir / "list").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    };
    RunResult merged = merge({});
    // Exit 1 comes from bad.tif; the other five converted.
    EXPECT_EQ(merged.exitCode, 1) << merged.out << merged.err; // bad.tif failed
    EXPECT_TRUE(Contains(merged.out, "converted 5, skipped 0, failed 1 of 6 files")) << merged.out;
    EXPECT_TRUE(Contains(LineWith(merged.out, "bad.tif: "), "not a TIFF file")) << merged.out;

    // A shard killed before it did anything: its inputs are missing from the merge, listed for a rerun.
    const std::string killedReport = ReadText(dir / "r2");
    // An empty r2 looks like a shard that was killed before it reported anything.
    WriteText(dir / "r2", "");
    merged = merge({"--missing", (dir / "missing").string()});
    EXPECT_EQ(merged.exitCode, 1);
    const std::string missing = ReadText(dir / "missing");
    // The missing list is NUL-separated like the input list, so NULs count its entries.
    const auto missingCount = std::count(missing.begin(), missing.end(), '\0');
    // The killed shard's inputs, and bad.tif, which failed, whichever shard it was in.
    const bool badInFirst = Contains(ReadText(dir / "r1"), "bad.tif");
    EXPECT_EQ(missingCount, std::count(killedReport.begin(), killedReport.end(), '\n') + (badInFirst ? 1 : 0))
        << missing;
    EXPECT_TRUE(Contains(merged.out, "Not finished: " + std::to_string(missingCount) + " of 6"))
        << merged.out;

    // The rerun takes the list, skips what is there, and its report lines complete the merge.
    const RunResult rerun = shard(2, dir / "missing");
    EXPECT_LE(rerun.exitCode, 1) << rerun.err;
    merged = merge({});
    EXPECT_TRUE(Contains(merged.out, "of 6 files")) << merged.out;
    // After the rerun only the failed file is left unfinished.
    EXPECT_TRUE(Contains(merged.out, "Not finished: 1 of 6")) << merged.out; // bad.tif, which failed
    // The second shard's own exit code is checked last.
    EXPECT_LE(second.exitCode, 1) << second.err;
}
