// The parallel runner: every task once, its result at its own index, no more files at once than jobs,
// and nothing started after a stop.
#include "JobRunner.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <algorithm>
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
