// The write-fault table. Every system call that one output's safe write makes is failed in turn, with every
// error a disk gives (EIO, ENOSPC, EDQUOT, EROFS), with an interruption (EINTR) and, for a write, with a
// short write; for both forms of the temporary (unnamed and named), without and with overwrite. For each
// pair: the result and its reason; no temporary left in sight; an existing output replaced only by a whole
// new one, and only with overwrite; the next output of the run written; and a later run without faults
// completing the folder.
#include "SafeWrite.h"
#include "SafeWriteCalls.h"
#include "SafeWritePlatform.h"
#include "batch/TestFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;
using batch::sys::Call;
using namespace testfiles;

namespace {

// Counts the calls and fails the one at failAt with error.
class FailOneCall : public batch::sys::CallInterceptor {
public:
    FailOneCall(int failAt, int error) : failAt_(failAt), error_(error) {}
    int Before(Call call) override
    {
        const int index = static_cast<int>(calls.size());
        calls.push_back(call);
        return index == failAt_ ? error_ : 0;
    }
    std::vector<Call> calls;

private:
    int failAt_;
    int error_;
};

// Installed for one scope.
class Intercepting {
public:
    explicit Intercepting(batch::sys::CallInterceptor& i) { batch::sys::SetCallInterceptor(&i); }
    ~Intercepting() { batch::sys::SetCallInterceptor(nullptr); }
};

struct Form {
    const char* name;
    bool named;
    bool overwrite;
};
constexpr Form kForms[] = {{"unnamed", false, false},
                           {"unnamed, overwrite", false, true},
                           {"named", true, false},
                           {"named, overwrite", true, true}};

struct Fault {
    const char* name;
    int error; // batch::sys::kShortWrite for a short write
};
constexpr Fault kFaults[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
                             {"EROFS", EROFS}, {"EINTR", EINTR},   {"short write", batch::sys::kShortWrite}};

const std::vector<std::string> kOutputs = {"a.QRF", "b.QRF", "c.QRF"};
constexpr size_t kFaulty = 1; // b.QRF's write is the one that meets the fault

std::vector<uint8_t> Bytes(const std::string& text, size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(text[i % text.size()] + i / 7);
    return v;
}
// Made once per name: the table compares them thousands of times.
const std::vector<uint8_t>& NewBytes(const std::string& name)
{
    static std::map<std::string, std::vector<uint8_t>> made;
    auto [it, fresh] = made.try_emplace(name);
    if (fresh)
        it->second = Bytes("new " + name, 20000);
    return it->second;
}
const std::vector<uint8_t>& OldBytes(const std::string& name)
{
    static std::map<std::string, std::vector<uint8_t>> made;
    auto [it, fresh] = made.try_emplace(name);
    if (fresh)
        it->second = Bytes("old " + name, 3000);
    return it->second;
}

// A folder on a memory file system where there is one: the table makes a thousand flushes, which cost
// nothing there and the faults are the same.
fs::path TableRoot()
{
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

class Folder {
public:
    Folder()
    {
        static int serial = 0;
        path_ = TableRoot() / ("klv-faults-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(path_);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

batch::SafeWriteOptions OptionsFor(const Form& form)
{
    batch::SafeWriteOptions o;
    o.overwrite = form.overwrite;
    o.namedTemporary = form.named;
    // A fixed time, so that futimens is among the calls.
    o.modificationTime = fs::file_time_type::clock::now() - std::chrono::hours(24);
    return o;
}

// A folder as the run finds it: with overwrite, every output is there from an earlier run.
void Prepare(const Folder& dir, const Form& form)
{
    if (form.overwrite)
        for (const std::string& name : kOutputs)
            WriteBytes(dir.path() / name, OldBytes(name));
}

// The calls of b.QRF's write without a fault.
std::vector<Call> CleanCalls(const Form& form)
{
    Folder dir;
    Prepare(dir, form);
    const auto options = OptionsFor(form);
    (void)batch::WriteFileSafely(dir.path() / kOutputs[0], NewBytes(kOutputs[0]), options);
    FailOneCall record(-1, 0);
    {
        Intercepting on(record);
        const auto r = batch::WriteFileSafely(dir.path() / kOutputs[1], NewBytes(kOutputs[1]), options);
        EXPECT_EQ(r.status, batch::SafeWriteStatus::Written) << r.reason;
    }
    return record.calls;
}

bool IsFinalStep(Call c)
{
    return c == Call::Link || c == Call::Rename || c == Call::RenameNoReplace;
}

// What a fault at calls[k] must give.
enum class Expect { Written, FailedBeforePlace, FailedAfterPlace };

Expect ExpectedFor(const std::vector<Call>& calls, size_t k, int error)
{
    // Interruptions are retried, a short write is followed by the rest.
    if (error == EINTR || error == batch::sys::kShortWrite)
        return Expect::Written;
    const Call call = calls[k];
    // A close comes after the file's flush: it cannot lose data any more.
    if (call == Call::Close)
        return Expect::Written;
    // The unnamed file's lock only matters while it has a temporary name, and is not needed for writing.
    if (call == Call::Lock && k == 1 && calls[0] == Call::OpenUnnamed)
        return Expect::Written;
    // A folder whose file system cannot flush folders says so with EROFS (or EINVAL).
    if (call == Call::SyncFolder && error == EROFS)
        return Expect::Written;
    size_t finalStep = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (IsFinalStep(calls[i]))
            finalStep = i;
    return k <= finalStep ? Expect::FailedBeforePlace : Expect::FailedAfterPlace;
}

std::vector<std::string> VisibleTemporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(folder))
        if (batch::IsTemporaryName(name) || name.find("klvtmp") != std::string::npos)
            found.push_back(name);
    return found;
}

struct TableCount {
    size_t pairs = 0;
    size_t calls = 0;
};

} // namespace

TEST(WriteFaultTable, EverySystemCallOfAWriteFailedInTurnWithEveryError)
{
    TableCount count;
    for (const Form& form : kForms) {
        const std::vector<Call> calls = CleanCalls(form);
        ASSERT_FALSE(calls.empty());
        count.calls += calls.size();
        std::string trace;
        for (Call c : calls)
            trace += std::string(batch::sys::CallName(c)) + " ";
        // The forms are what they say: the unnamed one needs O_TMPFILE, which the table's folder has.
        ASSERT_EQ(calls[0], form.named ? Call::OpenNamed : Call::OpenUnnamed) << trace;
        ASSERT_TRUE(std::any_of(calls.begin(), calls.end(), IsFinalStep)) << trace;

        for (size_t k = 0; k < calls.size(); ++k) {
            for (const Fault& fault : kFaults) {
                if (fault.error == batch::sys::kShortWrite && calls[k] != Call::Write)
                    continue;
                SCOPED_TRACE(std::string(form.name) + ": call " + std::to_string(k) + " " +
                             batch::sys::CallName(calls[k]) + " fails with " + fault.name +
                             "; calls: " + trace);
                ++count.pairs;
                Folder dir;
                Prepare(dir, form);
                const auto options = OptionsFor(form);
                const fs::path out = dir.path();

                // One run: a, then b with the fault, then c.
                batch::SafeWriteResult results[3];
                results[0] = batch::WriteFileSafely(out / kOutputs[0], NewBytes(kOutputs[0]), options);
                FailOneCall fail(static_cast<int>(k), fault.error);
                {
                    Intercepting on(fail);
                    results[1] = batch::WriteFileSafely(out / kOutputs[1], NewBytes(kOutputs[1]), options);
                }
                results[2] = batch::WriteFileSafely(out / kOutputs[2], NewBytes(kOutputs[2]), options);

                ASSERT_GT(fail.calls.size(), k) << "the fault was never reached";
                EXPECT_EQ(fail.calls[k], calls[k]) << "the write took another path before the fault";
                EXPECT_EQ(results[0].status, batch::SafeWriteStatus::Written) << results[0].reason;
                EXPECT_EQ(results[2].status, batch::SafeWriteStatus::Written) << results[2].reason;

                const batch::SafeWriteResult& r = results[1];
                const Expect expect = ExpectedFor(calls, k, fault.error);
                if (expect == Expect::Written) {
                    EXPECT_EQ(r.status, batch::SafeWriteStatus::Written) << r.reason;
                    // An interrupted call is made again; but not a close, whose descriptor Linux has
                    // released whatever it returns (a second close could close another thread's file).
                    if (fault.error == EINTR) {
                        EXPECT_EQ(fail.calls.size(), calls.size() + (calls[k] == Call::Close ? 0 : 1));
                    }
                } else {
                    EXPECT_EQ(r.status, batch::SafeWriteStatus::Failed);
                    const bool noSpace = fault.error == ENOSPC || fault.error == EDQUOT;
                    EXPECT_EQ(r.noSpace, noSpace) << r.reason;
                    if (noSpace)
                        EXPECT_EQ(r.reason.rfind("no space left on the disk", 0), 0u) << r.reason;
                    else
                        EXPECT_NE(r.reason.find(std::strerror(fault.error)), std::string::npos) << r.reason;
                }
                // No temporary in sight, whatever happened.
                EXPECT_EQ(VisibleTemporaries(out), std::vector<std::string>{});
                // The faulty output: whole and new, or as it was (absent, or the earlier file intact).
                if (expect == Expect::FailedBeforePlace) {
                    if (form.overwrite)
                        EXPECT_EQ(ReadBytes(out / kOutputs[1]), OldBytes(kOutputs[1]));
                    else
                        EXPECT_FALSE(fs::exists(out / kOutputs[1]));
                } else {
                    EXPECT_EQ(ReadBytes(out / kOutputs[1]), NewBytes(kOutputs[1]));
                }

                // A later run without faults completes the folder.
                for (const std::string& name : kOutputs) {
                    const auto again = batch::WriteFileSafely(out / name, NewBytes(name), options);
                    EXPECT_NE(again.status, batch::SafeWriteStatus::Failed) << again.reason;
                    EXPECT_EQ(ReadBytes(out / name), NewBytes(name)) << name;
                }
                EXPECT_EQ(NamesIn(out), kOutputs);
            }
        }
    }
    // The table's size, for the README: calls of the four forms, and pairs of call and fault.
    std::printf("write-fault table: %zu calls in 4 forms, %zu pairs of call and fault\n", count.calls,
                count.pairs);
}
