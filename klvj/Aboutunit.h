// TAboutForm: the about dialog, the program's name and version. Only its caption comes from the string
// table: the name, "Version" and the line below are the same in both languages.
#ifndef KLVJ_ABOUTUNIT_H
#define KLVJ_ABOUTUNIT_H

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutForm;
}

namespace klvj {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutForm> ui_;
};

} // namespace klvj

#endif
