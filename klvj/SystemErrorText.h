// Why the system refused, in the program's own words: the common causes (no permission, not found, a
// read-only or full disk, a quota, an I/O error, a name too long, too many open files, a loop of links) are
// worded in the program's language, so that a Japanese message does not end in an English system text;
// any other cause keeps the system's text.
#ifndef KLVJ_SYSTEMERRORTEXT_H
#define KLVJ_SYSTEMERRORTEXT_H

#include "Language.h"

#include <QString>

#include <system_error>

namespace klvj {

QString SystemErrorText(const std::error_code& error);
QString SystemErrorText(const std::error_code& error, Language language);

} // namespace klvj

#endif
