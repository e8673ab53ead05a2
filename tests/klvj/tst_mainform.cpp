// The main window at rest: settings read at start and written when 1.1 says, the Convert enable rule,
// folder buttons, dropped files and folders, the warning for a folder without .tif files, hints in the
// status bar, the window's size and how it stretches, Help (and a browser that does not come up), About,
// typed folders (~, relative), each reason a source offers no file, and the language menu.
#include "Aboutunit.h"
#include "KlvVersion.h"
#include "KlvjFixture.h"
#include "StringTable.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace klvj;
using klvj::test::ModalRecorder;

// Each private slot is one Qt Test case. Qt calls init before every case and every data row, and
// cleanup after each. So every case gets its own temporary folder, holding both the settings file
// and the program folder, and no case sees the settings another one wrote.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    // Runs before each case and each data row, so settingsPath_ always names a file that does not
    // exist yet; the first-start checks depend on that.
    void init();
    // Runs after each case and each data row; it drops the temporary folder together with
    // everything the case wrote into it.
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
    void SourceWithoutFilesSaysWhy_data();
    void SourceWithoutFilesSaysWhy();
    void TypedFoldersTakeTildeAndRefuseRelativePaths_data();
    void TypedFoldersTakeTildeAndRefuseRelativePaths();
    void HintLongPartShowsInStatusBar();
    void WindowOpensAtDesignedSizeAndStretchesItsFields();
    void F1OpensHelpPageOrSaysWhyNot();
    void F1SaysSoWhenTheLauncherFindsNoBrowser_data();
    void F1SaysSoWhenTheLauncherFindsNoBrowser();
    void AboutShowsCaptionAndVersion();
    void FoldersWrittenWhenWindowDestroyed();
    void LanguageMenuSwitchesEveryOpenWindowAtOnceAndIsKept();
    void F1OpensThePageOfTheLanguageInUse();

private:
    // The form looks for its help pages from a folder of the test's own, never the build's bin/ that
    // the programs share on Windows.
    std::unique_ptr<TmainForm> MakeForm()
    {
        // The form reads its settings file while it is being constructed. Any settings text a case
        // needs must therefore be on disk before MakeForm is called, as it is for the source-only
        // settings case.
        auto form = std::make_unique<TmainForm>(settingsPath_);
        // Help pages are looked up under this folder, as <temporary>/program/help/index.html.
        // Nothing creates the folder here, so F1 finds no page until a case makes one.
        form->SetProgramFolder(ProgramFolder());
        return form;
    }
    // Only a path: the cases that need help pages create the help subfolder themselves with
    // mkpath.
    QString ProgramFolder() const { return dir_->filePath("program"); }
    // Looks the field up by its object name, so the cases depend on the form keeping the names
    // SrcDirEdit and DestDirEdit.
    QLineEdit* Edit(TmainForm& form, const char* name) { return form.findChild<QLineEdit*>(name); }
    // True only when both the menu item and the tool button are enabled. A state with just one of
    // them enabled reads as false, so the cases that expect them disabled check each one on its
    // own.
    bool ConvertEnabled(TmainForm& form)
    {
        const bool menu = form.findChild<QAction*>("MenuConvert")->isEnabled();
        const bool button = form.findChild<QToolButton*>("ConvertToolButton")->isEnabled();
        return menu && button; // the two always together; checked separately below where it matters
    }
    // Raw bytes, so comparisons see section order, separators and the trailing newline exactly as
    // the form wrote them.
    QByteArray SettingsText() { return test::ReadFile(settingsPath_); }

    // Held by pointer so that init can make a new folder for each case and cleanup can delete it
    // by resetting the pointer.
    std::unique_ptr<QTemporaryDir> dir_;
    QString settingsPath_;
};

void TestMainForm::init()
{
    // A new folder per case and per row, removed when the object is destroyed.
    dir_ = std::make_unique<QTemporaryDir>();
    // The file lies directly in the temporary folder and is not created here, so it exists only
    // once the form has written it.
    settingsPath_ = dir_->filePath("klvj.INI");
}

void TestMainForm::cleanup()
{
    // Destroying the QTemporaryDir removes the folder and every file in it, including any settings
    // the form wrote.
    dir_.reset();
}

