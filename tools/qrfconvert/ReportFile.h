// --report FILE: one JSON line per file, appended and flushed as the file finishes, so that a run killed
// on the way keeps the lines of what it did. Appended, not replaced: the rerun of a shard adds its lines
// after the first run's, and --merge-reports takes each input's last line.
#ifndef QRFCONVERT_REPORTFILE_H
#define QRFCONVERT_REPORTFILE_H

#include "JobRunner.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace qrfconvert {

class ReportFile : public RunObserver {
public:
    // Opens path for appending (made when missing); Open says whether that worked and error why not.
    ReportFile(const std::filesystem::path& path, RunObserver& next);
    ~ReportFile() override;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool Open() const { return file_ != nullptr; }
    const std::string& Error() const { return error_; }
    // False once a line could not be written in full (a full disk); the run goes on.
    bool WriteFailed() const;

    void Started(size_t index, const Task& task) override { next_.Started(index, task); }
    void Finished(size_t index, const Task& task, const TaskResult& result) override;

private:
    RunObserver& next_;
    std::FILE* file_ = nullptr;
    std::string error_;
    mutable std::mutex mutex_;
    bool writeFailed_ = false;
};

} // namespace qrfconvert

#endif
