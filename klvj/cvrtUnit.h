// TcvrtForm: the progress dialog. Shows the file being converted, the files remaining, a gauge and an
// animation, and offers the only way to stop a conversion. Its steps run on the main thread for the
// worker (TKLVThread), which waits for each.
#ifndef KLVJ_CVRTUNIT_H
#define KLVJ_CVRTUNIT_H

#include "FailureReason.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TcvrtForm;
}

namespace klvj {

class TcvrtForm : public QDialog {
    Q_OBJECT
public:
    explicit TcvrtForm(QWidget* parent = nullptr);
    ~TcvrtForm() override;

    // Gauge from 0 to fileCount, animation running, the dialog shown (not modal).
    void StartProgress(int fileCount);
    // Where the failure list's save dialog starts (the run's destination).
    void SetReportFolder(const QString& folder) { reportFolder_ = folder; }
    // Hides the dialog and stops the animation.
    void Close();

    // Files started and not yet finished (a stopped run waits for them).
    int FilesUnderWay() const { return started_ - finished_; }

public slots:
    // The path shortened to the label's width; the file counts as under way.
    void ShowCurrentFile(const QString& path);
    // One more file is finished: the gauge and the caption's remaining count (string 4 + " " + the files
    // not yet finished) both follow the one count of finished files, so they always agree.
    void StepGauge();
    // The run is over: the caption shows what is left (0 after a full run), the animation stops and the
    // abort button is disabled, before any failure report.
    void FinishProgress();
    // As the abort button: the worker is asked to stop, the dialog goes.
    void Abort();
    // The failure dialog listing failures, modal; destroyed when it is closed.
    void ReportFailures(const klvj::FailedFiles& failures);

signals:
    // The abort button was pressed: the worker is to stop after the file it converts.
    void AbortRequested();
    // A file has finished (after StepGauge has shown it).
    void FileFinished();

protected:
    void reject() override {} // Escape does not close it: the abort button is the way out
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void BitBtn1Click();

private:
    // The label, the button and (during a run) the caption from the string table.
    void LoadCaptions();
    void ShowRemaining();

    std::unique_ptr<Ui::TcvrtForm> ui_;
    QString reportFolder_;
    int total_ = 0;
    int started_ = 0;
    int finished_ = 0;
};

// The progress caption for a remaining count: string 4 and the count by the format "%s %d".
QString ProgressCaption(int remaining);

} // namespace klvj

#endif