void TestMainForm::FirstStartWithoutSettingsLeavesBothEmptyAndConvertDisabled()
{
    // No settings file exists in a fresh temporary folder, so this is the form as it first starts.
    auto form = MakeForm();
    QVERIFY(Edit(*form, "SrcDirEdit")->text().isEmpty());
    QVERIFY(Edit(*form, "DestDirEdit")->text().isEmpty());
    // Checked one at a time rather than through ConvertEnabled, which would already read false if
    // only one of the two were disabled.
    QVERIFY(!form->findChild<QAction*>("MenuConvert")->isEnabled());
    QVERIFY(!form->findChild<QToolButton*>("ConvertToolButton")->isEnabled());
}

void TestMainForm::SettingsWithOnlySourceShowItAsDestinationToo()
{
    // Only a [Source] section is written. The form is expected to fill the destination from it.
    QVERIFY(test::WriteFile(settingsPath_, "[Source]\nDirectory=/data/raw\n"));
    auto form = MakeForm();
    // Shown with the system's separators (\data\raw on Windows).
    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), QDir::toNativeSeparators("/data/raw"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QDir::toNativeSeparators("/data/raw"));
    // The destination was filled from the source, so both fields are named and Convert is on
    // without anything being typed.
    QVERIFY(ConvertEnabled(*form));
}

// QFETCH in the test function below reads these columns, one row per run of that function.
void TestMainForm::ConvertEnabledExactlyWhenBothFoldersNamed_data()
{
    // Each row is a sequence of edits after start with no settings: "s:" types the source, "d:" the
    // destination (an empty rest clears it); the last column is the state after the last step.
    QTest::addColumn<QStringList>("steps");
    // The expected state of both the menu item and the tool button after the last step of the row.
    QTest::addColumn<bool>("enabled");
    QTest::newRow("source typed, destination empty") << QStringList{"s:/a"} << false;
    QTest::newRow("destination typed, source empty") << QStringList{"d:/b"} << false;
    QTest::newRow("both typed") << QStringList{"s:/a", "d:/b"} << true;
    // The trailing "s:" clears the source, since mid(2) of "s:" is empty and nothing is typed
    // after the clear.
    QTest::newRow("source cleared after both") << QStringList{"s:/a", "d:/b", "s:"} << false;
    QTest::newRow("destination cleared after both") << QStringList{"s:/a", "d:/b", "d:"} << false;
    // Convert is enabled again once the cleared destination is typed anew, so the rule follows the
    // current texts and not a one-way latch.
    QTest::newRow("cleared and typed again") << QStringList{"s:/a", "d:/b", "d:", "d:/c"} << true;
}

void TestMainForm::ConvertEnabledExactlyWhenBothFoldersNamed()
{
    // The steps of the current row, applied in order to a form that starts with no settings.
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    auto form = MakeForm();
    for (const QString& step : steps) {
        // Any step that does not start with "s:" goes to the destination field.
        QLineEdit* edit = Edit(*form, step.startsWith("s:") ? "SrcDirEdit" : "DestDirEdit");
        // Cleared first, so each step replaces the field's text instead of adding to it.
        edit->clear();
        // Key clicks raise textEdited as well as textChanged. setText would raise only
        // textChanged, so typing exercises the path a person takes.
        QTest::keyClicks(edit, step.mid(2)); // typed, as a person would
    }
    // Only the state after the last step is compared; the states between steps are not checked.
    QCOMPARE(form->findChild<QAction*>("MenuConvert")->isEnabled(), enabled);
    QCOMPARE(form->findChild<QToolButton*>("ConvertToolButton")->isEnabled(), enabled);
}

void TestMainForm::SourceButtonSetsBothFoldersButWritesOnlySource()
{
    // A real folder, so the path the folder dialog returns exists.
    QVERIFY(QDir(dir_->path()).mkdir("chosen"));
    // In native form, because the fields show native separators. The same string is expected in
    // the settings text.
    const QString chosen = QDir::toNativeSeparators(dir_->filePath("chosen"));
    auto form = MakeForm();
    // Created before the click, so the folder dialog opened by the button is recorded and answered
    // with the chosen path.
    ModalRecorder modal;
    modal.ChooseFolder(chosen);
    // SpeedButton1 is the source folder button; the destination button, SpeedButton2, is checked
    // further down.
    form->findChild<QToolButton*>("SpeedButton1")->click();

    QCOMPARE(modal.shown.size(), 1);
    // The folder dialog's title comes from string 1 of the table.
    QCOMPARE(modal.shown[0].title, LoadStr(1));
    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), chosen);
    // Choosing a source also sets the destination to the same folder.
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), chosen);
    // The settings file is written at once and holds only [Source]. The destination the button
    // filled in is not saved at this point.
    QCOMPARE(SettingsText(), "[Source]\nDirectory=" + chosen.toUtf8() + "\n");
}

