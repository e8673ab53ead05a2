// The conversion run of TKLVThread; see klvThread.h.
#include "klvThread.h"

#include "PathText.h"

#include <algorithm>
#include <exception>

namespace klvj {

namespace fs = std::filesystem;

// Turns the runner's reports into the progress dialog's signals. Started and Finished come from the
// conversion threads (and the flush helpers), several at once.
class TKLVThread::Progress : public batch::RunObserver {
public:
    explicit Progress(TKLVThread& thread) : thread_(thread) {}

    void Started(size_t, const batch::Task& task) override
    {
        emit thread_.ShowCurrentFile(DisplayText(task.input));
    }

    void Finished(size_t, const batch::Task&, const batch::TaskResult&) override
    {
        // The gauge and the count move for every file, so that a run of unreadable files still ends full.
        // The dialog counts the steps itself: a count sent from here could arrive after a later one.
        emit thread_.StepGauge();
    }

private:
    TKLVThread& thread_;
};

TKLVThread::TKLVThread(Run run, QObject* parent)
    : QThread(parent), run_(std::move(run)), total_(static_cast<int>(run_.tasks.size()))
{
    while (run_.presetReasons.size() < total_)
        run_.presetReasons << QString();
}

void TKLVThread::Execute()
{
    const auto begin = std::chrono::steady_clock::now();
    batch::StartFunction start;
    if (run_.convert)
        start = [convert = run_.convert, options = run_.options](const batch::Task& task,
                                                                 batch::InputBuffer&) {
            return batch::PendingConversion(convert(task.input, task.output, options));
        };
    else
        start = [options = run_.options](const batch::Task& task, batch::InputBuffer& buffer) {
            return batch::StartConvertFile(task.input, task.output, options, buffer);
        };
    Progress progress(*this);
    std::vector<std::optional<batch::TaskResult>> results(run_.tasks.size());
    try {
        // batch's full-disk policy: no file starts once one has found the disk full.
        batch::RunReport report =
            batch::RunBatch(run_.tasks, {std::max(run_.jobs, 1u)}, start, terminated_, progress);
        counts_.diskFull = report.diskFull;
        results = std::move(report.results);
    } catch (const std::exception&) {
        // No thread or no memory for the run's own records: what was not done is reported as not started.
    }
    Tally(results);
    counts_.elapsed = std::chrono::steady_clock::now() - begin;
    emit RunEnded();
    if (!failures_.isEmpty())
        emit ReportFailures(failures_);
}

void TKLVThread::Tally(const std::vector<std::optional<batch::TaskResult>>& results)
{
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i]) {
            ++counts_.notStarted;
            continue;
        }
        const batch::ConvertResult& result = results[i]->result;
        if (result.outcome == batch::Outcome::Converted) {
            ++counts_.converted;
            counts_.verified += result.verified ? 1 : 0;
        } else if (result.outcome == batch::Outcome::Skipped && !run_.options.overwrite) {
            ++counts_.skipped;
        } else {
            const QString& preset = run_.presetReasons[static_cast<qsizetype>(i)];
            failures_ << FailedFile{DisplayText(run_.tasks[i].input),
                                    preset.isEmpty() ? FailureReason(result) : preset};
        }
    }
    counts_.failed = static_cast<int>(failures_.size());
}

} // namespace klvj
