// A label for a Japanese sentence of several phrases (the run's summary in the status bar): its lines
// break between phrases only. Japanese has no spaces, and Qt's word wrap breaks between any two kanji,
// which cuts words in two (所要時 / 間).
#ifndef KLVJ_PHRASELABEL_H
#define KLVJ_PHRASELABEL_H

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace klvj {

// The phrases as lines of at most width pixels: as many whole phrases on a line as fit, the spaces at a
// line's ends dropped. A phrase wider than width has a line of its own.
QString WrapPhrases(const QStringList& phrases, const QFontMetrics& metrics, int width);

class PhraseLabel : public QLabel {
    Q_OBJECT
public:
    explicit PhraseLabel(QWidget* parent = nullptr);

    // Shows the phrases, wrapped at the label's width; the whole sentence is the tooltip.
    void SetPhrases(const QStringList& phrases);
    // The sentence on one line, as it was given.
    QString Sentence() const { return phrases_.join(QString()); }
    void Clear() { SetPhrases({}); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Narrow enough for the widest phrase, so that the window can be made narrow.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Rewrap();
    int TextWidth(int width) const;

    QStringList phrases_;
};

} // namespace klvj

#endif
