// Shared helpers of the klvj tests: answering modal dialogs in place of a person, and a folder of inputs.
#ifndef KLVJ_TESTS_FIXTURE_H
#define KLVJ_TESTS_FIXTURE_H

#include "Dialogs.h"
#include "Statform.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace klvj::test {

// What a modal dialog showed when the program opened it.
struct SeenDialog {
    QString className; // "klvj::TerrForm", "QMessageBox", "QFileDialog", ...
    QString title;
    QString text;      // a message box's text
    QStringList items; // a list's lines (the failure dialog)
    QString report;    // the failure dialog's full report, "path<TAB>reason" lines
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers every modal dialog for the time it lives: records what was shown, then returns answer(dialog)
// (Accepted when no answer is set) without a nested event loop.
class ModalRecorder {
public:
    ModalRecorder()
    {
        SetModalHandler([this](QDialog& dialog) {
            SeenDialog seen{
                QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle(), {}, {}, {}};
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                seen.text = box->text();
                seen.icon = box->icon();
            }
            if (auto* list = dialog.findChild<QListWidget*>())
                for (int i = 0; i < list->count(); ++i)
                    seen.items << list->item(i)->text();
            if (auto* failures = qobject_cast<TerrForm*>(&dialog))
                seen.report = failures->SelectedReport();
            shown << seen;
            return answer ? answer(dialog) : int(QDialog::Accepted);
        });
    }
    ~ModalRecorder() { SetModalHandler({}); }
    ModalRecorder(const ModalRecorder&) = delete;
    ModalRecorder& operator=(const ModalRecorder&) = delete;

    // The folder browser chooses folder (a null folder: the user cancels).
    void ChooseFolder(const QString& folder)
    {
        answer = [folder](QDialog& dialog) {
            if (folder.isNull())
                return int(QDialog::Rejected);
            static_cast<QFileDialog&>(dialog).selectFile(folder);
            return int(QDialog::Accepted);
        };
    }

    QList<SeenDialog> shown;
    std::function<int(QDialog&)> answer;
};

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace klvj::test

#endif
