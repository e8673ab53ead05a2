// TKLVThread: converts the listed raw files one after the other, away from the window's thread. It owns
// no widget: what the progress dialog shows goes out as values through its signals, which the main
// window connects so that they run on the main thread while the worker waits.
#ifndef KLVJ_KLVTHREAD_H
#define KLVJ_KLVTHREAD_H

#include "Batch.h"
#include "FailureReason.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

namespace klvj {

class TKLVThread : public QThread {
    Q_OBJECT
public:
    // Converts one input into one output; batch::ConvertFile (replacing outputs) unless a test gives
    // another.
    using Converter =
        std::function<batch::ConvertResult(const std::filesystem::path&, const std::filesystem::path&)>;

    // destination: the destination folder text; fileList: the input paths, in the order to convert.
    TKLVThread(const QString& destination, std::vector<std::filesystem::path> fileList,
               QObject* parent = nullptr, Converter convert = {});

    // The stop request: the worker looks at it between files, so the file being converted is finished.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    int Total() const { return total_; }

    // What a run came to; read once the thread has finished.
    struct RunCounts {
        int converted = 0;
        int failed = 0;
        int notStarted = 0; // files left over after a stop
    };
    RunCounts Counts() const { return counts_; }

signals:
    // The file that starts now and the number of files still to do, this one included.
    void ShowCurrentFile(const QString& path, int remaining);
    // One more file is done, whatever came of it.
    void StepGauge();
    // The loop has stopped with remaining files not done (0 after a full run); before any report.
    void RunEnded(int remaining);
    // The inputs that failed with their reasons, in the order they failed; emitted at the end only when
    // there are any.
    void ReportFailures(const klvj::FailedFiles& failures);

protected:
    void run() override { Execute(); }

private:
    void Execute();
    void ConvertOne(const std::filesystem::path& input);

    // Fields in the order the worker knows them; the progress dialog is reached through the signals.
    QString destination_;
    std::filesystem::path currentInput_;
    std::filesystem::path currentOutput_;
    int total_;
    int remaining_ = 0;
    std::vector<std::filesystem::path> fileList_; // a copy: the main window's list stays its own
    FailedFiles failures_;
    RunCounts counts_;
    std::atomic<bool> terminated_{false};
    Converter convert_;
};

} // namespace klvj

#endif
