// Runs the tasks on a fixed number of threads, each converting one whole file at a time.
#ifndef QRFCONVERT_JOBRUNNER_H
#define QRFCONVERT_JOBRUNNER_H

#include "Plan.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace qrfconvert {

struct TaskResult {
    batch::ConvertResult result;
    std::chrono::steady_clock::duration time{};
};

// Told about each task from the thread that runs it; implementations lock for themselves.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void Started(size_t index, const Task& task) = 0;
    virtual void Finished(size_t index, const Task& task, const TaskResult& result) = 0;
};

// Converts the tasks in order with `jobs` threads, so that at most `jobs` files are in memory at once.
// While a thread converts a file, its previous output is flushed to the disk and put in place on a helper
// thread; the task counts as finished (observer, result) only then. Once stop is raised no further task
// starts; those under way finish, their outputs in place. The result of task i is at i;
// an empty one was never started.
std::vector<std::optional<TaskResult>> RunTasks(const std::vector<Task>& tasks, unsigned jobs,
                                                const batch::ConvertOptions& options,
                                                const std::atomic<bool>& stop, RunObserver& observer);

} // namespace qrfconvert

#endif
