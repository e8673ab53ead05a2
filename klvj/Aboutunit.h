// TAboutForm: the about dialog, the program's name and version.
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

private:
    std::unique_ptr<Ui::TAboutForm> ui_;
};

} // namespace klvj

#endif