void TestMainForm::CancelledSourceButtonStillWritesTheCurrentSource()
{
    auto form = MakeForm();
    // setText writes no settings, so any file that exists afterwards comes from the button.
    Edit(*form, "SrcDirEdit")->setText("/typed/source");
    Edit(*form, "DestDirEdit")->setText("/typed/dest");
    ModalRecorder modal;
    modal.ChooseFolder(QString());
    form->findChild<QToolButton*>("SpeedButton1")->click();

    // Neither field changes when the dialog answers with an empty path.
    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), QStringLiteral("/typed/source"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QStringLiteral("/typed/dest"));
    // The button still writes settings, taking the source as it stands in the field, and no
    // [Destination] section.
    QCOMPARE(SettingsText(), QByteArray("[Source]\nDirectory=/typed/source\n"));
}

void TestMainForm::DestinationButtonSetsAndWritesOnlyDestination()
{
    // A real folder for the dialog to return.
    QVERIFY(QDir(dir_->path()).mkdir("out"));
    const QString chosen = QDir::toNativeSeparators(dir_->filePath("out"));
    auto form = MakeForm();
    Edit(*form, "SrcDirEdit")->setText("/typed/source");
    ModalRecorder modal;
    modal.ChooseFolder(chosen);
    // SpeedButton2 is the destination folder button; it leaves the source field alone.
    form->findChild<QToolButton*>("SpeedButton2")->click();

    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), QStringLiteral("/typed/source"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), chosen);
    // Only [Destination] is written; the typed source does not reach the file.
    QCOMPARE(SettingsText(), "[Destination]\nDirectory=" + chosen.toUtf8() + "\n");
}

void TestMainForm::DroppedItemNamesItsFolderAndWritesNothing_data()
{
    // Object name of the field that receives the drop.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("item"); // relative to the temporary folder
    // Whether each field is expected to show the dropped item's folder afterwards.
    QTest::addColumn<bool>("sourceChanges");
    QTest::addColumn<bool>("destinationChanges");
    // A drop onto the source field fills both fields, the same as the source button. A drop onto
    // the destination field fills only that one.
    QTest::newRow("folder onto source") << "SrcDirEdit"
                                        << "raw" << true << true;
    // A dropped file names the folder that holds it, so the file rows expect the same "raw" folder
    // as the folder rows.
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
    // The folder and the file every row may drop.
    QVERIFY(QDir(dir_->path()).mkdir("raw"));
    QVERIFY(test::WriteFile(dir_->filePath("raw/IMG_0001.tif"), "x"));
    // A real second folder. The drop carries it as a second URL, and the expected texts show it is
    // ignored.
    QVERIFY(QDir(dir_->path()).mkdir("other"));
    // The text expected in any field that changes: the raw folder, in native form, whether the
    // folder or the file inside it was dropped.
    const QString folder = QDir::toNativeSeparators(dir_->filePath("raw"));

    auto form = MakeForm();
    // Preset texts, so a field that stays unchanged can be told apart from one that was filled.
    Edit(*form, "SrcDirEdit")->setText("/before/source");
    Edit(*form, "DestDirEdit")->setText("/before/dest");
    QMimeData data;
    // Only the first item counts: a second one names another folder.
    data.setUrls({QUrl::fromLocalFile(dir_->filePath(item)), QUrl::fromLocalFile(dir_->filePath("other"))});
    // The buffer qPrintable returns lives until the end of the statement, which is long enough for
    // findChild.
    QLineEdit* edit = Edit(*form, qPrintable(target));
    // The events are sent straight to the field, so no drag is really under way. The case checks
    // on its own that the field accepts the drag-enter.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop follows the accepted drag-enter, as it would in a real drag.
    QCoreApplication::sendEvent(edit, &drop);

    QCOMPARE(Edit(*form, "SrcDirEdit")->text(), sourceChanges ? folder : QStringLiteral("/before/source"));
    QCOMPARE(Edit(*form, "DestDirEdit")->text(),
             destinationChanges ? folder : QStringLiteral("/before/dest"));
    // The drop writes no settings. The folder is new, so the file can only exist if the drop wrote
    // it.
    QVERIFY(!QFile::exists(settingsPath_));
}

void TestMainForm::DroppedTextIsLeftToTheEdit()
{
    auto form = MakeForm();
    QLineEdit* edit = Edit(*form, "SrcDirEdit");
    // Plain text only, with no URLs.
    QMimeData data;
    data.setText("/dropped/as/text");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A drop with no drag-enter before it; the field handles the text in its own way.
    QCoreApplication::sendEvent(edit, &drop);
    // Had the text been taken as a folder drop on the source, the destination would have been
    // filled too.
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QString()); // not treated as a folder drop
}

