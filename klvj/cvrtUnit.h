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

public slots:
    // The path shortened to the label's width, and the caption string 4 + " " + remaining.
    void ShowCurrentFile(const QString& path, int remaining);
    void StepGauge();
    // The run is over: the caption shows what is left (0 after a full run), the animation stops and the
    // abort button is disabled, before any failure report.
    void FinishProgress(int remaining);
    // The failure dialog listing failures, modal; destroyed when it is closed.
    void ReportFailures(const klvj::FailedFiles& failures);

signals:
    // The abort button was pressed: the worker is to stop after the file it converts.
    void AbortRequested();

protected:
    void reject() override {} // Escape does not close it: the abort button is the way out
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void BitBtn1Click();

private:
    // The label, the button and (during a run) the caption from the string table.
    void LoadCaptions();

    std::unique_ptr<Ui::TcvrtForm> ui_;
    QString reportFolder_;
    int remaining_ = -1; // the count the caption shows; -1 before the first run
};

// The progress caption for a remaining count: string 4 and the count by the format "%s %d".
QString ProgressCaption(int remaining);

} // namespace klvj

#endif
