// The parallel runner: every task once, its result at its own index, no more files at once than jobs,
// and nothing started after a stop.
#include "JobRunner.h"
#include "OutputCheck.h"
#include "Report.h"
#include "SampleFiles.h"
#include "TestFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace qrfconvert;
namespace fs = std::filesystem;

namespace {

// Counts conversions under way; optionally raises stop after a number of finished tasks.
class CountingObserver : public RunObserver {
public:
    explicit CountingObserver(std::atomic<bool>* stop = nullptr, size_t stopAfter = 0)
        : stop_(stop), stopAfter_(stopAfter)
    {
    }
    void Started(size_t index, const Task&) override
    {
        std::lock_guard lock(mutex_);
        ++started[index];
        maxInFlight = std::max(maxInFlight, ++inFlight_);
    }
    void Finished(size_t, const Task&, const TaskResult&) override
    {
        std::lock_guard lock(mutex_);
        --inFlight_;
        if (stop_ && ++finished_ == stopAfter_)
            stop_->store(true);
    }

    std::map<size_t, int> started;
    size_t maxInFlight = 0;

private:
    std::mutex mutex_;
    size_t inFlight_ = 0, finished_ = 0;
    std::atomic<bool>* stop_;
    size_t stopAfter_;
};

// Even tasks are files that the converter refuses (read and converted for real), odd ones fail before.
std::vector<Task> MixedTasks(const testfiles::TestFolder& dir, size_t n)
{
    std::vector<Task> tasks;
    for (size_t i = 0; i < n; ++i) {
        const fs::path input = dir / ("f" + std::to_string(i) + ".tif");
        Task t{input, dir / ("f" + std::to_string(i) + ".QRF"), std::nullopt};
        if (i % 2)
            t.preset = batch::ConvertResult{batch::Outcome::CannotWriteOutput, -1, "preset " + std::to_string(i)};
        else
            testfiles::WriteText(input, std::string(20000 + i, 'x'));
        tasks.push_back(t);
    }
    return tasks;
}

// n sample files in dir (models 1 and 2 in turn, or model 1 only), each to be converted into dir/out.
std::vector<Task> SampleTasks(const testfiles::TestFolder& dir, uint32_t n, bool bothModels)
{
    std::vector<Task> tasks;
    for (uint32_t i = 0; i < n; ++i) {
        const fs::path input = dir / ("in" + std::to_string(i) + ".tif");
        std::string error;
        EXPECT_TRUE(MakeSampleRaw(bothModels ? 1 + i % 2 : 1, i + 1, input, error)) << error;
        tasks.push_back({input, dir / "out" / ("in" + std::to_string(i) + ".QRF"), std::nullopt});
    }
    fs::create_directory(dir / "out");
    return tasks;
}

} // namespace

TEST(ConcurrentRunner, EveryTaskRunsOnceWithItsResultAtItsOwnIndex)
{
    testfiles::TestFolder dir;
    const auto tasks = MixedTasks(dir, 40);
    std::atomic<bool> stop{false};
    CountingObserver observer;
    const auto results = RunTasks(tasks, 3, {}, stop, observer);
    ASSERT_EQ(results.size(), tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_TRUE(results[i]) << i;
        EXPECT_EQ(observer.started[i], 1) << i;
        if (i % 2)
            EXPECT_EQ(results[i]->result.reason, "preset " + std::to_string(i));
        else
            EXPECT_EQ(results[i]->result.outcome, batch::Outcome::NotSupported) << i;
    }
    EXPECT_LE(observer.maxInFlight, 3u);
}

TEST(ConcurrentRunner, NoTaskStartsAfterStopAndThoseUnderWayFinish)
{
    testfiles::TestFolder dir;
    const auto tasks = MixedTasks(dir, 20);
    std::atomic<bool> stop{false};
    CountingObserver observer(&stop, 5);
    const auto results = RunTasks(tasks, 1, {}, stop, observer);
    // One job: the fifth task raises stop as it finishes, so exactly five ran, in order.
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].has_value(), i < 5) << i;

    std::atomic<bool> stopped{true};
    CountingObserver none;
    for (const auto& r : RunTasks(tasks, 4, {}, stopped, none))
        EXPECT_FALSE(r);
}