void TestMainForm::SourceWithoutFilesSaysWhy_data()
{
    // Path of the source, relative to the temporary folder.
    QTest::addColumn<QString>("source"); // relative to the temporary folder
    QTest::addColumn<int>("message");    // string id; %1 is the folder
    QTest::addColumn<bool>("cleared");   // the source text is emptied, as for a folder without images
    // notif holds readme.txt and IMG_0001.tiff. The .tiff file does not count as a .tif image, so
    // this folder counts as one without images.
    QTest::newRow("folder with other files only") << "notif" << 2 << true;
    // dirtif holds only a subfolder named sub.tif, so a folder whose name ends in .tif does not
    // count as an image.
    QTest::newRow(".tif that is a folder") << "dirtif" << 2 << true;
    // Nothing by this name is ever created.
    QTest::newRow("folder that does not exist") << "missing" << 43 << true;
    // The path names the readme file inside notif.
    QTest::newRow("a file, not a folder") << "notif/readme.txt" << 47 << true;
    // The folder is right, the option is off: the text stays and the message names the option.
    QTest::newRow("images only in subfolders") << "nested" << 45 << false;
#ifndef _WIN32
    // Root lists any folder; Windows has no permission bit that keeps a folder from being listed.
    if (geteuid() != 0)
        QTest::newRow("folder that cannot be listed") << "locked" << 44 << true;
#endif
}

void TestMainForm::SourceWithoutFilesSaysWhy()
{
    QFETCH(QString, source);
    QFETCH(int, message);
    QFETCH(bool, cleared);
    QDir base(dir_->path());
    // mkpath makes dirtif/sub.tif as a folder.
    QVERIFY(base.mkdir("notif") && base.mkdir("dirtif") && base.mkpath("dirtif/sub.tif"));
    // nested gets its only image one level down, in day1. locked gets no files; only its
    // permissions are taken away below.
    QVERIFY(base.mkpath("nested/day1") && base.mkdir("locked"));
    QVERIFY(test::WriteFile(dir_->filePath("notif/readme.txt"), "x"));
    QVERIFY(test::WriteFile(dir_->filePath("notif/IMG_0001.tiff"), "x"));
    QVERIFY(test::WriteFile(dir_->filePath("nested/day1/IMG_0001.tif"), "x"));
    // All permission bits are cleared for every row, but only the locked row looks at this folder.
    QFile::setPermissions(dir_->filePath("locked"), QFileDevice::Permissions{});

    auto form = MakeForm();
    // In native form; the message is expected to contain this exact text.
    const QString folder = QDir::toNativeSeparators(dir_->filePath(source));
    Edit(*form, "SrcDirEdit")->setText(folder);
    // A real folder, so any warning comes from the source.
    Edit(*form, "DestDirEdit")->setText(dir_->path());
    ModalRecorder modal;
    // The check runs when Convert is pressed, not when the source is typed.
    form->findChild<QToolButton*>("ConvertToolButton")->click();
    // Permissions are given back right after the click, before any comparison can end the case
    // early, so cleanup can still delete the folder.
    QFile::setPermissions(dir_->filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // One warning and nothing else; no progress dialog or other modal dialog appears.
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].className, QStringLiteral("QMessageBox"));
    // Id 2 is compared against its whole expected text. The other ids are compared by the part of
    // their string before the first '%', and the folder must appear somewhere in the text.
    if (message == 2)
        QCOMPARE(modal.shown[0].text, QStringLiteral("このフォルダには画像が存在しません"));
    else
        QVERIFY2(modal.shown[0].text.startsWith(LoadStr(message).section(u'%', 0, 0)) &&
                     modal.shown[0].text.contains(folder),
                 qPrintable(modal.shown[0].text));
    // nested/day1 holds exactly one .tif file, so the message gives that count.
    if (message == 45)
        QVERIFY(modal.shown[0].text.contains("サブフォルダにある 1 個の画像"));
    if (message == 44) // the cause in Japanese, not the system's English
        QVERIFY2(modal.shown[0].text.contains("(アクセス権がありません)"), qPrintable(modal.shown[0].text));
    QCOMPARE(modal.shown[0].title, QStringLiteral("警告"));
    QCOMPARE(modal.shown[0].icon, QMessageBox::Warning);
    // For the cleared rows the field is empty and Convert is off. For the subfolder row the text
    // and Convert both stay.
    QCOMPARE(Edit(*form, "SrcDirEdit")->text().isEmpty(), cleared);
    QCOMPARE(ConvertEnabled(*form), !cleared);
    // No run was started for any reason in the table.
    QVERIFY(!form->ProgressDialog()->isVisible());
    QVERIFY(!form->Converting());
}

