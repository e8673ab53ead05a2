// klvj_screenshots: runs klvj's windows through a real conversion of generated sample files, some of which
// fail, and saves what the screen shows (window frames included) for the README. Run by
// scripts/screenshots under Xvfb with a window manager; not part of the program.
#include "Aboutunit.h"
#include "ApplicationLook.h"
#include "Dialogs.h"
#include "FormStyle.h"
#include "Language.h"
#include "Statform.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include "SampleRaw.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <cstdio>

namespace {

namespace fs = std::filesystem;

void Settle(int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// The window as the screen shows it, with the frame the window manager draws around it.
// The frame the window manager draws around the main window; a dialog whose frame Qt has not been told
// of gets the same (openbox draws the same decoration for both).
QMargins frameMargins;

bool Shoot(QWidget* window, const QString& file)
{
    window->raise();
    window->activateWindow();
    Settle(500);
    // The window manager frames a window a moment after it is shown: wait for the frame (at most 3 s), and
    // take the picture again should the screen not give all of it.
    for (int waited = 0; waited < 3000 && window->frameGeometry().size() == window->size(); waited += 100)
        Settle(100);
    QPixmap shot;
    QRect frame;
    for (int attempt = 0; attempt < 20 && (shot.isNull() || shot.size() != frame.size()); ++attempt) {
        if (attempt > 0)
            Settle(100);
        frame = window->frameGeometry();
        if (frame.size() == window->size())
            frame = frame.marginsAdded(frameMargins);
        shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    const bool ok = !shot.isNull() && shot.size() == frame.size() && shot.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

bool Write(const QString& path, const std::vector<uint8_t>& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

// Sample files of both cameras, and three that fail: a damaged one, another camera's, and no raw file.
bool MakeSamples(const QString& folder)
{
    std::string error;
    std::vector<uint8_t> raw;
    bool ok = true;
    for (int i = 1; i <= 5; ++i) {
        SampleRawOptions options;
        options.model = i == 4 ? 2 : 1;
        options.seed = static_cast<uint32_t>(i);
        ok = MakeSampleRaw(options, raw, error) &&
             Write(QStringLiteral("%1/IMG_%2.tif").arg(folder).arg(i * 2 - 1, 4, 10, QChar(u'0')), raw) && ok;
    }
    SampleRawOptions options;
    SampleContent content = MakeSampleContent(options);
    content.rawStream.assign(64, 0x5A); // the sensor data is no JPEG stream: a damaged file
    ok = WriteSampleRaw(options, content, raw, error) && Write(folder + "/IMG_0002.tif", raw) && ok;
    const std::string other =
        std::string("II*\0\x08\0\0\0\x01\0\x10\x01\x02\0\x0b\0\0\0\x1a\0\0\0\0\0\0\0", 26) +
        std::string("OTHER X100\0", 11);
    ok = Write(folder + "/IMG_0004.tif", std::vector<uint8_t>(other.begin(), other.end())) && ok;
    const std::string text = "not a raw file, only named like one";
    ok = Write(folder + "/memo.tif", std::vector<uint8_t>(text.begin(), text.end())) && ok;
    return ok;
}

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::AlternateBase, QColor(0x2D, 0x2D, 0x30));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Highlight, QColor(0x30, 0x70, 0xC0));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3D));
    dark.setColor(QPalette::ToolTipText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return dark;
}

// A conversion of the samples with its windows shot on the way: the progress dialog once the fourth file
// has started, the failure list, the main window with the run's summary, and the about dialog.
bool ShootRun(klvj::TmainForm& form, std::atomic<int>& started, const QDir& out, const QString& prefix)
{
    bool ok = true;
    // The failure dialog is shown where a person would see it, then closed as if OK was pressed.
    klvj::SetModalHandler([&](QDialog& dialog) {
        dialog.move(form.frameGeometry().topLeft() + QPoint(50, 70));
        dialog.show();
        ok = Shoot(&dialog, out.filePath(prefix + QStringLiteral("failures.png"))) && ok;
        dialog.hide();
        return int(QDialog::Accepted);
    });
    started = 0;
    form.findChild<QToolButton*>(QStringLiteral("ConvertToolButton"))->click();
    while (started.load() < 4)
        Settle(50);
    Settle(400); // the fourth file has started: three to go after it, the gauge past the middle
    ok = Shoot(form.ProgressDialog(), out.filePath(prefix + QStringLiteral("progress.png"))) && ok;
    while (form.Converting())
        Settle(50);
    klvj::SetModalHandler({});
    ok = Shoot(&form, out.filePath(prefix + QStringLiteral("main.png"))) && ok;

    form.AboutDialog()->move(form.frameGeometry().topLeft() + QPoint(60, 80));
    form.AboutDialog()->show();
    ok = Shoot(form.AboutDialog(), out.filePath(prefix + QStringLiteral("about.png"))) && ok;
    form.AboutDialog()->hide();
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRF Converter"));
#ifndef Q_OS_WIN
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif
    klvj::ApplyApplicationLook(app);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/klvj-XXXXXX"));
    const QString source = work.filePath(QStringLiteral("写真/RAW"));
    const QString destination = work.filePath(QStringLiteral("写真/QRF"));
    if (!QDir().mkpath(source) || !MakeSamples(source)) {
        std::printf("FAILED to make the sample files\n");
        return 1;
    }
    bool ok = true;

    klvj::TmainForm form(work.filePath(QStringLiteral("klvj.INI")));
    form.findChild<QLineEdit*>(QStringLiteral("SrcDirEdit"))->setText(source);
    form.findChild<QLineEdit*>(QStringLiteral("DestDirEdit"))->setText(destination);
    // Slowed down so that the progress dialog can be seen at work; the conversion itself is real.
    std::atomic<int> started{0};
    form.SetConverter(
        [&started](const fs::path& input, const fs::path& output, const batch::ConvertOptions& options) {
            ++started;
            QThread::msleep(1200);
            return batch::ConvertFile(input, output, options);
        });
    form.move(60, 50);
    // The pointer away from the windows: a hint in the status bar would hide the run's summary.
    QCursor::setPos(0, 0);
    form.show();
    for (int waited = 0; waited < 3000 && form.frameGeometry().size() == form.size(); waited += 100)
        Settle(100);
    frameMargins = QMargins(form.geometry().left() - form.frameGeometry().left(),
                            form.geometry().top() - form.frameGeometry().top(),
                            form.frameGeometry().right() - form.geometry().right(),
                            form.frameGeometry().bottom() - form.geometry().bottom());

    const QSize designed = form.size();

    // The Japanese windows, then the same run in English (docs/klvj-en-*.png).
    ok = ShootRun(form, started, out, QStringLiteral("klvj-")) && ok;
    QApplication::setPalette(DarkPalette());
    Settle(300);
    ok = Shoot(&form, out.filePath(QStringLiteral("klvj-dark.png"))) && ok;

    // A desktop font half as large again: the window grows with its texts, none is cut.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont large = klvj::FormFont();
    large.setPixelSize(18);
    klvj::SetProgramFont(large);
    Settle(300);
    form.resize(form.size().expandedTo(form.sizeHint()));
    Settle(300);
    ok = Shoot(&form, out.filePath(QStringLiteral("klvj-large-font.png"))) && ok;

    QApplication::setFont(klvj::FormFont());
    form.ChooseLanguage(klvj::Language::English);
    Settle(300);
    form.resize(designed); // as large as the English texts need, no larger
    Settle(300);
    ok = ShootRun(form, started, out, QStringLiteral("klvj-en-")) && ok;
    QApplication::setFont(large);
    Settle(300);
    form.resize(form.size().expandedTo(form.sizeHint()));
    Settle(300);
    ok = Shoot(&form, out.filePath(QStringLiteral("klvj-en-large-font.png"))) && ok;
    return ok ? 0 : 1;
}
