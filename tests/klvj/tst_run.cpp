// What a run does beyond converting file after file: outputs two inputs would share, existing outputs
// kept and counted, subfolders mirrored or counted, a full disk that ends the run, several conversions at
// once giving the same bytes as one at a time, a stop with several files under way, names in another
// encoding, the verify option and the summary's words.
#include "CommandLine.h"
#include "KlvjFixture.h"
#include "PathText.h"
#include "RunFixture.h"
#include "RunSummary.h"
#include "Settings.h"
#include "Statform.h"
#include "StringTable.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#ifdef KLVJ_HAVE_SAMPLE_RAW
#include "SampleRaw.h"
#endif

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

using namespace klvj;
using klvj::test::FakeConvert;
using klvj::test::ModalRecorder;
using klvj::test::ProgressWatch;
using klvj::test::StatusText;

namespace {

namespace fs = std::filesystem;

// The file's bytes as they are, for names Qt would turn into text first.
void WriteRawName(const QString& folder, const std::string& name, const std::string& bytes)
{
    // QFile::encodeName gives the folder in the file system's encoding. The name is appended as
    // raw bytes, so the name on disk holds exactly those bytes.
    std::ofstream out(fs::path(QFile::encodeName(folder).toStdString()) / name, std::ios::binary);
    out << bytes;
}

} // namespace

// Each case fills the raw source folder, runs the main window's conversion with a converter the
// case picks, and then checks the outputs, the recorded dialogs and the status bar summary.
class TestRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void InputsSharingAnOutputConvertTheFirstAndFailTheRest();
    void ExistingOutputsAreSkippedAndCountedWhenReplaceIsOff();
    void SubfoldersMirroredWhenOnAndCountedWhenOff();
    void FullDiskStartsNoFurtherFile();
    void StopWithTwoWorkersFinishesTheFilesUnderWayOnly();
    void NameInAnotherEncodingShowsItsBytesAsEscapes();
    void FolderNamedInAnotherEncodingIsReachedEveryWay_data();
    void FolderNamedInAnotherEncodingIsReachedEveryWay();
    void CaptionAndGaugeFollowOneCountOfFinishedFiles();
    void VerifyOptionReachesTheConverterAndIsCounted();
    void SummaryGivesTheTimeTaken();
    void OpenDestinationAfterRunAndSaveDialogStartsThere();
    void ParallelRunWritesTheSameBytesAsOneAtATime();

private:
    // jobs is the number of conversions allowed at once; the default of 1 converts one file at a
    // time.
    std::unique_ptr<TmainForm> MakeForm(unsigned jobs = 1);
    void Run(TmainForm& form)
    {
        // Starts a run from the menu and waits up to 60 s for it to end.
        form.findChild<QAction*>("MenuConvert")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Converting(), 60000);
    }
    // A source file's path in native form, as the error reports show it.
    QString Src(const QString& name) const { return QDir::toNativeSeparators(src_ + "/" + name); }

    std::unique_ptr<QTemporaryDir> dir_;
    // Source folder, "raw" in the temporary folder.
    QString src_;
    // Destination folder, "qrf" in the temporary folder.
    QString dst_;
};

void TestRun::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    src_ = dir_->filePath("raw");
    dst_ = dir_->filePath("qrf");
    // Both folders exist and are empty at the start of each case.
    QVERIFY(QDir().mkpath(src_) && QDir().mkpath(dst_));
}

void TestRun::cleanup()
{
    dir_.reset();
}

std::unique_ptr<TmainForm> TestRun::MakeForm(unsigned jobs)
{
    // Settings live in the temporary folder, so options one case changes do not reach the next
    // case.
    auto form = std::make_unique<TmainForm>(dir_->filePath("klvj.INI"));
    // Going by the checks below, FakeConvert writes "QRF" followed by the input's bytes, and
    // refuses inputs such as "foreign" as not raw files.
    form->SetConverter(FakeConvert);
    form->SetWorkerCount(jobs);
    form->findChild<QLineEdit*>("SrcDirEdit")->setText(src_);
    form->findChild<QLineEdit*>("DestDirEdit")->setText(dst_);
    // Shown, as for a real run.
    form->show();
    return form;
}