void TestMainForm::TypedFoldersTakeTildeAndRefuseRelativePaths_data()
{
    // "ABS" in these columns is a marker; the case replaces it with the absolute raw folder.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("refused");
    // "qrf" has no root, so it would resolve against the working folder if the form accepted it.
    QTest::newRow("relative destination") << "ABS"
                                          << "qrf" << true;
    QTest::newRow("relative source") << "raw"
                                     << "ABS" << true;
    // Resolves under HOME, which the case points at its temporary folder.
    QTest::newRow("~ is the home folder") << "ABS"
                                          << "~/klvj-test-out" << false;
}

void TestMainForm::TypedFoldersTakeTildeAndRefuseRelativePaths()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, refused);
    // The home folder of this test is the temporary folder, so "~/..." lands there.
    const QByteArray home = qgetenv("HOME");
    // QDir::home uses HOME on Unix-like systems, so "~" resolves into the temporary folder. HOME
    // is restored once the run has ended.
    qputenv("HOME", dir_->path().toUtf8());
    QVERIFY(QDir(dir_->path()).mkdir("raw"));
    // These bytes are not a raw file. The tilde row checks only where the destination lands, not
    // how the file itself fares.
    QVERIFY(test::WriteFile(dir_->filePath("raw/a.tif"), "foreign"));
    const QString absolute = QDir::toNativeSeparators(dir_->filePath("raw"));
    auto form = MakeForm();
    form->SetConverter(nullptr);
    // The marker is swapped for the absolute path. Any other value is typed as it stands.
    Edit(*form, "SrcDirEdit")->setText(source == "ABS" ? absolute : source);
    Edit(*form, "DestDirEdit")->setText(destination == "ABS" ? absolute : destination);
    ModalRecorder modal;
    // The menu item starts the run the same way the tool button does.
    form->findChild<QAction*>("MenuConvert")->trigger();
    // Waits up to 20 s for any run to end. For refused folders no run should begin.
    QTRY_VERIFY_WITH_TIMEOUT(!form->Converting(), 20000);
    // Put back before the checks, so later cases see the real home folder.
    qputenv("HOME", home);
    if (refused) {
        QCOMPARE(modal.shown.size(), 1);
        QVERIFY2(modal.shown[0].text.startsWith("フォルダはフルパスで指定してください"),
                 qPrintable(modal.shown[0].text));
        // A relative "qrf" would have been made under the working folder; it must not exist there.
        QVERIFY(!QDir(QDir::currentPath()).exists("qrf")); // nothing made below the working folder
        // The refused text stays in the field so the user can correct it.
        QCOMPARE(Edit(*form, "DestDirEdit")->text(),
                 destination == "ABS" ? absolute : destination); // kept to mend
        return;
    }
#ifdef Q_OS_WIN
    // Windows names the profile folder whatever the environment says: "~" lands there (removed again).
    const QString expected = QDir::home().filePath("klvj-test-out");
#else
    // HOME was pointed at the temporary folder, so the folder is made there.
    const QString expected = dir_->filePath("klvj-test-out");
#endif
    // The field now shows the expanded path with native separators, not the "~" that was typed.
    QCOMPARE(Edit(*form, "DestDirEdit")->text(), QDir::toNativeSeparators(expected));
    // The run made the destination folder.
    QVERIFY(QFileInfo(expected).isDir());
    // No folder literally named "~" was made in the working folder.
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("~")));
#ifdef Q_OS_WIN
    QDir(expected).removeRecursively();
#endif
}

void TestMainForm::HintLongPartShowsInStatusBar()
{
    auto form = MakeForm();
    // Shown, so the window and its status bar are on screen when the enter events arrive.
    form->show();
    QStatusBar* status = form->findChild<QStatusBar*>("StatusBar1");
    // An Enter event sent straight to a widget stands in for the pointer moving onto it.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form->findChild<QToolButton*>("SpeedButton1"), &enter);
    QCOMPARE(status->currentMessage(), QStringLiteral("フォルダの選択画面を表示します"));
    QCoreApplication::sendEvent(form->findChild<QToolButton*>("ConvertToolButton"), &enter);
    QCOMPARE(status->currentMessage(), QStringLiteral("選択されているフォルダ内のRAW画像を変換します"));
    // The tool tip holds only the short caption, while the status bar shows the long text.
    QCOMPARE(form->findChild<QToolButton*>("ConvertToolButton")->toolTip(), QStringLiteral("変換"));
    // A plain panel also puts its own hint, string 17, in the status bar.
    QCoreApplication::sendEvent(form->findChild<QWidget*>("Panel2"), &enter);
    QCOMPARE(status->currentMessage(), LoadStr(17));
    // A menu item under the pointer: the menu asks the item to show its status text from the menu bar.
    form->findChild<QAction*>("MenuExit")->showStatusText(form->findChild<QMenuBar*>("MainMenu"));
    QCOMPARE(status->currentMessage(), QStringLiteral("ソフトウェアを終了します"));
}

