// The about dialog; see Aboutunit.h.
#include "Aboutunit.h"

#include "FormStyle.h"
#include "KlvVersion.h"
#include "StringTable.h"
#include "ui_Aboutunit.h"

#include <QIcon>
#include <QLayout>
#include <QStyle>

namespace klvj {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TAboutForm>())
{
    ui_->setupUi(this);
    // Laid out; the dialog keeps the size its texts need (the design's at the program's font).
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetBackground(ui_->Panel1, kCream);
    QFont bold = ui_->Label1->font();
    bold.setBold(true);
    ui_->Label1->setFont(bold);
    ui_->VerLabel->setText(QStringLiteral(KLV_VERSION));
    // Drawn from the scalable source at the screen's pixel ratio, so it stays sharp on a scaled display.
    ui_->Image1->setPixmap(QIcon(QStringLiteral(":/images/klvj.svg")).pixmap(32, 32));
    ui_->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    setWindowTitle(LoadStr(53));
    FitButtonsToText(this);
}

void TAboutForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(LoadStr(53));
    QDialog::changeEvent(event);
}

TAboutForm::~TAboutForm() = default;

} // namespace klvj
