// The runner's threads never touch Python: results wait in a queue until Python asks for them.
#include "FileRun.h"

namespace klvpy {

// The runner thread gets its own copies of settings and options, and the convert function refers
// to that copy, so the caller's objects may go as soon as the constructor returns.
FileRun::FileRun(std::vector<batch::Task> tasks, const batch::RunSettings& settings,
                 const batch::ConvertOptions& options)
    : tasks_(std::move(tasks))
{
    runner_ = std::thread([this, settings, options] {
        const batch::StartFunction convert = [&options](const batch::Task& task, batch::InputBuffer& buffer) {
            return batch::StartConvertFile(task.input, task.output, options, buffer);
        };
        // RunBatch calls Finished on this object from its worker threads as each file ends, and
        // returns only after every started file has ended.
        batch::RunReport report = batch::RunBatch(tasks_, settings, convert, stop_, *this);
        // The report and ended_ are set under one lock, so Done, Stopped and NotStarted never see
        // the end without its report.
        const std::lock_guard lock(mutex_);
        report_ = std::move(report);
        ended_ = true;
        changed_.notify_all();
    });
}

FileRun::~FileRun()
{
    // Joining here matters: the runner thread uses the queue, mutex and report, so it must end
    // before they are destroyed.
    Close();
}

void FileRun::Close()
{
    Stop();
    if (runner_.joinable())
        runner_.join();
}

void FileRun::Finished(size_t index, const batch::Task&, const batch::TaskResult& result)
{
    const std::lock_guard lock(mutex_);
    finished_.push_back({index, result});
    changed_.notify_all();
}

std::optional<FileRun::FinishedFile> FileRun::Next(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [this] { return !finished_.empty() || ended_; });
    // The queue can be empty even when the wait ends, because the run ended or the time ran out.
    if (finished_.empty())
        return std::nullopt;
    FinishedFile next = std::move(finished_.front());
    finished_.pop_front();
    return next;
}

bool FileRun::Done()
{
    const std::lock_guard lock(mutex_);
    // Done needs the queue drained as well, so files queued just before the end still reach Next.
    return ended_ && finished_.empty();
}

batch::StopCause FileRun::Stopped()
{
    const std::lock_guard lock(mutex_);
    return report_.stopped;
}

std::vector<size_t> FileRun::NotStarted()
{
    const std::lock_guard lock(mutex_);
    std::vector<size_t> indices;
    // Before the end the report is still default and the list stays empty; each entry of results
    // that tests false is a task that never started.
    if (ended_)
        for (size_t i = 0; i < report_.results.size(); ++i)
            if (!report_.results[i])
                indices.push_back(i);
    return indices;
}

} // namespace klvpy