void TestMainForm::WindowOpensAtDesignedSizeAndStretchesItsFields()
{
    auto form = MakeForm();
    form->show();
    // Waits until the window is on screen, so its geometry and frame are final.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The designed height of 290 is measured below the menu bar, so the menu bar's height is taken
    // off.
    const int menuHeight = form->findChild<QMenuBar*>("MainMenu")->height();
    // At the program's font the window opens at the size the design gives it, wider only where this
    // system's font needs more room for the texts (Wine's stand-in fonts do).
    QCOMPARE(form->width(), std::max(505, form->minimumSizeHint().width()));
    QCOMPARE(form->height() - menuHeight, 290);
    // Different minimum and maximum sizes mean the window can be resized.
    QVERIFY(form->minimumSize() != form->maximumSize());
    QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form->windowTitle(), QStringLiteral("ZYL T7100/7700\u3000QRF Converter"));
    // Centred before the window system adds its frame: off by no more than the frame's size.
    const QPoint offCentre = form->geometry().center() - form->screen()->availableGeometry().center();
    // The frame's extra width and height. For example, a frame adding 8 by 31 pixels allows the
    // window to be 8 pixels off horizontally and 32 vertically.
    const QSize frame = form->frameGeometry().size() - form->geometry().size();
    QVERIFY2(qAbs(offCentre.x()) <= frame.width() && qAbs(offCentre.y()) <= frame.height() + 1,
             "the window opens centred on the screen");
    // Wider: the fields take the room.
    const int before = Edit(*form, "SrcDirEdit")->width();
    // 300 pixels wider than the window as it opened.
    const int wider = form->width() + 300;
    form->resize(wider, form->height() + 100);
    // QTRY waits for the layout to apply the new size. Each field gains the whole 300 pixels, so
    // the other widgets in its row keep their widths.
    QTRY_COMPARE(Edit(*form, "SrcDirEdit")->width(), before + 300);
    QCOMPARE(Edit(*form, "DestDirEdit")->width(), before + 300);
}

void TestMainForm::F1OpensHelpPageOrSaysWhyNot()
{
    // Where the page is expected: help/index.html in the program folder.
    const QString page = QDir(ProgramFolder()).filePath("help/index.html");
    auto form = MakeForm();
    form->show();
    // The window must be active for the F1 key click to reach its shortcut.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QList<QUrl> opened;
    bool openWorks = true;
    // Instead of opening a browser, every URL is recorded. openWorks decides whether the opening
    // counts as successful.
    form->SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return openWorks;
    });
    ModalRecorder modal;

    // The first F1 comes before the page exists, so the opener is not called and message 30 names
    // the path.
    QTest::keyClick(form.get(), Qt::Key_F1); // no page: a message names where it was looked for
    QVERIFY(opened.isEmpty());
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].text, LoadStr(30).arg(QDir::toNativeSeparators(page)));

    // The page now exists beside the program.
    QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()) && test::WriteFile(page, "<html></html>"));
    // The opener reports success, so no message appears.
    QTest::keyClick(form.get(), Qt::Key_F1); // the page beside the program, in the browser
    openWorks = false;
    // Same page, but the opener reports failure, so message 31 names the page.
    QTest::keyClick(form.get(), Qt::Key_F1); // no browser: said so
    // Removed here; the checks below use only the recorded URLs and dialogs.
    QDir(QFileInfo(page).absolutePath()).removeRecursively();
    // Both presses made after the page existed passed the same file URL to the opener.
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));
    // Two messages: one for the missing page and one for the failed opening.
    QCOMPARE(modal.shown.size(), 2);
    QCOMPARE(modal.shown[1].text, LoadStr(31).arg(QDir::toNativeSeparators(page)));
}

