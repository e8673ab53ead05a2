// Converting a list of files with several threads at once, each converting one whole file at a time:
// the runner both programs use.
#ifndef KLV_BATCH_RUNTASKS_H
#define KLV_BATCH_RUNTASKS_H

#include "Batch.h"

#include <atomic>
#include <chrono>
#include <cstddef>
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

// Converts one task up to its flush with the thread's own buffer: StartConvertFile unless a front end or a
// test gives another.
using StartFunction = std::function<PendingConversion(const Task& task, InputBuffer& buffer)>;

// What the runner does once a file has found the destination disk (or the user's quota) full.
enum class DiskFullPolicy {
    StopStarting, // start no further file: every later one would fail the same way; those under way finish
    KeepGoing,    // try every file anyway (space may be freed meanwhile, or later files go elsewhere)
};

// Why files were left not started.
enum class StopCause {
    None,        // every task was started
    Interrupted, // stop was raised (the user, a signal)
    DiskFull,    // a file found the disk full, and the policy is StopStarting
};

struct RunSettings {
    unsigned jobs = 1; // files converted at once; at most this many in memory
    DiskFullPolicy diskFull = DiskFullPolicy::StopStarting;
};

struct RunReport {
    // The result of task i is at i; an empty one was never started.
    std::vector<std::optional<TaskResult>> results;
    StopCause stopped = StopCause::None; // why some were not started; None when all were
    std::size_t notStarted = 0;
    bool diskFull = false; // some file found the disk full (whatever the policy)
};

// Converts the tasks in order with settings.jobs threads, so that at most that many files are in memory
// at once. While a thread converts a file, its previous output is flushed to the disk and put in place on
// a helper thread; the task counts as finished (observer, result) only then. Once stop is raised, or a
// file finds the disk full under DiskFullPolicy::StopStarting, no further task starts; those under way
// finish, their outputs in place.
RunReport RunBatch(const std::vector<Task>& tasks, const RunSettings& settings, const StartFunction& start,
                   const std::atomic<bool>& stop, RunObserver& observer);

// Converts the tasks in order with `jobs` threads, so that at most `jobs` files are in memory at once.
// While a thread converts a file, its previous output is flushed to the disk and put in place on a helper
// thread; the task counts as finished (observer, result) only then. Once stop is raised, or a file finds
// the disk full, no further task starts (RunBatch with DiskFullPolicy::StopStarting); those under way
// finish, their outputs in place. The result of task i is at i; an empty one was never started.
std::vector<std::optional<TaskResult>> RunTasks(const std::vector<Task>& tasks, unsigned jobs,
                                                const ConvertOptions& options, const std::atomic<bool>& stop,
                                                RunObserver& observer);
// The same with each task converted by start.
std::vector<std::optional<TaskResult>> RunTasksWith(const std::vector<Task>& tasks, unsigned jobs,
                                                    const StartFunction& start, const std::atomic<bool>& stop,
                                                    RunObserver& observer);

} // namespace batch

#endif