void TestRun::InputsSharingAnOutputConvertTheFirstAndFailTheRest()
{
#ifdef Q_OS_WIN
    QSKIP("a Windows folder cannot hold two names that differ only in case");
#endif
    // Each file holds "RAW" followed by its own name, so the output shows which input produced it.
    for (const char* name : {"IMG_1.tif", "IMG_1.TIF", "img_1.tif", "IMG_2.tif"})
        QVERIFY(test::WriteFile(src_ + "/" + name, QByteArray("RAW") + name));
    // Two workers, so the shared-output rule must hold when files are converted at once.
    auto form = MakeForm(2);
    ModalRecorder modal;
    Run(*form);
    // Listed by name: IMG_1.TIF comes first and is the one converted; the destination may ignore case.
    QCOMPARE(test::ReadFile(dst_ + "/IMG_1.QRF"), QByteArray("QRFRAWIMG_1.TIF"));
    QVERIFY(!QFile::exists(dst_ + "/img_1.QRF"));
    QCOMPARE(modal.shown.size(), 1);
    // Both failures give the same reason, naming the input that took the output.
    const QString reason = LoadStr(49).arg("IMG_1.TIF");
    // One line per failing input, in listing order: the path, a tab, the reason and a newline.
    QCOMPARE(modal.shown[0].report,
             Src("IMG_1.tif") + "\t" + reason + "\n" + Src("img_1.tif") + "\t" + reason + "\n");
    // IMG_1.TIF and IMG_2.tif were converted; the two other spellings failed.
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 2 件、失敗 2 件"));
}

void TestRun::ExistingOutputsAreSkippedAndCountedWhenReplaceIsOff()
{
    // The real conversion: a skip is decided before the input is read, so these need not be raw files.
    for (const char* name : {"a.tif", "b.tif", "c.tif"})
        QVERIFY(test::WriteFile(src_ + "/" + name, "not a raw file"));
    // Outputs already exist for a and b, but not for c.
    QVERIFY(test::WriteFile(dst_ + "/a.QRF", "kept a") && test::WriteFile(dst_ + "/b.QRF", "kept b"));
    {
        auto form = MakeForm();
        form->SetConverter({});
        QAction* overwrite = form->findChild<QAction*>("MenuOverwrite");
        // Replacing is on before any settings exist.
        QVERIFY(overwrite->isCheckable() && overwrite->isChecked()); // replacing is the default
        // Triggering the checkable item turns replacing off.
        overwrite->trigger();
        ModalRecorder modal;
        Run(*form);
        // The existing outputs keep their bytes.
        QCOMPARE(test::ReadFile(dst_ + "/a.QRF"), QByteArray("kept a"));
        QCOMPARE(test::ReadFile(dst_ + "/b.QRF"), QByteArray("kept b"));
        QCOMPARE(modal.shown.size(), 1);
        // Only c reaches the converter, and it fails; the skipped files do not appear in the
        // report.
        QCOMPARE(modal.shown[0].report, Src("c.tif") + "\tRAW ファイルではありません\n");
        QCOMPARE(StatusText(*form),
                 QStringLiteral("変換を終了しました: 変換 0 件、スキップ 2 件、失敗 1 件"));
    }
    // A second form reading the same settings file.
    auto again = MakeForm(); // remembered in the settings file
    QVERIFY(!again->findChild<QAction*>("MenuOverwrite")->isChecked());
    // The option is written to the file itself, not just kept in the window.
    QCOMPARE(Settings(dir_->filePath("klvj.INI")).LoadOptions().overwrite, false);
}

void TestRun::SubfoldersMirroredWhenOnAndCountedWhenOff()
{
    // Two levels of subfolders below the source.
    QVERIFY(QDir().mkpath(src_ + "/day1/extra"));
    for (const char* name : {"a.tif", "day1/b.tif", "day1/extra/c.tif"})
        QVERIFY(test::WriteFile(src_ + "/" + name, "RAW"));
    auto form = MakeForm();
    ModalRecorder modal;
    Run(*form);
    // Subfolders are off by default: only a.QRF is written, and no day1 folder appears in the
    // destination.
    QVERIFY(QFile::exists(dst_ + "/a.QRF") && !QFile::exists(dst_ + "/day1"));
    // The two files in subfolders are counted in the summary as not converted.
    QCOMPARE(StatusText(*form),
             QStringLiteral("変換を終了しました: 変換 1 件、失敗 0 件、サブフォルダ内の未変換 2 件"));

    // Turns subfolders on for a second run on the same form.
    form->findChild<QAction*>("MenuSubfolders")->trigger();
    Run(*form);
    // The subfolder structure is repeated under the destination.
    QVERIFY(QFile::exists(dst_ + "/day1/b.QRF") && QFile::exists(dst_ + "/day1/extra/c.QRF"));
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 3 件、失敗 0 件"));
    // Neither run showed any dialog.
    QVERIFY(modal.shown.isEmpty());
    QCOMPARE(Settings(dir_->filePath("klvj.INI")).LoadOptions().subfolders, true);
}

