// klv.convert_files underneath: a run of planned tasks on the batch core's runner (RunTasks), on threads
// of its own, handing each file's result to Python as it finishes.
#ifndef KLV_PYTHON_FILERUN_H
#define KLV_PYTHON_FILERUN_H

#include "RunTasks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace klvpy {

class FileRun : private batch::RunObserver {
public:
    struct FinishedFile {
        size_t index;
        batch::TaskResult result;
    };

    // Starts converting at once, on batch's runner with these settings (jobs threads, at most jobs files
    // in memory, the full-disk policy).
    FileRun(std::vector<batch::Task> tasks, const batch::RunSettings& settings,
            const batch::ConvertOptions& options);
    // Stops the run: no further file starts, those under way finish (their outputs whole or absent).
    ~FileRun();
    FileRun(const FileRun&) = delete;
    FileRun& operator=(const FileRun&) = delete;

    // The next file to finish, waiting up to `wait` for one; nothing when none finished meanwhile. Done()
    // tells whether any can still come.
    std::optional<FinishedFile> Next(std::chrono::milliseconds wait);
    bool Done();
    // Once Done: why some tasks were not started (None when all were), and which.
    batch::StopCause Stopped();
    std::vector<size_t> NotStarted();
    // No further file is started.
    void Stop() { stop_.store(true); }
    // Stop, then wait for the files under way; their results stay for Next.
    void Close();
    const std::vector<batch::Task>& Tasks() const { return tasks_; }

private:
    void Started(size_t, const batch::Task&) override {}
    void Finished(size_t index, const batch::Task& task, const batch::TaskResult& result) override;

    const std::vector<batch::Task> tasks_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FinishedFile> finished_;
    bool ended_ = false;
    batch::RunReport report_;
    std::thread runner_;
};

} // namespace klvpy

#endif
