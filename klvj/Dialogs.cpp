// Modal dialogs, the warning box and the folder browser; see Dialogs.h.
#include "Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace klvj {
namespace {

ModalHandler& Handler()
{
    static ModalHandler handler;
    return handler;
}

} // namespace

int ShowModal(QDialog& dialog)
{
    if (const ModalHandler& handler = Handler())
        return handler(dialog);
    return dialog.exec();
}

void SetModalHandler(ModalHandler handler)
{
    Handler() = std::move(handler);
}

void ShowWarning(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    ShowModal(box);
}

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (ShowModal(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(chosen.front()));
}

} // namespace klvj
