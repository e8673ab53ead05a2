// Converting a list of files with several threads at once, each converting one whole file at a time:
// the runner both programs use.
#ifndef KLV_BATCH_RUNTASKS_H
#define KLV_BATCH_RUNTASKS_H

#include "Batch.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace batch {

// One input of a run and the output it goes to.
struct Task {
    std::filesystem::path input;
    std::filesystem::path output;
    // Set when the file has failed before any conversion (a missing source, two inputs with one output,
    // an output folder that cannot be made); the runner then only reports it.
    std::optional<ConvertResult> preset;
};

struct TaskResult {
    ConvertResult result;
    std::chrono::steady_clock::duration time{};
};

// Told about each task from the thread that runs it; implementations lock for themselves.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void Started(size_t index, const Task& task) = 0;
    virtual void Finished(size_t index, const Task& task, const TaskResult& result) = 0;
};

// Passes every report on to another observer, and raises stop once a file has found the disk (or the
// user's quota) full: every later file would fail the same way, so none is started.
class StopWhenDiskFull : public RunObserver {
public:
    StopWhenDiskFull(RunObserver& next, std::atomic<bool>& stop) : next_(next), stop_(stop) {}
    void Started(size_t index, const Task& task) override { next_.Started(index, task); }
    void Finished(size_t index, const Task& task, const TaskResult& result) override;
    bool DiskFull() const { return diskFull_.load(); }

private:
    RunObserver& next_;
    std::atomic<bool>& stop_;
    std::atomic<bool> diskFull_{false};
};

// Converts one task up to its flush with the thread's own buffer: StartConvertFile unless a front end or a
// test gives another.
using StartFunction = std::function<PendingConversion(const Task& task, InputBuffer& buffer)>;

// Converts the tasks in order with `jobs` threads, so that at most `jobs` files are in memory at once.
// While a thread converts a file, its previous output is flushed to the disk and put in place on a helper
// thread; the task counts as finished (observer, result) only then. Once stop is raised no further task
// starts; those under way finish, their outputs in place. The result of task i is at i;
// an empty one was never started.
std::vector<std::optional<TaskResult>> RunTasks(const std::vector<Task>& tasks, unsigned jobs,
                                                const ConvertOptions& options, const std::atomic<bool>& stop,
                                                RunObserver& observer);
// The same with each task converted by start.
std::vector<std::optional<TaskResult>> RunTasksWith(const std::vector<Task>& tasks, unsigned jobs,
                                                    const StartFunction& start, const std::atomic<bool>& stop,
                                                    RunObserver& observer);

} // namespace batch

#endif
