// The main window at rest: settings read at start and written when 1.1 says, the Convert enable rule,
// folder buttons, dropped files and folders, the warning for a folder without .tif files, hints in the
// status bar, the fixed size, Help, About and F5.
#include "Aboutunit.h"
#include "KlvVersion.h"
#include "KlvjFixture.h"
#include "StringTable.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace klvj;
using klvj::test::ModalRecorder;

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void FirstStartWithoutSettingsLeavesBothEmptyAndConvertDisabled();
    void SettingsWithOnlySourceShowItAsDestinationToo();
    void ConvertEnabledExactlyWhenBothFoldersNamed_data();
    void ConvertEnabledExactlyWhenBothFoldersNamed();
    void SourceButtonSetsBothFoldersButWritesOnlySource();
    void CancelledSourceButtonStillWritesTheCurrentSource();
    void DestinationButtonSetsAndWritesOnlyDestination();
    void DroppedItemNamesItsFolderAndWritesNothing_data();
    void DroppedItemNamesItsFolderAndWritesNothing();
    void DroppedTextIsLeftToTheEdit();
    void FolderWithoutTifWarnsAndClearsSource_data();
    void FolderWithoutTifWarnsAndClearsSource();
    void HintLongPartShowsInStatusBar();
    void WindowHasFixedClientAreaAndNoMaximize();
    void F1OpensHelpPageOrSaysWhyNot();
    void AboutShowsCaptionAndVersion();
    void FoldersWrittenWhenWindowDestroyed();

private:
    std::unique_ptr<TmainForm> MakeForm() { return std::make_unique<TmainForm>(settingsPath_); }
    QLineEdit* Edit(TmainForm& form, const char* name) { return form.findChild<QLineEdit*>(name); }
    bool ConvertEnabled(TmainForm& form)
    {
        const bool menu = form.findChild<QAction*>("MenuConvert")->isEnabled();
        const bool button = form.findChild<QToolButton*>("ConvertToolButton")->isEnabled();
        return menu && button; // the two always together; checked separately below where it matters
    }
    QByteArray SettingsText() { return test::ReadFile(settingsPath_); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString settingsPath_;
};

void TestMainForm::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    settingsPath_ = dir_->filePath("klvj.INI");
}

void TestMainForm::cleanup()
{
    dir_.reset();
}

void TestMainForm::FirstStartWithoutSettingsLeavesBothEmptyAndConvertDisabled()
{
    auto form = MakeForm();
    QVERIFY(Edit(*form, "SrcDirEdit")->text().isEmpty());
    QVERIFY(Edit(*form, "DestDirEdit")->text().isEmpty());
    QVERIFY(!form->findChild<QAction*>("MenuConvert")->isEnabled());
    QVERIFY(!form->findChild<QToolButton*>("ConvertToolButton")->isEnabled());
}

void TestMainForm::SettingsWithOnlySourceShowItAsDestinationToo()
{
    QVERIFY(test::WriteFile(settingsPath_, "[Source]\nDirectory=/data/raw\n"));
    auto form = MakeForm();
    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), QStringLiteral("/data/raw"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QStringLiteral("/data/raw"));
    QVERIFY(ConvertEnabled(*form));
}

void TestMainForm::ConvertEnabledExactlyWhenBothFoldersNamed_data()
{
    // Each row is a sequence of edits after start with no settings: "s:" types the source, "d:" the
    // destination (an empty rest clears it); the last column is the state after the last step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("source typed, destination empty") << QStringList{"s:/a"} << false;
    QTest::newRow("destination typed, source empty") << QStringList{"d:/b"} << false;
    QTest::newRow("both typed") << QStringList{"s:/a", "d:/b"} << true;
    QTest::newRow("source cleared after both") << QStringList{"s:/a", "d:/b", "s:"} << false;
    QTest::newRow("destination cleared after both") << QStringList{"s:/a", "d:/b", "d:"} << false;
    QTest::newRow("cleared and typed again") << QStringList{"s:/a", "d:/b", "d:", "d:/c"} << true;
}

void TestMainForm::ConvertEnabledExactlyWhenBothFoldersNamed()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    auto form = MakeForm();
    for (const QString& step : steps) {
        QLineEdit* edit = Edit(*form, step.startsWith("s:") ? "SrcDirEdit" : "DestDirEdit");
        edit->clear();
        QTest::keyClicks(edit, step.mid(2)); // typed, as a person would
    }
    QCOMPARE(form->findChild<QAction*>("MenuConvert")->isEnabled(), enabled);
    QCOMPARE(form->findChild<QToolButton*>("ConvertToolButton")->isEnabled(), enabled);
}

void TestMainForm::SourceButtonSetsBothFoldersButWritesOnlySource()
{
    QVERIFY(QDir(dir_->path()).mkdir("chosen"));
    const QString chosen = QDir::toNativeSeparators(dir_->filePath("chosen"));
    auto form = MakeForm();
    ModalRecorder modal;
    modal.ChooseFolder(chosen);
    form->findChild<QToolButton*>("SpeedButton1")->click();

    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].title, LoadStr(1));
    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), chosen);
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), chosen);
    QCOMPARE(SettingsText(), "[Source]\nDirectory=" + chosen.toUtf8() + "\n");
}