void TestRun::FullDiskStartsNoFurtherFile()
{
    // Five inputs, converted one at a time.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(test::WriteFile(src_ + QString("/f%1.tif").arg(i), "RAW"));
    auto form = MakeForm();
    // Atomic because the converter may be called off the GUI thread.
    std::atomic<int> called{0};
    form->SetConverter([&](const fs::path& in, const fs::path& out, const batch::ConvertOptions& options) {
        // The second call reports a full disk instead of converting.
        if (++called == 2)
            return batch::ConvertResult{batch::Outcome::NoSpace, 0, "no space left on the disk"};
        return FakeConvert(in, out, options);
    });
    ModalRecorder modal;
    Run(*form);
    // No file is started after the one that found the disk full.
    QCOMPARE(called.load(), 2);
    QCOMPARE(modal.shown.size(), 1);
    // Only f2 failed; the other three files were never started, so they are not in the report.
    QCOMPARE(modal.shown[0].report, Src("f2.tif") + "\tディスクの空き容量が足りません\n");
    // 1 converted, 1 failed and 3 not processed add up to the 5 inputs.
    QCOMPARE(
        StatusText(*form),
        QStringLiteral("ディスクの空き容量が足りないため中止しました: 変換 1 件、失敗 1 件、未処理 3 件"));
}

void TestRun::StopWithTwoWorkersFinishesTheFilesUnderWayOnly()
{
    for (int i = 1; i <= 8; ++i)
        QVERIFY(test::WriteFile(src_ + QString("/f%1.tif").arg(i), "RAW"));
    auto form = MakeForm(2);
    std::mutex mutex;
    std::set<std::string> started;
    // inFlight counts the conversions running at a given moment; mostAtOnce keeps the highest
    // count seen.
    std::atomic<int> inFlight{0}, mostAtOnce{0};
    form->SetConverter([&](const fs::path& in, const fs::path& out, const batch::ConvertOptions& options) {
        {
            std::lock_guard lock(mutex);
            started.insert(in.filename().string());
        }
        const int now = ++inFlight;
        // Raises mostAtOnce to now only if now is larger. On a failed exchange, seen is reloaded,
        // so the loop ends once a value at least as high is stored.
        for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);)
            ;
        // Keeps each conversion running for 60 ms, so files are still under way when Stop is
        // clicked.
        QThread::msleep(60);
        --inFlight;
        return FakeConvert(in, out, options);
    });
    ProgressWatch watch(form->ProgressDialog());
    // Stop is clicked when file index 2 starts.
    watch.onFileStart = [&](int index) {
        if (index == 2)
            form->ProgressDialog()->findChild<QPushButton*>("BitBtn1")->click();
    };
    ModalRecorder modal;
    Run(*form);
    // Never more than the two workers at once.
    QVERIFY(mostAtOnce.load() <= 2);
    const QStringList written = QDir(dst_).entryList({"*.QRF"}, QDir::Files);
    // Each started file has an output, so Stop ends no file halfway.
    QCOMPARE(static_cast<size_t>(written.size()), started.size()); // every file started was finished
    // Some files started after the click and some never did. The exact number depends on timing.
    QVERIFY(started.size() >= 3 && started.size() < 8);
    // For example, if 4 started, 4 are reported as not processed and the last caption shows 4
    // remaining.
    const int notStarted = 8 - static_cast<int>(started.size());
    QCOMPARE(StatusText(*form), QStringLiteral("変換を中止しました: 変換 %1 件、失敗 0 件、未処理 %2 件")
                                    .arg(started.size())
                                    .arg(notStarted));
    // The last caption shows the files that were never started as remaining.
    QCOMPARE(watch.captions.back(), ProgressCaption(notStarted));
}

