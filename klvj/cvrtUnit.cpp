// The progress dialog; see cvrtUnit.h.
#include "cvrtUnit.h"

#include "FormStyle.h"
#include "ShortenPath.h"
#include "Statform.h"
#include "StringTable.h"
#include "ui_cvrtUnit.h"

#include <QCloseEvent>
#include <QStyle>

namespace klvj {
namespace {

// The path label is empty between runs; it keeps the height of a line of its font all the same, so that
// the dialog does not grow when a path arrives and descenders (an underscore) are never cut.
void KeepLineHeight(QLabel* label)
{
    label->setMinimumHeight(label->fontMetrics().height() + label->contentsMargins().top() +
                            label->contentsMargins().bottom());
}

} // namespace

QString ProgressCaption(int remaining)
{
    return QString::asprintf("%s %d", LoadStr(4).toUtf8().constData(), remaining);
}

TcvrtForm::TcvrtForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TcvrtForm>())
{
    ui_->setupUi(this);
    // A dialog border without border icons: no Close button, and it stays above the main window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    SetBackground(ui_->Panel1, kWhite);
    SetTextColor(ui_->FileNameLabel, kBlue);
    ui_->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    ui_->CGauge->setValue(0);
    ui_->FileNameLabel->clear();
    KeepLineHeight(ui_->FileNameLabel);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &TcvrtForm::BitBtn1Click);
    LoadCaptions();
}

void TcvrtForm::LoadCaptions()
{
    ui_->Label1->setText(LoadStr(14));
    ui_->BitBtn1->setText(LoadStr(52));
    if (remaining_ >= 0)
        setWindowTitle(ProgressCaption(remaining_));
    FitButtonsToText(this);
    // Laid out: the design's size at the program's font, and as large as the texts need under another.
    resize(size().expandedTo(minimumSizeHint()));
}

void TcvrtForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        LoadCaptions();
    QDialog::changeEvent(event);
}

TcvrtForm::~TcvrtForm() = default;

void TcvrtForm::StartProgress(int fileCount)
{
    KeepLineHeight(ui_->FileNameLabel);
    ui_->CGauge->setMaximum(fileCount);
    ui_->CGauge->setValue(0);
    ui_->BitBtn1->setEnabled(true);
    ui_->Animate1->SetActive(true);
    show();
}

void TcvrtForm::Close()
{
    ui_->Animate1->SetActive(false);
    hide();
}

void TcvrtForm::ShowCurrentFile(const QString& path, int remaining)
{
    QLabel* label = ui_->FileNameLabel;
    KeepLineHeight(label);
    label->setText(ShortenPath(path, label->fontMetrics(), label->width()));
    label->setToolTip(path);
    remaining_ = remaining;
    setWindowTitle(ProgressCaption(remaining));
}

void TcvrtForm::FinishProgress(int remaining)
{
    remaining_ = remaining;
    setWindowTitle(ProgressCaption(remaining));
    ui_->Animate1->SetActive(false);
    ui_->BitBtn1->setEnabled(false);
}

void TcvrtForm::StepGauge()
{
    ui_->CGauge->setValue(ui_->CGauge->value() + 1);
}

void TcvrtForm::BitBtn1Click()
{
    emit AbortRequested();
    ui_->CGauge->setValue(0);
    Close();
}

void TcvrtForm::ReportFailures(const FailedFiles& failures)
{
    TerrForm errForm(this);
    errForm.SetSaveFolder(reportFolder_);
    errForm.FillFailureList(failures);
    errForm.Run();
}

void TcvrtForm::closeEvent(QCloseEvent* event)
{
    // Only the program closes it (abort, end of the run); a close asked by the window system is refused.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace klvj
