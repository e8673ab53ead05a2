// The modal moments of klvj in one place: every modal dialog, the warning box and the folder browser go
// through ShowModal, so that tests can answer them in place of a person instead of blocking.
#ifndef KLVJ_DIALOGS_H
#define KLVJ_DIALOGS_H

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace klvj {

// Shows dialog modally and returns its result (QDialog::Accepted, a QMessageBox button, ...).
int ShowModal(QDialog& dialog);

// Replaces the modal display for tests: handler gets the dialog, fully set up, and returns its result
// without a nested event loop. An empty handler restores the real display.
using ModalHandler = std::function<int(QDialog&)>;
void SetModalHandler(ModalHandler handler);

// A warning message box owned by parent, with text, caption and the warning icon.
void ShowWarning(QWidget* parent, const QString& text, const QString& caption);

// The folder browser (file-system folders only) owned by parent, titled title, opening at start or, where
// Qt's dialog cannot open start (a name that is not UTF-8), at the nearest folder above it that it can.
// Returns the chosen folder, or nothing when the user cancelled.
std::optional<std::filesystem::path> BrowseForFolder(QWidget* parent, const QString& title,
                                                     const std::filesystem::path& start);

} // namespace klvj

#endif
