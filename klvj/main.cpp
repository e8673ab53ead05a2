// klvj: the desktop converter. One instance per user; the main window, the progress dialog and the about
// dialog are created at start, in that order, and live until the program ends.
#include "../tools/common/ReuseHeapPages.h"
#include "ApplicationLook.h"
#include "CommandLine.h"
#include "SingleInstance.h"
#include "mainUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    const klvj::CommandLine commandLine = klvj::ParseCommandLine(argc, argv, stdout, stderr);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    // The worker converts file after file: keep their large buffers' pages for the next one.
    klvtools::ReuseHeapPages();
#ifdef SIGXFSZ
    // A QRF file beyond the user's file-size limit must fail that one write (EFBIG, reported in the
    // failure list), not end the program in the middle of a run.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRF Converter"));
    klvj::ApplyApplicationLook(app);

    klvj::SingleInstance instance;
    if (!instance.Acquire())
        return 0; // the running instance has come to the front

    try {
        klvj::TmainForm mainForm(klvj::SettingsFilePath());
        if (commandLine.language)
            mainForm.ChooseLanguage(*commandLine.language);
        if (!commandLine.folders.empty())
            mainForm.SetFolders(klvj::FolderArgument(commandLine.folders[0]),
                                commandLine.folders.size() > 1 ? klvj::FolderArgument(commandLine.folders[1])
                                                               : std::filesystem::path());
        QObject::connect(&instance, &klvj::SingleInstance::ActivationRequested, &mainForm,
                         [&mainForm] { klvj::BringToFront(&mainForm); });
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