void TestRun::NameInAnotherEncodingShowsItsBytesAsEscapes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps names in UTF-16: a name cannot hold the bytes of another encoding");
#endif
    // "テスト.tif" in Shift-JIS, as an old card reader or archive leaves it; not a raw file, so it is listed.
    WriteRawName(src_, "\x83\x65\x83\x58\x83\x67.tif", "foreign");
    auto form = MakeForm();
    // Records what the progress dialog shows.
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    Run(*form);
    // The name as the form shows it, in native form, spelled with escapes.
    const QString shown = Src("\\x83e\\x83X\\x83g.tif");
    // The progress label uses '/' as separator, while the report uses native form.
    QVERIFY2(watch.labels.first().endsWith("/\\x83e\\x83X\\x83g.tif"), qPrintable(watch.labels.first()));
    QCOMPARE(modal.shown.size(), 1);
    // The report line shows the escaped name.
    QCOMPARE(modal.shown[0].report, shown + "\tRAW ファイルではありません\n");
    // The first listed item shows the escaped name as well.
    QVERIFY(modal.shown[0].items[0].contains("\\x83e\\x83X\\x83g.tif"));
    // No byte of the name was turned into a replacement character.
    QVERIFY(!modal.shown[0].report.contains(QChar::ReplacementCharacter));
}

void TestRun::FolderNamedInAnotherEncodingIsReachedEveryWay_data()
{
    QTest::addColumn<QString>("way");
    // Each row reaches the same folders by a different route.
    QTest::newRow("named on the command line") << "command line";
    QTest::newRow("typed in the field, escaped") << "typed";
    QTest::newRow("as the field shows it") << "shown";
    QTest::newRow("kept in the settings file") << "settings";
    QTest::newRow("dropped on the field") << "dropped";
}

void TestRun::FolderNamedInAnotherEncodingIsReachedEveryWay()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps names in UTF-16: a name cannot hold the bytes of another encoding");
#else
    QFETCH(QString, way);
    // "写真" in Shift-JIS (8E CA 90 5E; CA 90 happens to be valid UTF-8, U+0290) as a Windows zip leaves
    // it, and a destination "テ" (83 65) that does not exist yet.
    const std::string base = dir_->path().toStdString();
    const fs::path source = fs::path(base) / "\x8e\xca\x90\x5e";
    const fs::path destination = fs::path(base) / "out\x83\x65";
    // Only the source folder is made; the destination is left to the run, except in the dropped
    // row.
    fs::create_directory(source);
    // Contents starting with RAW, so FakeConvert converts the file.
    std::ofstream(source / "a.tif", std::ios::binary) << "RAWa";
    const QString shownSource = dir_->path() + "/\\x8e\u0290^";
    const QString shownDestination = dir_->path() + "/out\\x83e";
    const QString settings = dir_->filePath("klvj.INI");
    // The settings row writes the paths' raw bytes into the file before the form reads it.
    if (way == "settings")
        QVERIFY(test::WriteFile(
            settings, "[Source]\nDirectory=" + QByteArray::fromStdString(source.native()) +
                          "\n[Destination]\nDirectory=" + QByteArray::fromStdString(destination.native()) +
                          "\n"));
    // The settings path is given in every row, but only the settings row has written a file there.
    TmainForm form(settings);
    form.SetConverter(FakeConvert);
    form.SetWorkerCount(1);
    auto* src = form.findChild<QLineEdit*>("SrcDirEdit");
    auto* dst = form.findChild<QLineEdit*>("DestDirEdit");
    if (way == "command line") {
        // FolderArgument is given the native bytes, as they would arrive on a command line.
        form.SetFolders(FolderArgument(source.native()), FolderArgument(destination.native()));
    } else if (way == "typed") {
        // Typed with every byte as an escape.
        src->setText(dir_->path() + "/\\x8e\\xca\\x90\\x5e");
        dst->setText(dir_->path() + "/out\\x83\\x65");
    } else if (way == "shown") {
        // Typed exactly as the field displays the folder.
        src->setText(shownSource);
        dst->setText(shownDestination);
    } else if (way == "dropped") {
        // The destination is dropped as a folder, so it must exist first.
        fs::create_directory(destination);
        // A file of the source onto the source field (both fields), then the destination folder onto its own.
        const auto drop = [](QLineEdit* edit, const fs::path& item) {
            QMimeData data;
            // Percent-encodes the raw bytes and leaves '/' as it is, so the URL carries the bytes
            // unchanged.
            data.setUrls({QUrl::fromEncoded(
                "file://" + QByteArray::fromStdString(item.native()).toPercentEncoding("/"))});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &dropped);
        };
        drop(src, source / "a.tif");
        // Dropping a file on the source fills both fields with its folder.
        QCOMPARE(dst->text(), shownSource);
        // Then the destination field gets its own folder.
        drop(dst, destination);
    }
    form.show();
    ModalRecorder modal;
    Run(form);
    // On failure, prints the text of the first dialog.
    QVERIFY2(modal.shown.isEmpty(), modal.shown.isEmpty() ? "" : qPrintable(modal.shown[0].text));
    QCOMPARE(StatusText(form), QStringLiteral("変換を終了しました: 変換 1 件、失敗 0 件"));
    // The output was written into the destination named by its raw bytes.
    std::ifstream output(destination / "a.QRF", std::ios::binary);
    QVERIFY(output.good());
    // Shown escaped, kept byte for byte.
    QCOMPARE(src->text(), shownSource);
    QCOMPARE(dst->text(), shownDestination);
    // The settings file holds the raw bytes of both paths.
    QVERIFY(
        test::ReadFile(settings).contains("Directory=" + QByteArray::fromStdString(source.native()) + "\n"));
    QVERIFY(test::ReadFile(settings).contains("Directory=" + QByteArray::fromStdString(destination.native()) +
                                              "\n"));
    // Loading the settings gives back paths equal to the original byte names.
    const FolderSettings kept = Settings(settings).Load();
    QCOMPARE(kept.source, source);
    QCOMPARE(kept.destination, destination);
