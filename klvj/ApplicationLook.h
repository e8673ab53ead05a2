// One look for the whole program, set on the application rather than per window, so that the menus'
// popups, the message boxes and the folder dialog share it: the Japanese Gothic font, and Qt's own texts
// (the folder dialog, the edit fields' context menu, the standard buttons) in the program's language, and the
// program's icon on every window.
#ifndef KLVJ_APPLICATIONLOOK_H
#define KLVJ_APPLICATIONLOOK_H

class QApplication;
class QFont;

namespace klvj {

// Sets the font and, for the Japanese interface, installs Qt's Japanese translations (Debian's
// qt6-translations-l10n, from Qt's translations folder; see ApplyLanguage). Returns false when those are
// not installed: Qt's texts then stay in English, which is no reason to refuse to run.
// The font is kept: a desktop theme that sets its own on the application later is overridden at once.
bool ApplyApplicationLook(QApplication& app);

// Another font for the whole program, kept as the program's own is (FormFont() unless set; the screenshots
// of a larger desktop font use it).
void SetProgramFont(const QFont& font);

} // namespace klvj

#endif
