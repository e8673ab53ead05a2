// The failure dialog; see Statform.h.
#include "Statform.h"

#include "Dialogs.h"
#include "FormStyle.h"
#include "ShortenPath.h"
#include "StringTable.h"
#include "ui_Statform.h"

#include <QStyle>

#include <algorithm>

namespace klvj {
namespace {

constexpr int kItemHeight = 12;
// Room kept free on the right of each line, for the scroll bar when the list is long.
constexpr int kListMargin = 20;

} // namespace

TerrForm::TerrForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TerrForm>())
{
    ui_->setupUi(this);
    setFont(FormFont());
    setFixedSize(442, 215);
    SetBackground(ui_->Panel1, kWhite);
    SetTextBackground(ui_->ListBox1, kSkyBlue);
    ui_->ListBox1->setFont(GothicFont(QStringLiteral("MS UI Gothic")));
    ui_->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QDialog::accept);

    setWindowTitle(LoadStr(5));
    ui_->Label1->setText(LoadStr(15));
}

TerrForm::~TerrForm() = default;

void TerrForm::FillFailureList(const QStringList& paths)
{
    QListWidget* list = ui_->ListBox1;
    const QFontMetrics metrics(list->font());
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(ShortenPath(path, metrics, list->width() - kListMargin), list);
        item->setSizeHint(QSize(list->width() - kListMargin, std::max(kItemHeight, metrics.height())));
        item->setToolTip(path); // the whole path, for a name that had to be shortened
    }
}

void TerrForm::Run()
{
    ShowModal(*this);
}

} // namespace klvj
