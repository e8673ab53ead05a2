// The failure dialog; see Statform.h.
#include "Statform.h"

#include "Dialogs.h"
#include "FormStyle.h"
#include "ShortenPath.h"
#include "StringTable.h"
#include "ui_Statform.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QSaveFile>
#include <QStyle>

#include <algorithm>

namespace klvj {
namespace {

constexpr int kItemHeight = 12;
// Room kept free on the right of each line, for the scroll bar when the list is long.
constexpr int kListMargin = 20;
// Between the path and the reason on a line.
const QString kReasonSeparator = QStringLiteral("  ");

bool WriteText(const QString& path, const QString& text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text.toUtf8()) >= 0 &&
           file.commit();
}

} // namespace

TerrForm::TerrForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TerrForm>())
{
    ui_->setupUi(this);
    SetBackground(ui_->Panel1, kWhite);
    SetTextBackground(ui_->ListBox1, kSkyBlue);
    ui_->ListBox1->setFont(GothicFont(QStringLiteral("MS UI Gothic")));
    ui_->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CopyButton, &QPushButton::clicked, this, &TerrForm::CopyClick);
    connect(ui_->SaveButton, &QPushButton::clicked, this, &TerrForm::SaveClick);

    // Ctrl+C and the context menu copy the selected lines of the list.
    copyAction_ = new QAction(ui_->ListBox1);
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    connect(copyAction_, &QAction::triggered, this, &TerrForm::CopyClick);
    ui_->ListBox1->addAction(copyAction_);
    LoadCaptions();
}

void TerrForm::LoadCaptions()
{
    ui_->CopyButton->setText(LoadStr(32));
    ui_->SaveButton->setText(LoadStr(33));
    copyAction_->setText(LoadStr(32));
    setWindowTitle(LoadStr(5));
    ui_->Label1->setText(LoadStr(15));
    FitButtonsToText(this);
    // Laid out and resizable: the list grows with the dialog; the design's size at the program's font.
    resize(size().expandedTo(minimumSizeHint()));
}

void TerrForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        LoadCaptions();
    QDialog::changeEvent(event);
}

TerrForm::~TerrForm() = default;

void TerrForm::FillFailureList(const FailedFiles& failures)
{
    failures_ = failures;
    QListWidget* list = ui_->ListBox1;
    list->clear();
    for (const FailedFile& failure : failures) {
        auto* item = new QListWidgetItem(list);
        item->setToolTip(failure.path + u'\n' + failure.reason);
    }
    layout()->activate(); // the list's width before the dialog is first shown
    FitLines();
}

void TerrForm::FitLines()
{
    QListWidget* list = ui_->ListBox1;
    const QFontMetrics metrics(list->font());
    const int room = list->width() - kListMargin;
    for (int row = 0; row < list->count() && row < failures_.size(); ++row) {
        const FailedFile& failure = failures_[row];
        // The file's name stays whole while any of its folders can give way: a long reason leaves the
        // path at least root + ".../" + name and is cut at its end itself (whole in the tooltip).
        const QString tail = kReasonSeparator + failure.reason;
        const int pathRoom = std::max(room - metrics.horizontalAdvance(tail),
                                      metrics.horizontalAdvance(ShortestPathForm(failure.path)));
        const QString path = ShortenPath(failure.path, metrics, std::min(pathRoom, room));
        const QString reason =
            metrics.elidedText(tail, Qt::ElideRight, std::max(0, room - metrics.horizontalAdvance(path)));
        QListWidgetItem* item = list->item(row);
        item->setText(path + reason);
        item->setSizeHint(QSize(room, std::max(kItemHeight, metrics.height())));
    }
}

void TerrForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitLines();
}

void TerrForm::Run()
{
    ShowModal(*this);
}

QString TerrForm::SelectedReport() const
{
    const QListWidget* list = ui_->ListBox1;
    FailedFiles chosen;
    for (int row = 0; row < list->count() && row < failures_.size(); ++row)
        if (list->item(row)->isSelected())
            chosen << failures_[row];
    return FailureReportText(chosen.isEmpty() ? failures_ : chosen);
}

void TerrForm::CopyClick()
{
    QGuiApplication::clipboard()->setText(SelectedReport());
}

void TerrForm::SaveClick()
{
    const QDir start =
        saveFolder_.isEmpty() || !QFileInfo(saveFolder_).isDir() ? QDir::home() : QDir(saveFolder_);
    QFileDialog dialog(this, LoadStr(37), start.filePath(LoadStr(36)), LoadStr(34));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (!WriteText(path, FailureReportText(failures_)))
        ShowWarning(this, LoadStr(35).arg(QDir::toNativeSeparators(path)), LoadStr(3));
}

} // namespace klvj
