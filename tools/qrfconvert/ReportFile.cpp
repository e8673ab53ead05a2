// The JSON Lines report; see ReportFile.h.
#include "ReportFile.h"

#include "JsonReport.h"

#include <cerrno>
#include <cstring>

namespace qrfconvert {

ReportFile::ReportFile(const std::filesystem::path& path, RunObserver& next) : next_(next)
{
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"ab");
#else
    file_ = std::fopen(path.c_str(), "ab");
#endif
    if (!file_)
        error_ = "cannot open the report " + path.string() + ": " + std::strerror(errno);
}

ReportFile::~ReportFile()
{
    if (file_)
        std::fclose(file_);
}

bool ReportFile::WriteFailed() const
{
    std::lock_guard lock(mutex_);
    return writeFailed_;
}

void ReportFile::Finished(size_t index, const Task& task, const TaskResult& result)
{
    if (file_) {
        const std::string line = JsonRecord(task, batch::FieldsOf(result)) + "\n";
        std::lock_guard lock(mutex_);
        // One write of the whole line, then to the system at once: a kill leaves whole lines behind.
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
            writeFailed_ = true;
    }
    next_.Finished(index, task, result);
}

} // namespace qrfconvert
