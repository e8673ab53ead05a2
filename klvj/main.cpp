// klvj: the desktop converter. One instance per user; the main window, the progress dialog and the about
// dialog are created at start, in that order, and live until the program ends.
#include "../tools/common/ReuseHeapPages.h"
#include "ApplicationLook.h"
#include "KlvVersion.h"
#include "SingleInstance.h"
#include "mainUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr const char* kUsage =
    "Usage: klvj [--help | --version]\n"
    "\n"
    "The desktop converter for raw files of the ZYL T7100C and ZYL T7700C (Japanese user interface).\n"
    "Name the folder that holds the cameras' .tif raw files and the folder for the QRF files, then\n"
    "convert: every .tif file of the source folder becomes a .QRF file of the same base name in the\n"
    "destination folder. Files that could not be converted are listed at the end. The two folders are\n"
    "kept in ~/.config/KLV.INI, or in klvj.INI beside the program where that file exists (a portable\n"
    "copy). One instance runs per user: starting it again brings the running window to the front.\n"
    "F1 shows the help page.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n";

// --help and --version are answered before Qt starts, so that they work without a display.
bool AnswerInformationOption(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("klvj " KLV_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (AnswerInformationOption(argc, argv))
        return 0;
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
        QObject::connect(&instance, &klvj::SingleInstance::ActivationRequested, &mainForm,
                         [&mainForm] { klvj::BringToFront(&mainForm); });
        mainForm.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