// Converted files, whose outputs are flushed on helper threads while the workers go on: every output is in
// place with the bytes of a conversion alone when its task is reported, and no temporary is left, also
// when a stop comes in the middle.
TEST(ConcurrentRunner, FlushedOutputsAreInPlaceWhenReported)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    testfiles::TestFolder dir;
    std::vector<Task> tasks;
    ASSERT_NO_FATAL_FAILURE(tasks = SampleTasks(dir, 6, true));
    fs::create_directory(dir / "alone");

    // Checks each output as its task is reported, from the thread that reports it.
    class CheckingObserver : public RunObserver {
    public:
        void Started(size_t, const Task&) override {}
        void Finished(size_t, const Task& task, const TaskResult& r) override
        {
            std::error_code ec;
            const bool present = fs::file_size(task.output, ec) > 0 && !ec;
            std::lock_guard lock(mutex);
            if (r.result.outcome == batch::Outcome::Converted && present)
                ++inPlace;
        }
        std::mutex mutex;
        size_t inPlace = 0;
    };

    std::atomic<bool> stop{false};
    CheckingObserver observer;
    const auto results = RunTasks(tasks, 2, {}, stop, observer);
    EXPECT_EQ(observer.inPlace, tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_TRUE(results[i]) << i;
        EXPECT_EQ(results[i]->result.outcome, batch::Outcome::Converted) << results[i]->result.reason;
        const fs::path alone = dir / "alone" / tasks[i].output.filename();
        ASSERT_EQ(batch::ConvertFile(tasks[i].input, alone, {}).outcome, batch::Outcome::Converted);
        EXPECT_EQ(testfiles::ReadBytes(tasks[i].output), testfiles::ReadBytes(alone)) << i;
    }
    EXPECT_EQ(testfiles::NamesIn(dir / "out").size(), tasks.size()) << "no temporaries left";

    // Stopped after the first report: what was under way is in place, nothing else was written.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    std::atomic<bool> stopSoon{false};
    CountingObserver stopping(&stopSoon, 1);
    const auto partial = RunTasks(tasks, 2, {}, stopSoon, stopping);
    size_t ran = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(partial[i].has_value(), fs::exists(tasks[i].output)) << i;
        ran += partial[i].has_value();
    }
    EXPECT_LT(ran, tasks.size());
    EXPECT_EQ(testfiles::NamesIn(dir / "out").size(), ran) << "no temporaries left";
}

// With verify, every output is read back on the helper threads while the workers convert on; one damaged
// on the disk before its check fails alone, is removed, and counts as failed.
TEST(ConcurrentRunner, VerifiedOutputsAreCheckedAndADamagedOneFailsAlone)
{
    SKIP_WITHOUT_GOOD_SAMPLES();
    testfiles::TestFolder dir;
    std::vector<Task> tasks;
    ASSERT_NO_FATAL_FAILURE(tasks = SampleTasks(dir, 4, false));
    // in2's output gets a byte of its image data changed between its write and its check.
    batch::SetBeforeCheckHook([](const fs::path& p) {
        if (p.filename() == "in2.QRF") {
            std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(-100, std::ios::end);
            f.put('\x55');
            f.put('\xAA');
        }
    });
    batch::ConvertOptions options;
    options.verify = true;
    std::atomic<bool> stop{false};
    CountingObserver observer;
    const auto results = RunTasks(tasks, 2, options, stop, observer);
    batch::SetBeforeCheckHook(nullptr);
    for (size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_TRUE(results[i]) << i;
        const batch::ConvertResult& r = results[i]->result;
        if (i == 2) {
            EXPECT_EQ(r.outcome, batch::Outcome::VerifyFailed);
            EXPECT_EQ(r.reason.rfind("written, but the check read back other data: ", 0), 0u) << r.reason;
        } else {
            EXPECT_EQ(r.outcome, batch::Outcome::Converted) << r.reason;
            EXPECT_TRUE(r.verified);
        }
    }
    const Counts counts = CountResults(results);
    EXPECT_EQ(counts.failed, 1u);
    EXPECT_EQ(counts.verified, 3u);
    EXPECT_EQ(testfiles::NamesIn(dir / "out"), (std::vector<std::string>{"in0.QRF", "in1.QRF", "in3.QRF"}));
}
