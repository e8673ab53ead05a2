// The program-wide font and Qt's texts in the program's language; see ApplicationLook.h.
#include "ApplicationLook.h"

#include "FormStyle.h"
#include "Language.h"

#include <QApplication>
#include <QIcon>

namespace klvj {

bool ApplyApplicationLook(QApplication& /*app*/)
{
    QApplication::setFont(FormFont());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/klvj.svg")));
    // Qt's own texts in the program's language (Japanese unless English was chosen).
    return ApplyLanguage(TextLanguage());
}

} // namespace klvj
