// The string table of klvj: every caption, hint and message of the program, looked up by number.
#ifndef KLVJ_STRINGTABLE_H
#define KLVJ_STRINGTABLE_H

#include <QString>

namespace klvj {

// The text of string id, or an empty text for an id the table does not hold.
QString LoadStr(int id);

// A hint "short|long": the part shown as a tooltip and the part shown in the status bar. A hint without
// a bar is used whole for both.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

} // namespace klvj

#endif
