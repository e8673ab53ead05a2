// Modal dialogs, the warning box and the folder browser; see Dialogs.h.
#include "Dialogs.h"

#include "PathText.h"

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

std::optional<std::filesystem::path> BrowseForFolder(QWidget* parent, const QString& title,
                                                     const std::filesystem::path& start)
{
    QFileDialog dialog(parent, title, QtReachableFolder(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (ShowModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The URL keeps the bytes of the name where the dialog knows them (a desktop's own dialog).
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty() || !chosen.front().isLocalFile())
        return std::nullopt;
    return CleanFolder(LocalPathOfUrl(chosen.front()));
}

} // namespace klvj
