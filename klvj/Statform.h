// TerrForm: the failure dialog, listing after a run the input files that could not be converted.
#ifndef KLVJ_STATFORM_H
#define KLVJ_STATFORM_H

#include <QDialog>
#include <QStringList>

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

    // One line per path, in the order given, each shortened to the list's width less 20 pixels.
    void FillFailureList(const QStringList& paths);
    // Shows the dialog modally until OK closes it.
    void Run();

private:
    std::unique_ptr<Ui::TerrForm> ui_;
};

} // namespace klvj

#endif