void TestMainForm::CancelledSourceButtonStillWritesTheCurrentSource()
{
    auto form = MakeForm();
    Edit(*form, "SrcDirEdit")->setText("/typed/source");
    Edit(*form, "DestDirEdit")->setText("/typed/dest");
    ModalRecorder modal;
    modal.ChooseFolder(QString());
    form->findChild<QToolButton*>("SpeedButton1")->click();

    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), QStringLiteral("/typed/source"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QStringLiteral("/typed/dest"));
    QCOMPARE(SettingsText(), QByteArray("[Source]\nDirectory=/typed/source\n"));
}

void TestMainForm::DestinationButtonSetsAndWritesOnlyDestination()
{
    QVERIFY(QDir(dir_->path()).mkdir("out"));
    const QString chosen = QDir::toNativeSeparators(dir_->filePath("out"));
    auto form = MakeForm();
    Edit(*form, "SrcDirEdit")->setText("/typed/source");
    ModalRecorder modal;
    modal.ChooseFolder(chosen);
    form->findChild<QToolButton*>("SpeedButton2")->click();

    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), QStringLiteral("/typed/source"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), chosen);
    QCOMPARE(SettingsText(), "[Destination]\nDirectory=" + chosen.toUtf8() + "\n");
}

void TestMainForm::DroppedItemNamesItsFolderAndWritesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("item"); // relative to the temporary folder
    QTest::addColumn<bool>("sourceChanges");
    QTest::addColumn<bool>("destinationChanges");
    QTest::newRow("folder onto source") << "SrcDirEdit"
                                        << "raw" << true << true;
    QTest::newRow("file onto source") << "SrcDirEdit"
                                      << "raw/IMG_0001.tif" << true << true;
    QTest::newRow("folder onto destination") << "DestDirEdit"
                                             << "raw" << false << true;
    QTest::newRow("file onto destination") << "DestDirEdit"
                                           << "raw/IMG_0001.tif" << false << true;
}

void TestMainForm::DroppedItemNamesItsFolderAndWritesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, item);
    QFETCH(bool, sourceChanges);
    QFETCH(bool, destinationChanges);
    QVERIFY(QDir(dir_->path()).mkdir("raw"));
    QVERIFY(test::WriteFile(dir_->filePath("raw/IMG_0001.tif"), "x"));
    QVERIFY(QDir(dir_->path()).mkdir("other"));
    const QString folder = QDir::toNativeSeparators(dir_->filePath("raw"));

    auto form = MakeForm();
    Edit(*form, "SrcDirEdit")->setText("/before/source");
    Edit(*form, "DestDirEdit")->setText("/before/dest");
    QMimeData data;
    // Only the first item counts: a second one names another folder.
    data.setUrls({QUrl::fromLocalFile(dir_->filePath(item)), QUrl::fromLocalFile(dir_->filePath("other"))});
    QLineEdit* edit = Edit(*form, qPrintable(target));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);

    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), sourceChanges ? folder : QStringLiteral("/before/source"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(),
             destinationChanges ? folder : QStringLiteral("/before/dest"));
    QVERIFY(!QFile::exists(settingsPath_));
}

void TestMainForm::DroppedTextIsLeftToTheEdit()
{
    auto form = MakeForm();
    QLineEdit* edit = Edit(*form, "SrcDirEdit");
    QMimeData data;
    data.setText("/dropped/as/text");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QString()); // not treated as a folder drop
}

void TestMainForm::FolderWithoutTifWarnsAndClearsSource_data()
{
    QTest::addColumn<QString>("source"); // relative to the temporary folder
    QTest::newRow("folder with other files only") << "notif";
    QTest::newRow("folder that does not exist") << "missing";
    QTest::newRow(".tif that is a folder") << "dirtif";
}

void TestMainForm::FolderWithoutTifWarnsAndClearsSource()
{
    QFETCH(QString, source);
    QDir base(dir_->path());
    QVERIFY(base.mkdir("notif") && base.mkdir("dirtif") && base.mkpath("dirtif/sub.tif"));
    QVERIFY(test::WriteFile(dir_->filePath("notif/readme.txt"), "x"));
    QVERIFY(test::WriteFile(dir_->filePath("notif/IMG_0001.tiff"), "x"));

    auto form = MakeForm();
    Edit(*form, "SrcDirEdit")->setText(dir_->filePath(source));
    Edit(*form, "DestDirEdit")->setText(dir_->path());
    ModalRecorder modal;
    form->findChild<QToolButton*>("ConvertToolButton")->click();

    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].className, QStringLiteral("QMessageBox"));
    QCOMPARE(modal.shown[0].text, QStringLiteral("このフォルダには画像が存在しません"));
    QCOMPARE(modal.shown[0].title, QStringLiteral("警告"));
    QCOMPARE(modal.shown[0].icon, QMessageBox::Warning);
    QVERIFY(Edit(*form, "SrcDirEdit")->text().isEmpty());
    QVERIFY(!ConvertEnabled(*form));
    QVERIFY(!form->ProgressDialog()->isVisible());
    QVERIFY(!form->Converting());
}

