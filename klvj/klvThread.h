// TKLVThread: converts the listed raw files away from the window's thread, as many at once as there are
// processors (batch's runner: each conversion thread holds one file, and the previous output is flushed
// to the disk while the next file converts). It owns no widget: what the progress dialog shows goes out
// as values through its signals, which the main window connects so that they run on the main thread
// while the conversion thread that sent them waits.
#ifndef KLVJ_KLVTHREAD_H
#define KLVJ_KLVTHREAD_H

#include "Batch.h"
#include "FailureReason.h"
#include "RunTasks.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace klvj {

class TKLVThread : public QThread {
    Q_OBJECT
public:
    // Converts one input into one output with the run's options; batch's conversion unless a test gives
    // another. Called from several threads at once when the run has more than one job.
    using Converter = std::function<batch::ConvertResult(const std::filesystem::path& input,
                                                         const std::filesystem::path& output,
                                                         const batch::ConvertOptions&)>;

    struct Run {
        std::vector<batch::Task> tasks; // in the order to start them
        QStringList presetReasons;      // per task: the reason of a task that failed in planning, or empty
        batch::ConvertOptions options;
        unsigned jobs = 1; // conversions at once; at most this many input files are in memory
        Converter convert;
    };

    explicit TKLVThread(Run run, QObject* parent = nullptr);

    // The stop request: no further file starts; the conversions under way finish, outputs in place.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    int Total() const { return total_; }

    // What a run came to; read once the thread has finished.
    struct RunCounts {
        int converted = 0;
        int skipped = 0; // existing outputs left as they were
        int failed = 0;
        int notStarted = 0; // files left over after a stop or a full disk
        int verified = 0;   // outputs read back and found whole (with the verify option)
        bool diskFull = false;
        std::chrono::steady_clock::duration elapsed{};
    };
    RunCounts Counts() const { return counts_; }

signals:
    // The file that starts now.
    void ShowCurrentFile(const QString& path);
    // One more file is done, whatever came of it.
    void StepGauge();
    // The run has stopped (after a full run, a stop or a full disk); before any report.
    void RunEnded();
    // The inputs that failed with their reasons, in the order of the file list; emitted at the end only
    // when there are any.
    void ReportFailures(const klvj::FailedFiles& failures);

protected:
    void run() override { Execute(); }

private:
    class Progress;

    void Execute();
    void Tally(const std::vector<std::optional<batch::TaskResult>>& results);

    Run run_;
    int total_;
    FailedFiles failures_;
    RunCounts counts_;
    std::atomic<bool> terminated_{false};
};

} // namespace klvj

#endif
