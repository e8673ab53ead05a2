// One look for the whole program, set on the application rather than per window, so that the menus'
// popups, the message boxes and the folder dialog share it: the Japanese Gothic font, and Qt's own texts
// (the folder dialog, the edit fields' context menu, the standard buttons) in the program's language, and the
// program's icon on every window.
#ifndef KLVJ_APPLICATIONLOOK_H
#define KLVJ_APPLICATIONLOOK_H

class QApplication;

namespace klvj {

// Sets the font and, for the Japanese interface, installs Qt's Japanese translations (Debian's
// qt6-translations-l10n, from Qt's translations folder; see ApplyLanguage). Returns false when those are
// not installed: Qt's texts then stay in English, which is no reason to refuse to run.
bool ApplyApplicationLook(QApplication& app);

} // namespace klvj

#endif