void TestMainForm::F1SaysSoWhenTheLauncherFindsNoBrowser_data()
{
    // When the column is empty, no file is written, so the launcher path names nothing.
    QTest::addColumn<QByteArray>("script"); // the launcher's body; empty: no launcher at that path
    QTest::addColumn<bool>("warned");
    // Exit status 3 stands for a launcher that finds no browser.
    QTest::newRow("xdg-open finds no browser") << QByteArray("#!/bin/sh\nexit 3\n") << true;
    QTest::newRow("launcher cannot be started") << QByteArray() << true;
    QTest::newRow("a browser came up") << QByteArray("#!/bin/sh\nexit 0\n") << false;
}

void TestMainForm::F1SaysSoWhenTheLauncherFindsNoBrowser()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, warned);
#ifdef Q_OS_WIN
    // QSKIP ends the case, so the lines below never run on Windows.
    QSKIP("Windows opens a page through its file associations, not through a launcher program");
#endif
    const QString page = QDir(ProgramFolder()).filePath("help/index.html");
    QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()) && test::WriteFile(page, "<html></html>"));
    // SetBrowserLauncher points the form at this path instead of the system's launcher.
    const QString launcher = dir_->filePath("xdg-open");
    if (!script.isEmpty()) {
        QVERIFY(test::WriteFile(launcher, script));
        // Read and execute for the owner, so the script can be run.
        QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::ExeOwner));
    }
    auto form = MakeForm();
    form->SetBrowserLauncher(launcher);
    ModalRecorder modal;
    // The help menu item takes the same route as F1.
    form->findChild<QAction*>("MenuConvHelp")->trigger();
    if (warned) {
        // The launcher runs as a separate process, so its result, and the warning, come later;
        // QTRY waits for them.
        QTRY_COMPARE(modal.shown.size(), 1);
        QCOMPARE(modal.shown[0].text, LoadStr(31).arg(QDir::toNativeSeparators(page)));
    } else {
        // Gives a late warning 300 ms to appear before asserting that none was shown.
        QTest::qWait(300);
        QCOMPARE(modal.shown.size(), 0);
    }
    QDir(QFileInfo(page).absolutePath()).removeRecursively();
}

void TestMainForm::AboutShowsCaptionAndVersion()
{
    auto form = MakeForm();
    ModalRecorder modal;
    // The About dialog is shown modally, so the recorder catches it.
    form->findChild<QAction*>("MenuAbout")->trigger();
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].className, QStringLiteral("klvj::TAboutForm"));
    QCOMPARE(modal.shown[0].title, QStringLiteral("バージョン情報"));
    // AboutDialog() still returns the dialog after it has closed, and its version label holds
    // KLV_VERSION.
    QCOMPARE(form->AboutDialog()->findChild<QLabel*>("VerLabel")->text(), QStringLiteral(KLV_VERSION));
}

void TestMainForm::FoldersWrittenWhenWindowDestroyed()
{
    {
        auto form = MakeForm();
        Edit(*form, "SrcDirEdit")->setText("/photos/raw");
        Edit(*form, "DestDirEdit")->setText("/photos/qrf");
        // Neither setText nor showing the window writes any settings.
        QVERIFY(!QFile::exists(settingsPath_)); // typing writes nothing
        form->show();
        // Exit only hides the window; the settings are checked after the form is destroyed.
        form->findChild<QAction*>("MenuExit")->trigger();
        QVERIFY(!form->isVisible());
    }
    // Both sections, source first, with the text exactly as typed.
    QCOMPARE(SettingsText(),
             QByteArray("[Source]\nDirectory=/photos/raw\n[Destination]\nDirectory=/photos/qrf\n"));
    // A second form reads the same settings path.
    auto again = MakeForm(); // and read back at the next start
    // Only the destination is compared. It comes back in native form.
    QCOMPARE(Edit(*again, "DestDirEdit")->text(), QDir::toNativeSeparators("/photos/qrf"));
}

