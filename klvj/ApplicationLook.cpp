// The program-wide font and Qt's Japanese texts; see ApplicationLook.h.
#include "ApplicationLook.h"

#include "FormStyle.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace klvj {

bool ApplyApplicationLook(QApplication& app)
{
    QApplication::setFont(FormFont());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/klvj.svg")));
    // The interface is Japanese whatever the session's language, so Qt's part of it is too.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&app);
    // "qt" is the catalogue that pulls in qtbase and the other modules' texts.
    if (!translator->load(japanese, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

} // namespace klvj
