// A full disk ends the run: once a file finds no space, no further file is started (each would only fail
// the same way), the files under way finish, and the rest are left unstarted.
#include "RunTasks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace {

class Recorder : public batch::RunObserver {
public:
    void Started(size_t index, const batch::Task&) override
    {
        std::lock_guard lock(mutex_);
        started.push_back(index);
    }
    void Finished(size_t, const batch::Task&, const batch::TaskResult& result) override
    {
        std::lock_guard lock(mutex_);
        if (result.result.outcome == batch::Outcome::NoSpace && !startedBeforeFull)
            startedBeforeFull = started.size();
    }
    std::vector<size_t> started;
    std::optional<size_t> startedBeforeFull; // files started when the full disk was reported

private:
    std::mutex mutex_;
};

} // namespace

TEST(RunBatch, NoFileStartsAfterTheDiskWasFoundFull)
{
    std::vector<batch::Task> tasks(10);
    for (size_t i = 0; i < tasks.size(); ++i)
        // Appended rather than "f" + std::to_string(i): MinGW's g++ 12 warns wrongly (-Wrestrict) there.
        tasks[i].input = std::string("f").append(std::to_string(i)).append(".tif");
    // The fourth file finds the disk full; every file before it converts.
    const batch::StartFunction start = [](const batch::Task& task, batch::InputBuffer&) {
        if (task.input == "f3.tif")
            return batch::PendingConversion({batch::Outcome::NoSpace, 0, "no space left on the disk"});
        return batch::PendingConversion({batch::Outcome::Converted, 0, {}});
    };
    for (unsigned jobs : {1u, 3u}) {
        Recorder recorder;
        std::atomic<bool> stop{false};
        const batch::RunReport report = batch::RunBatch(tasks, {jobs}, start, stop, recorder);
        const auto& results = report.results;
        EXPECT_TRUE(report.diskFull);
        EXPECT_FALSE(stop.load()) << "a full disk is no interruption";
        ASSERT_TRUE(results[3]);
        EXPECT_EQ(results[3]->result.outcome, batch::Outcome::NoSpace);
        // With one job nothing after the full disk starts. With three, the other workers may have taken
        // any number of files while the full disk was being found (these files take no time), but once it
        // is reported each takes at most the one it was already reaching for.
        const size_t started = recorder.started.size();
        ASSERT_TRUE(recorder.startedBeforeFull);
        if (jobs == 1) {
            EXPECT_EQ(started, 4u);
        }
        EXPECT_LE(started - *recorder.startedBeforeFull, jobs - 1) << jobs;
        for (size_t i = 0; i < tasks.size(); ++i)
            EXPECT_EQ(results[i].has_value(), i < started) << jobs << " " << i;
        EXPECT_EQ(report.notStarted, tasks.size() - started);
        // The stop is told only when it left files unstarted: with three jobs the others may have taken
        // every file before the full disk was found.
        if (jobs == 1 || report.notStarted > 0)
            EXPECT_EQ(report.stopped, batch::StopCause::DiskFull) << jobs;
        else
            EXPECT_EQ(report.stopped, batch::StopCause::None) << jobs;
    }

    // KeepGoing tries every file anyway, and still tells that the disk was found full.
    Recorder recorder;
    std::atomic<bool> stop{false};
    const batch::RunReport all =
        batch::RunBatch(tasks, {2, batch::DiskFullPolicy::KeepGoing}, start, stop, recorder);
    EXPECT_TRUE(all.diskFull);
    EXPECT_EQ(all.stopped, batch::StopCause::None);
    EXPECT_EQ(all.notStarted, 0u);
    EXPECT_EQ(recorder.started.size(), tasks.size());
}
