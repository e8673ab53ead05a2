// A shared counter hands out task indices; each thread writes only its own results' slots.
#include "JobRunner.h"

#include <algorithm>
#include <thread>

namespace qrfconvert {

std::vector<std::optional<TaskResult>> RunTasks(const std::vector<Task>& tasks, unsigned jobs,
                                                const batch::ConvertOptions& options,
                                                const std::atomic<bool>& stop, RunObserver& observer)
{
    std::vector<std::optional<TaskResult>> results(tasks.size());
    std::atomic<size_t> next{0};

    auto work = [&] {
        batch::InputBuffer buffer; // this thread's, reused for every file it converts
        for (;;) {
            if (stop.load(std::memory_order_relaxed))
                return;
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= tasks.size())
                return;
            const Task& task = tasks[i];
            observer.Started(i, task);
            const auto begin = std::chrono::steady_clock::now();
            TaskResult r{task.preset ? *task.preset
                                     : batch::ConvertFile(task.input, task.output, options, buffer)};
            r.time = std::chrono::steady_clock::now() - begin;
            results[i] = r;
            observer.Finished(i, task, r);
        }
    };

    const size_t threads = std::min<size_t>(std::max(jobs, 1u), tasks.size());
    if (threads <= 1) {
        work();
        return results;
    }
    std::vector<std::jthread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back(work);
    pool.clear(); // joins; the threads' writes to results happen-before this returns
    return results;
}

} // namespace qrfconvert
