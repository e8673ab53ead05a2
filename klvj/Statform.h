// TerrForm: the failure dialog, listing after a run the input files that could not be converted and why.
// The list can be selected and copied, and saved as a text file.
#ifndef KLVJ_STATFORM_H
#define KLVJ_STATFORM_H

#include "FailureReason.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TerrForm;
}

namespace klvj {

class TerrForm : public QDialog {
    Q_OBJECT
public:
    explicit TerrForm(QWidget* parent = nullptr);
    ~TerrForm() override;

    // One line per file, in the order given: the path shortened to what the list's width (less 20
    // pixels) leaves beside the reason, then the reason. The whole path is the line's tooltip.
    void FillFailureList(const FailedFiles& failures);
    // Where the save dialog starts; the home folder when empty.
    void SetSaveFolder(const QString& folder) { saveFolder_ = folder; }
    // Shows the dialog modally until OK closes it.
    void Run();

    // The selected lines (all of them when none is selected) as report text.
    QString SelectedReport() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void CopyClick();
    void SaveClick();

private:
    // Each line's path shortened again to the list's present width.
    void FitLines();
    // The caption, the label and the buttons from the string table.
    void LoadCaptions();

    std::unique_ptr<Ui::TerrForm> ui_;
    FailedFiles failures_;
    QString saveFolder_;
    QAction* copyAction_ = nullptr;
};

} // namespace klvj

#endif
