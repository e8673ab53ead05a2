// The runner's threads never touch Python: results wait in a queue until Python asks for them.
#include "FileRun.h"

namespace klvpy {

FileRun::FileRun(std::vector<batch::Task> tasks, unsigned jobs, const batch::ConvertOptions& options)
    : tasks_(std::move(tasks))
{
    runner_ = std::thread([this, jobs, options] {
        batch::RunTasks(tasks_, jobs, options, stop_, *this);
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    });
}

FileRun::~FileRun()
{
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
    if (finished_.empty())
        return std::nullopt;
    FinishedFile next = std::move(finished_.front());
    finished_.pop_front();
    return next;
}

bool FileRun::Done()
{
    const std::lock_guard lock(mutex_);
    return ended_ && finished_.empty();
}

} // namespace klvpy