void TestMainForm::HintLongPartShowsInStatusBar()
{
    auto form = MakeForm();
    form->show();
    QStatusBar* status = form->findChild<QStatusBar*>("StatusBar1");
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form->findChild<QToolButton*>("SpeedButton1"), &enter);
    QCOMPARE(status->currentMessage(), QStringLiteral("フォルダの選択画面を表示します"));
    QCoreApplication::sendEvent(form->findChild<QToolButton*>("ConvertToolButton"), &enter);
    QCOMPARE(status->currentMessage(), QStringLiteral("選択されているフォルダ内のRAW画像を変換します"));
    QCOMPARE(form->findChild<QToolButton*>("ConvertToolButton")->toolTip(), QStringLiteral("変換"));
    QCoreApplication::sendEvent(form->findChild<QWidget*>("Panel2"), &enter);
    QCOMPARE(status->currentMessage(), LoadStr(17));
    // A menu item under the pointer: the menu asks the item to show its status text from the menu bar.
    form->findChild<QAction*>("MenuExit")->showStatusText(form->findChild<QMenuBar*>("MainMenu"));
    QCOMPARE(status->currentMessage(), QStringLiteral("ソフトウェアを終了します"));
}

void TestMainForm::WindowHasFixedClientAreaAndNoMaximize()
{
    auto form = MakeForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const int menuHeight = form->findChild<QMenuBar*>("MainMenu")->height();
    QCOMPARE(form->width(), 505);
    QCOMPARE(form->height() - menuHeight, 290);
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form->windowTitle(), QStringLiteral("ZYL T7100/7700\u3000QRF Converter"));
    // Centred before the window system adds its frame: off by no more than the frame's size.
    const QPoint offCentre = form->geometry().center() - form->screen()->availableGeometry().center();
    const QSize frame = form->frameGeometry().size() - form->geometry().size();
    QVERIFY2(qAbs(offCentre.x()) <= frame.width() && qAbs(offCentre.y()) <= frame.height() + 1,
             "the window opens centred on the screen");
}

void TestMainForm::F1OpensHelpPageOrSaysWhyNot()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString page = QDir(programDir).filePath("help/index.html");
    QDir(QFileInfo(page).absolutePath()).removeRecursively(); // left over from a run that stopped midway
    auto form = MakeForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QList<QUrl> opened;
    bool openWorks = true;
    form->SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return openWorks;
    });
    ModalRecorder modal;

    QTest::keyClick(form.get(), Qt::Key_F1); // no page: a message names where it was looked for
    QVERIFY(opened.isEmpty());
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].text, LoadStr(30).arg(QDir::toNativeSeparators(page)));

    QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()) && test::WriteFile(page, "<html></html>"));
    QTest::keyClick(form.get(), Qt::Key_F1); // the page beside the program, in the browser
    openWorks = false;
    QTest::keyClick(form.get(), Qt::Key_F1); // no browser: said so
    QDir(QFileInfo(page).absolutePath()).removeRecursively();
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));
    QCOMPARE(modal.shown.size(), 2);
    QCOMPARE(modal.shown[1].text, LoadStr(31).arg(QDir::toNativeSeparators(page)));
}

void TestMainForm::AboutShowsCaptionAndVersion()
{
    auto form = MakeForm();
    ModalRecorder modal;
    form->findChild<QAction*>("MenuAbout")->trigger();
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].className, QStringLiteral("klvj::TAboutForm"));
    QCOMPARE(modal.shown[0].title, QStringLiteral("バージョン情報"));
    QCOMPARE(form->AboutDialog()->findChild<QLabel*>("VerLabel")->text(), QStringLiteral(KLV_VERSION));
}

void TestMainForm::FoldersWrittenWhenWindowDestroyed()
{
    {
        auto form = MakeForm();
        Edit(*form, "SrcDirEdit")->setText("/photos/raw");
        Edit(*form, "DestDirEdit")->setText("/photos/qrf");
        QVERIFY(!QFile::exists(settingsPath_)); // typing writes nothing
        form->show();
        form->findChild<QAction*>("MenuExit")->trigger();
        QVERIFY(!form->isVisible());
    }
    QCOMPARE(SettingsText(),
             QByteArray("[Source]\nDirectory=/photos/raw\n[Destination]\nDirectory=/photos/qrf\n"));
    auto again = MakeForm(); // and read back at the next start
    QCOMPARE(Edit(*again, "DestDirEdit")->text(), QStringLiteral("/photos/qrf"));
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
