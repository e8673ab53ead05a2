// File names as bytes that a terminal or a JSON reader can take: the escaping lives in batch/ (EscapedName.h),
// where the desktop program shares it; these are its names in qrfconvert.
#ifndef QRFCONVERT_NAMETEXT_H
#define QRFCONVERT_NAMETEXT_H

#include "EscapedName.h"

namespace qrfconvert {

using batch::Base64;
using batch::EscapeStyle;
using batch::ForTerminal;
using batch::IsUtf8;
using batch::kHostEscapeStyle;
using batch::LinesForTerminal;
using batch::Utf8Length;

} // namespace qrfconvert

#endif
