// klvj: the desktop converter. One instance per user; the main window, the progress dialog and the about
// dialog are created at start, in that order, and live until the program ends.
#include "ApplicationLook.h"
#include "SingleInstance.h"
#include "mainUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRF Converter"));
    klvj::ApplyApplicationLook(app);

    klvj::SingleInstance instance;
    if (!instance.Acquire())
        return 0; // the running instance has come to the front

    try {
        klvj::TmainForm mainForm(klvj::SettingsFilePath());
        QObject::connect(&instance, &klvj::SingleInstance::ActivationRequested, &mainForm,
                         [&mainForm] { klvj::BringToFront(&mainForm); });
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
