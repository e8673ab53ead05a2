// Wrapping between phrases; see PhraseLabel.h.
#include "PhraseLabel.h"

#include <QEvent>

#include <algorithm>

namespace klvj {

QString WrapPhrases(const QStringList& phrases, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString& phrase : phrases) {
        const QString longer = line + phrase;
        if (line.trimmed().isEmpty() || metrics.horizontalAdvance(longer.trimmed()) <= width) {
            line = longer;
            continue;
        }
        lines << line.trimmed();
        line = phrase;
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines.join(u'\n');
}

PhraseLabel::PhraseLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(false); // the lines are made here
    setTextFormat(Qt::PlainText);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PhraseLabel::SetPhrases(const QStringList& phrases)
{
    phrases_ = phrases;
    setToolTip(Sentence());
    Rewrap();
    updateGeometry();
}

int PhraseLabel::TextWidth(int width) const
{
    const QMargins m = contentsMargins();
    return std::max(1, width - m.left() - m.right() - 2 * margin());
}

void PhraseLabel::Rewrap()
{
    setText(WrapPhrases(phrases_, fontMetrics(), TextWidth(width())));
}

int PhraseLabel::heightForWidth(int width) const
{
    const QString text = WrapPhrases(phrases_, fontMetrics(), TextWidth(width));
    const int lines = std::max<int>(1, static_cast<int>(text.count(u'\n')) + 1);
    const QMargins m = contentsMargins();
    return lines * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize PhraseLabel::minimumSizeHint() const
{
    int widest = 0;
    for (const QString& phrase : phrases_)
        widest = std::max(widest, fontMetrics().horizontalAdvance(phrase.trimmed()));
    const QMargins m = contentsMargins();
    return {widest + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

QSize PhraseLabel::sizeHint() const
{
    // A long sentence wraps rather than widening the window: it asks for no more than its widest phrase,
    // on one line; the window adds the lines the width it gets makes (heightForWidth).
    return {minimumSizeHint().width(), heightForWidth(QWIDGETSIZE_MAX)};
}

void PhraseLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString wrapped = WrapPhrases(phrases_, fontMetrics(), TextWidth(width()));
    if (wrapped != text()) {
        setText(wrapped);
        updateGeometry(); // another number of lines: the window asks again what the label needs
    }
}

void PhraseLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Rewrap();
        updateGeometry();
    }
}

} // namespace klvj
