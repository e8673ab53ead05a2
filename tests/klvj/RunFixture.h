// Shared helpers of the klvj tests that run conversions: a converter that stands in for the library, the
// run's summary, and a watch on the progress dialog.
#ifndef KLVJ_TESTS_RUNFIXTURE_H
#define KLVJ_TESTS_RUNFIXTURE_H

#include "Batch.h"
#include "PhraseLabel.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace klvj::test {

namespace fs = std::filesystem;

// Stands in for batch::ConvertFile: reads the input (a missing one fails before the converter, code -1),
// "converts" an input that starts with "RAW" by writing "QRF" + its bytes, refuses any other (code 2) as
// the real one refuses a file that is no TIFF.
inline batch::ConvertResult FakeConvert(const fs::path& input, const fs::path& output,
                                        const batch::ConvertOptions& = {})
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return {batch::Outcome::CannotReadInput, -1, "cannot open"};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("RAW", 0) != 0)
        return {batch::Outcome::NotSupported, 2, "not supported", batch::RefusalKind::NotTiff, {}};
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << "QRF" << bytes;
    if (!out)
        return {batch::Outcome::CannotWriteOutput, 0, "cannot write"};
    return {batch::Outcome::Converted, 0, {}};
}

// The run's summary without the time it took, which ends every summary.
inline QString StatusText(TmainForm& form)
{
    const QString text = form.findChild<PhraseLabel*>("RunSummary")->Sentence();
    static const QRegularExpression time(QStringLiteral(" \\(所要時間 (\\d+ 分 )?\\d+ 秒\\)$"));
    const QRegularExpressionMatch match = time.match(text);
    return match.hasMatch() ? text.left(match.capturedStart()) : QStringLiteral("(no time) ") + text;
}

// Watches the progress dialog: every caption it gets (with the gauge's value at that moment), every gauge
// value, the path label of each file that starts, and a hook run as a file starts while the worker waits
// for the main thread.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(TcvrtForm* dialog) : dialog_(dialog)
    {
        dialog->installEventFilter(this);
        label_ = dialog->findChild<QLabel*>("FileNameLabel");
        label_->installEventFilter(this); // its tooltip, the whole path, changes as each file starts
        gauge_ = dialog->findChild<QProgressBar*>("CGauge");
        QObject::connect(gauge_, &QProgressBar::valueChanged, this, [this](int v) { gauge << v; });
    }
    QStringList captions;
    QList<int> gaugeAtCaption;
    QList<int> gauge;
    QStringList labels;
    std::function<void(int fileIndex)> onFileStart;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::WindowTitleChange) {
            captions << dialog_->windowTitle();
            gaugeAtCaption << gauge_->value();
        }
        if (watched == label_ && event->type() == QEvent::ToolTipChange && !label_->toolTip().isEmpty()) {
            labels << label_->text();
            if (onFileStart)
                onFileStart(static_cast<int>(labels.size()) - 1);
        }
        return false;
    }

private:
    TcvrtForm* dialog_;
    QLabel* label_;
    QProgressBar* gauge_;
};

} // namespace klvj::test

#endif