#endif
}

void TestRun::CaptionAndGaugeFollowOneCountOfFinishedFiles()
{
    for (int i = 1; i <= 8; ++i)
        QVERIFY(test::WriteFile(src_ + QString("/f%1.tif").arg(i), "RAW"));
    // Three workers.
    auto form = MakeForm(3);
    // Files finish out of the order they start in, several at a time.
    form->SetConverter([](const fs::path& in, const fs::path& out, const batch::ConvertOptions& options) {
        // The delay depends on the name's second character. For example, f1 gives '1' (49) % 3 =
        // 1, so 15 ms; f2 gives 30 ms; f3 gives 0 ms.
        QThread::msleep(in.filename().string()[1] % 3 * 15);
        return FakeConvert(in, out, options);
    });
    TcvrtForm* dialog = form->ProgressDialog();
    auto* gauge = dialog->findChild<QProgressBar*>("CGauge");
    QStringList disagreements;
    int steps = 0;
    // At each finished file, the caption must show 8 minus the gauge value as remaining.
    connect(dialog, &TcvrtForm::FileFinished, this, [&] {
        ++steps;
        if (dialog->windowTitle() != ProgressCaption(8 - gauge->value()))
            disagreements << dialog->windowTitle() + QString(" at %1 of 8").arg(gauge->value());
    });
    ModalRecorder modal;
    Run(*form);
    // One signal for each of the 8 files.
    QCOMPARE(steps, 8);
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join('\n')));
    // The run ends with 0 remaining.
    QCOMPARE(dialog->windowTitle(), ProgressCaption(0));
}

void TestRun::VerifyOptionReachesTheConverterAndIsCounted()
{
    for (const char* name : {"a.tif", "b.tif"})
        QVERIFY(test::WriteFile(src_ + "/" + name, "RAW"));
    auto form = MakeForm();
    std::atomic<int> askedToVerify{0};
    form->SetConverter([&](const fs::path& in, const fs::path& out, const batch::ConvertOptions& options) {
        batch::ConvertResult r = FakeConvert(in, out, options);
        // Counts the calls that asked for verification.
        askedToVerify += options.verify ? 1 : 0;
        // Marks the result as verified whenever verification was asked for, so the summary can
        // count it.
        r.verified = options.verify;
        return r;
    });
    ModalRecorder modal;
    Run(*form);
    // Verification is off by default, and nothing is counted then.
    QCOMPARE(askedToVerify.load(), 0); // off by default, and then not counted
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 2 件、失敗 0 件"));
    // Turns verification on for a second run on the same form.
    form->findChild<QAction*>("MenuVerify")->trigger();
    Run(*form);
    QCOMPARE(askedToVerify.load(), 2);
    // With verification on, the summary adds the verified count.
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 2 件、失敗 0 件、検証済み 2 件"));
    // The option is written to the settings file.
    QCOMPARE(Settings(dir_->filePath("klvj.INI")).LoadOptions().verify, true);
}

