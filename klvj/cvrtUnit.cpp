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
    if (total_ > 0) // the caption of the run under way, or of the last one
        ShowRemaining();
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
    total_ = fileCount;
    started_ = finished_ = 0;
    ui_->FileNameLabel->clear(); // no path of the last run until a file starts
    ui_->FileNameLabel->setToolTip(QString());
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

void TcvrtForm::ShowRemaining()
{
    setWindowTitle(ProgressCaption(total_ - finished_));
}

void TcvrtForm::ShowCurrentFile(const QString& path)
{
    ++started_;
    QLabel* label = ui_->FileNameLabel;
    KeepLineHeight(label);
    label->setText(ShortenPath(path, label->fontMetrics(), label->width()));
    label->setToolTip(path);
    ShowRemaining();
}

void TcvrtForm::FinishProgress()
{
    ShowRemaining();
    ui_->Animate1->SetActive(false);
    ui_->BitBtn1->setEnabled(false);
}

void TcvrtForm::StepGauge()
{
    ++finished_;
    // After an abort the dialog is hidden with its gauge at 0; the count goes on for the main window.
    if (isVisible())
        ui_->CGauge->setValue(finished_);
    ShowRemaining();
    emit FileFinished();
}

void TcvrtForm::Abort()
{
    emit AbortRequested();
    ui_->CGauge->setValue(0);
    Close();
}

void TcvrtForm::BitBtn1Click()
{
    Abort();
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
