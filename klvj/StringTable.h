// The string table of klvj: every caption, hint and message of the program, looked up by number, in
// Japanese and in English.
#ifndef KLVJ_STRINGTABLE_H
#define KLVJ_STRINGTABLE_H

#include "Language.h"

#include <QString>

#include <vector>

namespace klvj {

// The text of string id in the program's language (TextLanguage()), or an empty text for an id the table
// does not hold.
QString LoadStr(int id);
QString LoadStr(int id, Language language);

// The ids that have a text in language, in the table's order.
std::vector<int> StringIds(Language language);

// A hint "short|long": the part shown as a tooltip and the part shown in the status bar. A hint without
// a bar is used whole for both.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

} // namespace klvj

#endif
