// The shared look of the windows; see FormStyle.h.
#include "FormStyle.h"

#include "StringTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QPalette>
#include <QWidget>

namespace klvj {

QFont GothicFont(const QString& family)
{
    QFont font;
#ifdef Q_OS_WIN
    // Where family is missing ("ＭＳ Ｐゴシック" comes with Windows' Japanese supplemental fonts, which
    // a Windows without the Japanese language may lack), the Japanese interface fonts that Windows has:
    // Yu Gothic UI from Windows 8.1 on, Meiryo before it. The IPA fonts stay last for Wine, which takes
    // the host's fonts.
    font.setFamilies({family, QStringLiteral("MS PGothic"), QStringLiteral("Yu Gothic UI"),
                      QStringLiteral("Meiryo UI"), QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic")});
#else
    font.setFamilies({family, QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
#endif
    font.setPixelSize(12);
    return font;
}

QFont FormFont()
{
    return GothicFont(QStringLiteral("ＭＳ Ｐゴシック"));
}

void SetHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(GetShortHint(hint));
    widget->setStatusTip(GetLongHint(hint));
}

void SetHint(QAction* action, const QString& hint)
{
    action->setToolTip(GetShortHint(hint));
    action->setStatusTip(GetLongHint(hint));
}

// QPalette::setColor without a group sets the colour for every group (active, inactive, disabled); the
// disabled text is then set apart.
void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::WindowText, kInk);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledInk);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Text, kInk);
    palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledInk);
    palette.setColor(QPalette::PlaceholderText, kDisabledInk);
    widget->setPalette(palette);
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void FitButtonsToText(QWidget* window)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        button->setMinimumSize(button->minimumSize().expandedTo(button->sizeHint()));
}

} // namespace klvj
