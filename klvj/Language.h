// The language klvj speaks: Japanese, as it always has, or English for those who do not read Japanese.
// The string table answers in the language set here; ApplyLanguage also switches Qt's own texts (the
// folder dialog, the standard buttons) and RetranslateWindows has every open window take the new texts.
#ifndef KLVJ_LANGUAGE_H
#define KLVJ_LANGUAGE_H

#include <QString>

#include <optional>
#include <string_view>

namespace klvj {

enum class Language { Japanese, English };

// The code kept in the settings and given to --lang: "ja" or "en".
QString LanguageCode(Language language);
// The language of a code ("ja", "en", any case); nothing for another text.
std::optional<Language> LanguageFromCode(std::string_view code);

// The language LoadStr answers in. Read from any thread (the worker words its reasons), set on the main
// thread.
Language TextLanguage();

// Sets the string table's language, the default locale and Qt's own translations (Japanese from Qt's
// translations folder, none for English). Returns false when Qt's Japanese translations are not
// installed: Qt's texts then stay in English, which is no reason to refuse to run.
bool ApplyLanguage(Language language);

// Sends every top-level window a language change, which each passes on to its children and its
// dialogs; the windows take their texts from the string table again at once.
void RetranslateWindows();

} // namespace klvj

#endif
