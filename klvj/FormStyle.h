// The look shared by the windows of klvj: the font, the colours and how a hint is shown.
#ifndef KLVJ_FORMSTYLE_H
#define KLVJ_FORMSTYLE_H

#include <QColor>
#include <QFont>
#include <QString>

class QAction;
class QWidget;

namespace klvj {

inline const QColor kCream(0xFF, 0xFB, 0xF0);
inline const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
inline const QColor kWhite(0xFF, 0xFF, 0xFF);
inline const QColor kBlue(0x00, 0x00, 0xFF);
// The text on the fixed light backgrounds above, whatever the desktop's palette: black, and a grey that
// still reads on them for a disabled field.
inline const QColor kInk(0x00, 0x00, 0x00);
inline const QColor kDisabledInk(0x50, 0x50, 0x50);

// family at 12 pixels, falling back to IPAPGothic (metric-compatible, from fonts-ipafont-gothic) where
// family is not installed; on Windows first to the Japanese interface font Windows has.
QFont GothicFont(const QString& family);

// The font of the program (set on the application): "ＭＳ Ｐゴシック" of 12 pixels.
QFont FormFont();

// A hint "short|long": the short part becomes the tooltip, the long part the status tip, which the main
// window's status bar shows while the pointer is over the control or the menu item.
void SetHint(QWidget* widget, const QString& hint);
void SetHint(QAction* action, const QString& hint);

// Fills the widget's background (QPalette::Window) or, for an edit or a list, its text area (Base). The
// matching text colours are fixed with it, so that a dark desktop palette (white text) cannot leave
// white text on these light colours; the labels inside a panel inherit them.
void SetBackground(QWidget* widget, const QColor& color);
void SetTextBackground(QWidget* widget, const QColor& color);
// The text colour of a label that sits on a fixed background.
void SetTextColor(QWidget* widget, const QColor& color);

// The buttons of window keep their designed size (89x25) as a least size, grown to what their text needs
// at the font in use: a layout squeezes a button down to its least size, and a larger desktop font would
// otherwise cut the text's descenders.
void FitButtonsToText(QWidget* window);

} // namespace klvj

#endif
