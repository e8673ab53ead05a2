// The shared look of the windows; see FormStyle.h.
#include "FormStyle.h"

#include "StringTable.h"

#include <QAction>
#include <QPalette>
#include <QWidget>

namespace klvj {

QFont GothicFont(const QString& family)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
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

namespace {

void SetRole(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

void SetBackground(QWidget* widget, const QColor& color)
{
    SetRole(widget, QPalette::Window, color);
    widget->setAutoFillBackground(true);
}

void SetTextBackground(QWidget* widget, const QColor& color)
{
    SetRole(widget, QPalette::Base, color);
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    SetRole(widget, QPalette::WindowText, color);
}

} // namespace klvj
