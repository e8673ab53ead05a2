// A shared counter hands out task indices; each thread writes only its own results' slots. A thread's
// output is flushed to the disk on a helper thread while it converts its next file.
#include "RunTasks.h"

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace batch {

std::vector<std::optional<TaskResult>> RunTasks(const std::vector<Task>& tasks, unsigned jobs,
                                                const ConvertOptions& options, const std::atomic<bool>& stop,
                                                RunObserver& observer)
{
    const StartFunction start = [&options](const Task& task, InputBuffer& buffer) {
        return StartConvertFile(task.input, task.output, options, buffer);
    };
    return RunTasksWith(tasks, jobs, start, stop, observer);
}

std::vector<std::optional<TaskResult>> RunTasksWith(const std::vector<Task>& tasks, unsigned jobs,
                                                    const StartFunction& start, const std::atomic<bool>& stop,
                                                    RunObserver& observer)
{
    return RunBatch(tasks, RunSettings{jobs, DiskFullPolicy::StopStarting}, start, stop, observer).results;
}

RunReport RunBatch(const std::vector<Task>& tasks, const RunSettings& settings, const StartFunction& start,
                   const std::atomic<bool>& stop, RunObserver& observer)
{
    RunReport report;
    std::vector<std::optional<TaskResult>>& results = report.results;
    results.resize(tasks.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> diskFull{false};
    const bool stopWhenFull = settings.diskFull == DiskFullPolicy::StopStarting;

    // Finishes task i: flushes its output, records the result and tells the observer.
    auto complete = [&](size_t i, PendingConversion& pending, std::chrono::steady_clock::time_point begin) {
        TaskResult r{pending.Complete()};
        r.time = std::chrono::steady_clock::now() - begin;
        if (r.result.outcome == Outcome::NoSpace)
            diskFull.store(true);
        results[i] = r;
        observer.Finished(i, tasks[i], r);
    };

    auto work = [&] {
        InputBuffer buffer; // this thread's, reused for every file it converts
        // The previous file's flush, which waits for the disk while this thread converts the next file. One
        // at a time per thread: a slow disk holds the conversions back instead of piling up open files.
        std::future<void> flushing;
        for (;;) {
            if (stop.load(std::memory_order_relaxed) || (stopWhenFull && diskFull.load()))
                break;
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= tasks.size())
                break;
            const Task& task = tasks[i];
            observer.Started(i, task);
            const auto begin = std::chrono::steady_clock::now();
            PendingConversion pending = task.preset ? PendingConversion(*task.preset) : start(task, buffer);
            if (flushing.valid())
                flushing.get();
            if (!pending.NeedsFlush()) {
                complete(i, pending, begin);
                continue;
            }
            auto held = std::make_shared<PendingConversion>(std::move(pending));
            try {
                flushing = std::async(std::launch::async,
                                      [&complete, i, begin, held] { complete(i, *held, begin); });
            } catch (const std::system_error&) {
                complete(i, *held, begin); // no thread to be had: flush here
            }
        }
        if (flushing.valid())
            flushing.get();
    };

    const size_t threads = std::min<size_t>(std::max(settings.jobs, 1u), tasks.size());
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::jthread> pool;
        for (size_t t = 0; t < threads; ++t)
            pool.emplace_back(work);
        pool.clear(); // joins; the threads' writes to results happen-before this returns
    }

    report.diskFull = diskFull.load();
    report.notStarted = static_cast<size_t>(
        std::count_if(results.begin(), results.end(), [](const auto& r) { return !r.has_value(); }));
    if (report.notStarted > 0)
        report.stopped =
            !stop.load() && stopWhenFull && report.diskFull ? StopCause::DiskFull : StopCause::Interrupted;
    return report;
}

} // namespace batch
