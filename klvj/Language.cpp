// The program's language; see Language.h.
#include "Language.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <atomic>

namespace klvj {
namespace {

std::atomic<Language> currentLanguage{Language::Japanese};

// Qt's Japanese catalogue while Japanese is in use; owned by the application.
QPointer<QTranslator> qtTranslator;

bool InstallQtTranslations(const QLocale& locale)
{
    if (qtTranslator)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt" is the catalogue that pulls in qtbase and the other modules' texts.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    qtTranslator = translator;
    return true;
}

void RemoveQtTranslations()
{
    if (!qtTranslator)
        return;
    QCoreApplication::removeTranslator(qtTranslator);
    delete qtTranslator;
}

} // namespace

QString LanguageCode(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ja");
}

std::optional<Language> LanguageFromCode(std::string_view code)
{
    const QString text = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).trimmed();
    for (const Language language : {Language::Japanese, Language::English})
        if (text.compare(LanguageCode(language), Qt::CaseInsensitive) == 0)
            return language;
    return std::nullopt;
}

Language TextLanguage()
{
    return currentLanguage.load(std::memory_order_relaxed);
}

bool ApplyLanguage(Language language)
{
    currentLanguage.store(language, std::memory_order_relaxed);
    if (language == Language::English) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        RemoveQtTranslations();
        return true;
    }
    // The interface is Japanese whatever the session's language, so Qt's part of it is too.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    return QCoreApplication::instance() && InstallQtTranslations(japanese);
}

void RetranslateWindows()
{
    // Only windows without a parent: a widget passes the event on to its children, the dialogs it owns
    // among them, so each window hears it once.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->parentWidget() || window->windowType() == Qt::Desktop)
            continue;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

} // namespace klvj