void TestMainForm::LanguageMenuSwitchesEveryOpenWindowAtOnceAndIsKept()
{
    auto form = MakeForm();
    form->show();
    TcvrtForm* progress = form->ProgressDialog();
    // Puts 8 remaining files in the progress caption and a current file in the dialog, so an open,
    // filled progress dialog is switched as well.
    progress->StartProgress(8);
    progress->ShowCurrentFile("/photos/raw/IMG_0003.tif");
    // Shown without blocking, so three windows are open when the language changes.
    form->AboutDialog()->show();
    auto* label = form->findChild<QLabel*>("Label1");
    auto* english = form->findChild<QAction*>("MenuEnglish");
    auto* japanese = form->findChild<QAction*>("MenuJapanese");
    // With no settings, Japanese is the language in use.
    QVERIFY(japanese->isChecked() && !english->isChecked());
    // Kept to compare after switching back.
    const QString japaneseLabel = label->text();

    english->trigger(); // no restart: every window open now speaks English
    QCOMPARE(label->text(), QStringLiteral("Folder that holds the RAW images to convert"));
    QCOMPARE(form->findChild<QMenu*>("MenuRun")->title(), QStringLiteral("&Convert"));
    QCOMPARE(form->findChild<QAction*>("MenuOverwrite")->text(),
             QStringLiteral("&Overwrite existing QRF files"));
    QCOMPARE(form->findChild<QToolButton*>("ConvertToolButton")->toolTip(), QStringLiteral("Convert"));
    // The English caption keeps the count of 8 given by StartProgress.
    QCOMPARE(progress->windowTitle(), QStringLiteral("Converting... remaining: 8"));
    QCOMPARE(progress->findChild<QLabel*>("Label1")->text(), QStringLiteral("Converting"));
    QCOMPARE(progress->findChild<QPushButton*>("BitBtn1")->text(), QStringLiteral("Stop"));
    QCOMPARE(form->AboutDialog()->windowTitle(), QStringLiteral("About"));
    QVERIFY(english->isChecked() && !japanese->isChecked());
    // The choice is written to the settings file as soon as it is made.
    QVERIFY(SettingsText().contains("[Options]\nLanguage=en\n"));
    // A checkable action would normally be unchecked by a second trigger; here it stays checked.
    english->trigger(); // the checked item chosen again stays checked
    QVERIFY(english->isChecked());
    // Closed before the next form is made; only the choice read from the file matters to it.
    progress->Close();
    form->AboutDialog()->hide();

    {
        // A form on the stack, reading the same settings file; it is destroyed at the end of the
        // block.
        TmainForm next(settingsPath_); // the next start keeps the choice
        QCOMPARE(next.findChild<QLabel*>("Label1")->text(),
                 QStringLiteral("Folder that holds the RAW images to convert"));
        QVERIFY(next.findChild<QAction*>("MenuEnglish")->isChecked());
    }
    // Switched back through the first form's menu.
    japanese->trigger(); // and back, byte for byte
    QCOMPARE(label->text(), japaneseLabel);
    // Compared as UTF-8 bytes against string 12 in Japanese, so every character must match.
    QCOMPARE(label->text().toUtf8(), LoadStr(12, Language::Japanese).toUtf8());
    // The Japanese caption returns with its own spacing and the same count of 8.
    QCOMPARE(progress->windowTitle(), QStringLiteral("変換中...  残り:  8"));
    QVERIFY(SettingsText().contains("Language=ja\n"));
}

void TestMainForm::F1OpensThePageOfTheLanguageInUse()
{
    const QDir help(QDir(ProgramFolder()).filePath("help"));
    // index.html is the Japanese page and index.en.html the English one.
    QVERIFY(help.mkpath(".") && test::WriteFile(help.filePath("index.html"), "<html lang=ja></html>") &&
            test::WriteFile(help.filePath("index.en.html"), "<html lang=en></html>"));
    auto form = MakeForm();
    QList<QUrl> opened;
    // Records each URL and always reports success, so any message comes from a missing page.
    form->SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    ModalRecorder modal;
    QAction* helpItem = form->findChild<QAction*>("MenuConvHelp");
    // In Japanese this opens index.html.
    helpItem->trigger();
    // Switches the language the same way the menu does.
    form->ChooseLanguage(Language::English);
    // In English this opens index.en.html.
    helpItem->trigger();
    QVERIFY(QFile::remove(help.filePath("index.en.html")));
    helpItem->trigger(); // the English page missing: said so, in English, naming it
    // Back to Japanese before the help folder is removed.
    form->ChooseLanguage(Language::Japanese);
    QDir(help).removeRecursively();
    // Only two URLs were recorded: the third trigger found no page and did not call the opener.
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(help.filePath("index.html")),
                                  QUrl::fromLocalFile(help.filePath("index.en.html"))}));
    QCOMPARE(modal.shown.size(), 1);
    // The warning was shown while English was in use, so its title is in English.
    QCOMPARE(modal.shown[0].title, QStringLiteral("Warning"));
    QVERIFY2(modal.shown[0].text.startsWith("The help file was not found.") &&
                 modal.shown[0].text.endsWith(QDir::toNativeSeparators(help.filePath("index.en.html"))),
             qPrintable(modal.shown[0].text));
}

// Creates the application object and runs every slot above. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
