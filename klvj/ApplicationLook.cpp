// The program-wide font and Qt's Japanese texts; see ApplicationLook.h.
#include "ApplicationLook.h"

#include "FormStyle.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace klvj {
namespace {

QFont& ProgramFont()
{
    static QFont font = FormFont();
    return font;
}

} // namespace

void SetProgramFont(const QFont& font)
{
    ProgramFont() = font;
    QApplication::setFont(font);
}

bool ApplyApplicationLook(QApplication& app)
{
    SetProgramFont(FormFont());
    // A desktop theme (qt6ct, a desktop's own platform theme) sets its font on the application once the
    // event loop runs, and again when the user changes it: the program's font is put back each time, so
    // that every window keeps it, not only those that set a font of their own (the failure list).
    QObject::connect(
        &app, &QGuiApplication::fontChanged, &app,
        [](const QFont& font) {
            if (font != ProgramFont())
                QApplication::setFont(ProgramFont());
        },
        Qt::QueuedConnection);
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
