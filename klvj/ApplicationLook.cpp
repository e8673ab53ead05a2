// The program-wide font and Qt's texts in the program's language; see ApplicationLook.h.
#include "ApplicationLook.h"

#include "FormStyle.h"
#include "Language.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>

namespace klvj {
namespace {

QFont& ProgramFont()
{
    static QFont font = FormFont();
    return font;
}

// Puts the program's font back when another is set on the application, after the change has run its course
// (setting a font while Qt hands the last change round would nest the two).
class KeepProgramFont : public QObject {
public:
    using QObject::QObject;

protected:
    // An application's filter sees the change as each widget receives it: one putting back is enough.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationFontChange && !pending_ &&
            QApplication::font() != ProgramFont()) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    if (QApplication::font() != ProgramFont())
                        QApplication::setFont(ProgramFont());
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool pending_ = false;
};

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
    app.installEventFilter(new KeepProgramFont(&app));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/klvj.svg")));
    // Qt's own texts in the program's language (Japanese unless English was chosen).
    return ApplyLanguage(TextLanguage());
}

} // namespace klvj