void TestRun::SummaryGivesTheTimeTaken()
{
    using namespace std::chrono_literals;
    QCOMPARE(DurationText(0ms), QStringLiteral("0 秒"));
    // 125 s in the next check is 2 × 60 + 5.
    QCOMPARE(DurationText(200ms), QStringLiteral("1 秒")); // a short run never reads as nothing
    QCOMPARE(DurationText(59s), QStringLiteral("59 秒"));
    QCOMPARE(DurationText(125s), QStringLiteral("2 分 5 秒"));
    QVERIFY(test::WriteFile(src_ + "/a.tif", "RAW"));
    auto form = MakeForm();
    Run(*form);
    // After a real run, the summary starts with a time and not with "(no time)".
    QVERIFY2(!StatusText(*form).startsWith("(no time)"), qPrintable(StatusText(*form)));
}

void TestRun::OpenDestinationAfterRunAndSaveDialogStartsThere()
{
    // Contents that fail, so the run ends with the error dialog.
    QVERIFY(test::WriteFile(src_ + "/a.tif", "foreign"));
    auto form = MakeForm();
    QAction* open = form->findChild<QAction*>("MenuOpenDestination");
    // Disabled until a run has ended.
    QVERIFY(!open->isEnabled()); // nothing converted yet
    QList<QUrl> opened;
    form->SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    ModalRecorder modal;
    QString saveStart;
    // Answers every modal dialog. In the error dialog it clicks Save, which opens a file dialog.
    // The file dialog's starting folder is recorded and the dialog is rejected, so nothing is
    // saved.
    modal.answer = [&](QDialog& dialog) {
        if (auto* errors = qobject_cast<TerrForm*>(&dialog)) {
            errors->findChild<QPushButton*>("SaveButton")->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            saveStart = files->directory().absolutePath();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    };
    Run(*form);
    // The save dialog starts in the destination folder.
    QCOMPARE(saveStart, QDir(dst_).absolutePath());
    // Enabled after the run, even though no file was converted.
    QVERIFY(open->isEnabled());
    open->trigger();
    // Opens the destination folder as a local file URL.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dst_)});
}

void TestRun::ParallelRunWritesTheSameBytesAsOneAtATime()
{
#ifndef KLVJ_HAVE_SAMPLE_RAW
    QSKIP("sample_raw is not built");
#else
    // Four sample files, made with seeds 1 to 4.
    for (uint32_t i = 1; i <= 4; ++i) {
        SampleRawOptions options;
        options.seed = i;
        std::vector<uint8_t> raw;
        std::string error;
        QVERIFY2(MakeSampleRaw(options, raw, error), error.c_str());
        QVERIFY(test::WriteFile(
            src_ + QString("/IMG_%1.tif").arg(i),
            QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()))));
    }
    // [0] holds the outputs of one worker and [1] those of three.
    QList<QByteArray> outputs[2];
    for (unsigned jobs : {1u, 3u}) {
        // Removes the destination with everything in it, so each run starts with no outputs.
        QDir(dst_).removeRecursively();
        auto form = MakeForm(jobs);
        // The converter that comes with the form, not FakeConvert.
        form->SetConverter({});
        ProgressWatch watch(form->ProgressDialog());
        ModalRecorder modal;
        Run(*form);
        QVERIFY(modal.shown.isEmpty());
        // The gauge steps through 1 to 4 in order, even with three workers.
        QCOMPARE(watch.gauge, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(watch.captions.back(), ProgressCaption(0));
        for (int i = 1; i <= 4; ++i)
            outputs[jobs == 1 ? 0 : 1] << test::ReadFile(dst_ + QString("/IMG_%1.QRF").arg(i));
    }
    // Guards against two sets of empty files comparing equal.
    QVERIFY(!outputs[0][0].isEmpty());
    // Three workers write the same bytes as one, file by file.
    QCOMPARE(outputs[1], outputs[0]);
#endif
}

// Creates the application object and runs every slot above. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRun)
#include "tst_run.moc"
