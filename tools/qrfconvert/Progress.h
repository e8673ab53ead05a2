// Progress on standard error while the run goes: a redrawn bar on a terminal, plain lines otherwise.
#ifndef QRFCONVERT_PROGRESS_H
#define QRFCONVERT_PROGRESS_H

#include "JobRunner.h"
#include "Options.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace qrfconvert {

class Progress : public RunObserver {
public:
    // terminal: whether `out` is a terminal (bar) or a file or pipe (lines); width: its columns.
    Progress(std::FILE* out, size_t total, Verbosity verbosity, bool terminal, int width);

    void Started(size_t index, const Task& task) override;
    void Finished(size_t index, const Task& task, const TaskResult& result) override;
    // Removes the bar so that the summary starts on a clean line.
    void Close();

    // The bar's text for the given state, at most width columns; public so that tests can read it.
    static std::string BarLine(size_t done, size_t total, size_t converted, size_t skipped, size_t failed,
                               const std::string& current, std::chrono::steady_clock::duration elapsed,
                               int width);

private:
    void DrawBar(); // with mutex_ held
    void PrintLine(const std::string& line);

    std::FILE* out_;
    const size_t total_;
    const Verbosity verbosity_;
    const bool terminal_;
    const int width_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

    std::mutex mutex_; // guards everything below and the output
    size_t done_ = 0, converted_ = 0, skipped_ = 0, failed_ = 0;
    std::string current_;
    bool barShown_ = false;
};

} // namespace qrfconvert

#endif
