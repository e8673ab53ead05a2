// klvj_screenshots: shows the windows of klvj in a typical state and saves what the screen shows, for
// the README. Run by scripts/screenshots under Xvfb; not part of the program.
#include "Aboutunit.h"
#include "SingleInstance.h"
#include "Statform.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QWidget>

#include <cstdio>

namespace {

void Settle(int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

bool Shoot(QWidget* window, const QString& file)
{
    window->raise();
    Settle(400);
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    const bool ok = !shot.isNull() && shot.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRF Converter"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QTemporaryDir settingsDir;
    bool ok = true;

    klvj::TmainForm form(settingsDir.filePath(QStringLiteral("klvj.INI")));
    form.findChild<QLineEdit*>(QStringLiteral("SrcDirEdit"))->setText(QStringLiteral("/home/taro/写真/RAW"));
    form.findChild<QLineEdit*>(QStringLiteral("DestDirEdit"))->setText(QStringLiteral("/home/taro/写真/QRF"));
    form.move(40, 40);
    form.show();
    Settle(300);
    QEvent enter(QEvent::Enter); // the pointer over the source folder button: its hint in the status bar
    QCoreApplication::sendEvent(form.findChild<QToolButton*>(QStringLiteral("SpeedButton1")), &enter);
    ok = Shoot(&form, out.filePath(QStringLiteral("klvj-main.png"))) && ok;

    klvj::TcvrtForm* progress = form.ProgressDialog();
    progress->StartProgress(5);
    progress->StepGauge();
    progress->StepGauge();
    progress->ShowCurrentFile(
        QStringLiteral("/home/taro/写真/RAW/2005-01-23 北海道/撮影データ/オリジナル/IMG_0003.tif"), 3);
    progress->move(72, 80);
    Settle(500); // a few frames of the animation
    ok = Shoot(progress, out.filePath(QStringLiteral("klvj-progress.png"))) && ok;
    progress->Close();

    klvj::TerrForm errors(&form);
    errors.FillFailureList(
        {QStringLiteral("/home/taro/写真/RAW/IMG_0002.tif"),
         QStringLiteral("/home/taro/写真/RAW/2005-01-23 北海道/撮影データ/オリジナル/IMG_0007.tif")});
    errors.move(72, 80);
    errors.show();
    ok = Shoot(&errors, out.filePath(QStringLiteral("klvj-failures.png"))) && ok;
    errors.hide();

    form.AboutDialog()->move(90, 100);
    form.AboutDialog()->show();
    ok = Shoot(form.AboutDialog(), out.filePath(QStringLiteral("klvj-about.png"))) && ok;
    return ok ? 0 : 1;
}
