// A conversion run through the windows: the worker's loop, the progress dialog's caption, path and
// gauge, the failure dialog with its reasons, the abort button, the controls locked while it runs, the
// destination made ready before the start, the summary in the status bar, the end 300 ms later, and a
// window destroyed in the middle of a run. Most runs use a converter that stands in for the
// library (inputs starting with "RAW" convert), so that they do not depend on the image pipeline; the
// last test converts real sample raw files through batch/ and KLVDLL.
#include "CopyAnimation.h"
#include "KlvjFixture.h"
#include "RunFixture.h"
#include "Statform.h"
#include "StringTable.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#ifdef KLVJ_HAVE_SAMPLE_RAW
#include "SampleRaw.h"
#endif

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace klvj;
using klvj::test::FakeConvert;
using klvj::test::ModalRecorder;
using klvj::test::ProgressWatch;
using klvj::test::StatusText;

namespace {

namespace fs = std::filesystem;

// A TIFF file whose IFD0 holds nothing but a Model text: a file of some camera, laid out by hand.
QByteArray TiffWithModel(const QByteArray& model)
{
    const auto count = static_cast<char>(model.size() + 1);
    QByteArray tiff("II*\0\x08\0\0\0", 8);                     // little-endian header, IFD0 at 8
    tiff += QByteArray("\x01\0", 2);                           // one entry
    tiff += QByteArray("\x10\x01\x02\0", 4);                   // tag 272 (Model), type 2 (ASCII)
    tiff += QByteArray(1, count) + QByteArray(3, '\0');        // value count
    tiff += QByteArray("\x1a\0\0\0", 4) + QByteArray(4, '\0'); // value at 26, no next IFD
    return tiff + model + '\0';
}

} // namespace

class TestConversion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void RunWritesOutputsCountsDownAndListsTheForeignFile();
    void RunWithoutFailuresShowsNoFailureDialogButItsCounts();
    void AbortFinishesCurrentFileAndTouchesNoMore_data();
    void AbortFinishesCurrentFileAndTouchesNoMore();
    void UnreadableInputsStillEndWithFullGaugeAndNothingLeft();
    void MissingDestinationIsCreatedWithItsParents();
    void UnusableDestinationStopsTheStartBeforeAnyFile_data();
    void UnusableDestinationStopsTheStartBeforeAnyFile();
    void F5ExitAndCloseDoNothingWhileConverting();
    void CloseDuringRunAsksThenStopsWaitsAndCloses();
    void StopSaysHowManyFilesItWaitsFor();
    void LongPathIsShortenedInProgressLabel();
    void DestroyingWindowMidRunStopsAfterCurrentFile();
    void RealSampleFilesConvertAndFailuresGiveTheirReasons();
    void FailureListCopiesSelectedLinesAndSavesWholeReport();

private:
    // Makes the source folder with files name -> content, and a main window pointing at it.
    std::unique_ptr<TmainForm> MakeRun(const QList<std::pair<QString, QByteArray>>& files,
                                       bool fakeConverter = true);
    void WaitForEnd(TmainForm& form) { QTRY_VERIFY_WITH_TIMEOUT(!form.Converting(), 30000); }
    QString Src(const QString& name) const { return QDir::toNativeSeparators(src_ + "/" + name); }
    bool HasOutput(const QString& base) const { return QFile::exists(dst_ + "/" + base + ".QRF"); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString src_;
    QString dst_;
};

void TestConversion::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    src_ = dir_->filePath("raw");
    dst_ = dir_->filePath("qrf");
    QVERIFY(QDir().mkpath(src_) && QDir().mkpath(dst_));
}

void TestConversion::cleanup()
{
    dir_.reset();
}

std::unique_ptr<TmainForm> TestConversion::MakeRun(const QList<std::pair<QString, QByteArray>>& files,
                                                   bool fakeConverter)
{
    for (const auto& [name, bytes] : files)
        if (!test::WriteFile(src_ + "/" + name, bytes))
            return nullptr;
    auto form = std::make_unique<TmainForm>(dir_->filePath("klvj.INI"));
    if (fakeConverter)
        form->SetConverter(FakeConvert);
    // One at a time, so that the order of captions and the file a stop leaves are fixed.
    form->SetWorkerCount(1);
    form->findChild<QLineEdit*>("SrcDirEdit")->setText(src_);
    form->findChild<QLineEdit*>("DestDirEdit")->setText(dst_);
    form->show();
    return form;
}

void TestConversion::RunWritesOutputsCountsDownAndListsTheForeignFile()
{
    auto form = MakeRun({{"IMG_0001.tif", "RAW1"},
                         {"IMG_0002.tif", "JPEG from another camera"},
                         {"IMG_0003.TIF", "RAW3"},
                         {"IMG_0004.tif", "RAW4"},
                         {"notes.txt", "RAW but not a .tif"}});
    QVERIFY(form);
    QVERIFY(test::WriteFile(dst_ + "/IMG_0001.QRF", "stale output from an earlier run"));
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    bool lockedDuringRun = false;
    watch.onFileStart = [&](int) {
        lockedDuringRun = form->ProgressDialog()->isVisible() &&
                          !form->findChild<QLineEdit*>("SrcDirEdit")->isEnabled() &&
                          !form->findChild<QAction*>("MenuConvert")->isEnabled();
    };
    form->findChild<QToolButton*>("ConvertToolButton")->click();
    QVERIFY(form->Converting());
    WaitForEnd(*form);

    QVERIFY(lockedDuringRun);
    QCOMPARE(watch.captions, (QStringList{"変換中...  残り:  4", "変換中...  残り:  3", "変換中...  残り:  2",
                                          "変換中...  残り:  1", "変換中...  残り:  0"}));
#ifdef Q_OS_WIN
    // The temporary folder on Windows (C:\users\<name>\Temp\...) is wider than the label: the label
    // shows the path shortened, the file name whole.
    const QStringList names{"IMG_0001.tif", "IMG_0002.tif", "IMG_0003.TIF", "IMG_0004.tif"};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(watch.labels[i] == Src(names[i]) ||
                     (watch.labels[i].contains("...") && watch.labels[i].endsWith("\\" + names[i])),
                 qPrintable(watch.labels[i]));
#else
    QCOMPARE(watch.labels.mid(0, 4), (QStringList{Src("IMG_0001.tif"), Src("IMG_0002.tif"),
                                                  Src("IMG_0003.TIF"), Src("IMG_0004.tif")}));
#endif
    QCOMPARE(watch.gauge, (QList<int>{1, 2, 3, 4})); // from 0, one step a file
    QCOMPARE(form->ProgressDialog()->findChild<QProgressBar*>("CGauge")->text(), QStringLiteral("100%"));
    QCOMPARE(test::ReadFile(dst_ + "/IMG_0001.QRF"), QByteArray("QRFRAW1")); // replaced
    QVERIFY(!HasOutput("IMG_0002"));
    QVERIFY(HasOutput("IMG_0003") && HasOutput("IMG_0004"));
    QVERIFY(!HasOutput("notes"));

    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].className, QStringLiteral("klvj::TerrForm"));
    QCOMPARE(modal.shown[0].title, QStringLiteral("エラーステータス"));
    QCOMPARE(modal.shown[0].report, Src("IMG_0002.tif") + "\tRAW ファイルではありません\n");
    QCOMPARE(modal.shown[0].items.size(), 1); // the line as shown: the path fitted beside the reason
    const QString line = modal.shown[0].items[0];
    const QString reason = "  RAW ファイルではありません";
#ifdef Q_OS_WIN
    // The long temporary folder gives way first; the name stays whole, and where even then the line is
    // too narrow (other fonts), the reason's end is cut (it is whole in the tooltip).
    const qsizetype name = line.indexOf("IMG_0002.tif  ");
    QVERIFY2(name > 0, line.toUtf8().constData());
    const QString shownReason = line.mid(name + QStringLiteral("IMG_0002.tif").size());
    QVERIFY2(shownReason == reason ||
                 (shownReason.endsWith(u'…') && reason.startsWith(shownReason.chopped(1))),
             line.toUtf8().constData());
#else
    QVERIFY2(line.endsWith("IMG_0002.tif" + reason), line.toUtf8().constData());
#endif
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 3 件、失敗 1 件"));

    QVERIFY(!form->ProgressDialog()->isVisible());
    QVERIFY(form->findChild<QLineEdit*>("SrcDirEdit")->isEnabled());
    QVERIFY(form->findChild<QAction*>("MenuConvert")->isEnabled());
    QVERIFY(form->findChild<QAction*>("MenuExit")->isEnabled());
    QVERIFY(form->findChild<QToolButton*>("SpeedButton2")->isEnabled());
}

void TestConversion::RunWithoutFailuresShowsNoFailureDialogButItsCounts()
{
    auto form = MakeRun({{"a.tif", "RAWa"}, {"b.tif", "RAWb"}});
    QVERIFY(form);
    ModalRecorder modal;
    form->findChild<QAction*>("MenuConvert")->trigger();
    // The folders are kept as the run starts, not only when the program ends.
    QCOMPARE(test::ReadFile(dir_->filePath("klvj.INI")),
             "[Source]\nDirectory=" + QDir::toNativeSeparators(src_).toUtf8() +
                 "\n[Destination]\nDirectory=" + QDir::toNativeSeparators(dst_).toUtf8() + "\n");
    WaitForEnd(*form);
    QVERIFY(HasOutput("a") && HasOutput("b"));
    QVERIFY(modal.shown.isEmpty());
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 2 件、失敗 0 件"));
}

void TestConversion::AbortFinishesCurrentFileAndTouchesNoMore_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<int>("failureDialogs");
    QTest::addColumn<QString>("summary");
    QTest::newRow("no failure before the stop")
        << QByteArray("RAW1") << 0 << QStringLiteral("変換を中止しました: 変換 2 件、失敗 0 件、未処理 3 件");
    QTest::newRow("a failure before the stop is still reported")
        << QByteArray("foreign") << 1
        << QStringLiteral("変換を中止しました: 変換 1 件、失敗 1 件、未処理 3 件");
}

void TestConversion::AbortFinishesCurrentFileAndTouchesNoMore()
{
    QFETCH(QByteArray, first);
    QFETCH(int, failureDialogs);
    QFETCH(QString, summary);
    auto form = MakeRun(
        {{"f1.tif", first}, {"f2.tif", "RAW2"}, {"f3.tif", "RAW3"}, {"f4.tif", "RAW4"}, {"f5.tif", "RAW5"}});
    QVERIFY(form);
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    bool hiddenAtOnce = false;
    watch.onFileStart = [&](int index) {
        if (index != 1)
            return;
        // The second file has just started; the worker waits until this returns.
        form->ProgressDialog()->findChild<QPushButton*>("BitBtn1")->click();
        hiddenAtOnce = !form->ProgressDialog()->isVisible();
    };
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);

    QVERIFY(hiddenAtOnce);
    QCOMPARE(watch.captions.size(), 3);
    QCOMPARE(watch.captions.back(), QStringLiteral("変換中...  残り:  3")); // what the stop left undone
    QVERIFY(HasOutput("f2")); // the file being converted is finished
    QVERIFY(!HasOutput("f3") && !HasOutput("f4") && !HasOutput("f5"));
    QCOMPARE(modal.shown.size(), failureDialogs);
    if (failureDialogs)
        QCOMPARE(modal.shown[0].report, Src("f1.tif") + "\tRAW ファイルではありません\n");
    QCOMPARE(StatusText(*form), summary);
    QVERIFY(form->findChild<QAction*>("MenuConvert")->isEnabled());
}

void TestConversion::UnreadableInputsStillEndWithFullGaugeAndNothingLeft()
{
    auto form = MakeRun({{"a.tif", "RAWa"}, {"b.tif", "RAWb"}, {"c.tif", "RAWc"}});
    QVERIFY(form);
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    // Every file goes away after the folder was listed, before it is read.
    watch.onFileStart = [&](int index) {
        if (index < 3)
            QFile::remove(src_ + "/" + QChar(u'a' + index) + ".tif");
    };
    bool stillLookedBusy = true;
    modal.answer = [&](QDialog&) {
        // The failure list comes after the run has visibly ended.
        TcvrtForm* progress = form->ProgressDialog();
        stillLookedBusy = progress->findChild<CopyAnimation*>("Animate1")->Active() ||
                          progress->findChild<QPushButton*>("BitBtn1")->isEnabled();
        return int(QDialog::Accepted);
    };
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QCOMPARE(watch.gauge, (QList<int>{1, 2, 3}));
    QCOMPARE(form->ProgressDialog()->findChild<QProgressBar*>("CGauge")->text(), QStringLiteral("100%"));
    QCOMPARE(watch.captions.back(), QStringLiteral("変換中...  残り:  0"));
    QVERIFY(!stillLookedBusy);
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].report, Src("a.tif") + "\t読み込めません\n" + Src("b.tif") +
                                        "\t読み込めません\n" + Src("c.tif") + "\t読み込めません\n");
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 0 件、失敗 3 件"));
}

void TestConversion::MissingDestinationIsCreatedWithItsParents()
{
    dst_ = dir_->filePath("new/and/deeper");
    auto form = MakeRun({{"a.tif", "RAWa"}});
    QVERIFY(form);
    ModalRecorder modal;
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QVERIFY(modal.shown.isEmpty());
    QVERIFY(HasOutput("a"));
}

void TestConversion::UnusableDestinationStopsTheStartBeforeAnyFile_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("message");
    QTest::newRow("a file where a parent folder should be") << "afile/sub" << 26;
    QTest::newRow("the destination is a file") << "afile" << 26;
    QTest::newRow("a folder without write permission") << "readonly" << 27;
}

void TestConversion::UnusableDestinationStopsTheStartBeforeAnyFile()
{
    QFETCH(QString, destination);
    QFETCH(int, message);
#ifdef Q_OS_WIN
    if (message == 27)
        QSKIP(
            "Windows folders have no write permission bit (their read-only attribute does not stop writes)");
#else
    if (message == 27 && geteuid() == 0)
        QSKIP("permissions do not bind root");
#endif
    QVERIFY(test::WriteFile(dir_->filePath("afile"), "not a folder"));
    QVERIFY(QDir().mkpath(dir_->filePath("readonly")));
    QVERIFY(QFile::setPermissions(dir_->filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner));
    dst_ = dir_->filePath(destination);
    auto form = MakeRun({{"a.tif", "RAWa"}, {"b.tif", "RAWb"}});
    QVERIFY(form);
    std::atomic<int> converted{0};
    form->SetConverter([&](const fs::path& in, const fs::path& out, const batch::ConvertOptions&) {
        ++converted;
        return FakeConvert(in, out);
    });
    ModalRecorder modal;
    form->findChild<QAction*>("MenuConvert")->trigger();
    QFile::setPermissions(dir_->filePath("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!form->Converting());
    QVERIFY(!form->ProgressDialog()->isVisible());
    QCOMPARE(converted.load(), 0);
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].icon, QMessageBox::Warning);
    QCOMPARE(modal.shown[0].text, LoadStr(message).arg(QDir::toNativeSeparators(dst_)));
    QVERIFY(form->findChild<QAction*>("MenuConvert")->isEnabled()); // the user can name another folder
}

void TestConversion::F5ExitAndCloseDoNothingWhileConverting()
{
    auto form = MakeRun({{"a.tif", "RAWa"}, {"b.tif", "RAWb"}});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    bool stillOpen = false;
    watch.onFileStart = [&](int index) {
        if (index != 0)
            return;
        QTest::keyClick(form.get(), Qt::Key_F5);
        form->findChild<QAction*>("MenuExit")->trigger();
        form->findChild<QToolButton*>("ConvertToolButton")->click();
        modal.answer = [](QDialog&) { return int(QMessageBox::No); };
        form->close(); // asked whether to stop and close: no
        stillOpen = form->isVisible();
    };
    QTest::keyClick(form.get(), Qt::Key_F5); // F5 is what starts this run
    WaitForEnd(*form);
    QVERIFY(stillOpen);
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].title, LoadStr(221));
    QCOMPARE(modal.shown[0].text, LoadStr(220));
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 2 件、失敗 0 件")); // not stopped
    QCOMPARE(watch.captions.size(), 3); // one run of two files and its end, no second run
    QVERIFY(form->isVisible());
    form->close(); // and once the run is over the window closes
    QVERIFY(!form->isVisible());
}

void TestConversion::CloseDuringRunAsksThenStopsWaitsAndCloses()
{
    auto form = MakeRun({{"f1.tif", "RAW1"}, {"f2.tif", "RAW2"}, {"f3.tif", "RAW3"}});
    QVERIFY(form);
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    modal.answer = [](QDialog&) { return int(QMessageBox::Yes); };
    QString waiting;
    bool openWhileWaiting = false;
    watch.onFileStart = [&](int index) {
        if (index != 0)
            return;
        form->close(); // the first file is under way; the worker waits for this to return
        waiting = StatusText(*form);
        openWhileWaiting = form->isVisible() && !form->ProgressDialog()->isVisible();
    };
    form->findChild<QAction*>("MenuConvert")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000); // closed once the file under way is written
    QVERIFY(!form->Converting());
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].text, LoadStr(220));
    QVERIFY(openWhileWaiting);
    QCOMPARE(waiting, "(no time) 変換を中止して終了します: 変換中の 1 件が終わるのを待っています...");
    QCOMPARE(test::ReadFile(dst_ + "/f1.QRF"), QByteArray("QRFRAW1"));
    QVERIFY(!HasOutput("f2") && !HasOutput("f3"));
}

void TestConversion::StopSaysHowManyFilesItWaitsFor()
{
    auto form = MakeRun({{"f1.tif", "RAW1"}, {"f2.tif", "RAW2"}, {"f3.tif", "RAW3"}, {"f4.tif", "RAW4"}});
    QVERIFY(form);
    form->SetWorkerCount(2);
    // Each of the first two files is held until the test lets it go.
    std::atomic<bool> release1{false}, release2{false};
    form->SetConverter([&](const fs::path& in, const fs::path& out, const batch::ConvertOptions&) {
        std::atomic<bool>& gate = in.filename() == "f1.tif" ? release1 : release2;
        while (!gate.load())
            QThread::msleep(5);
        return FakeConvert(in, out);
    });
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    watch.onFileStart = [&](int index) {
        if (index == 1) // both files under way
            form->ProgressDialog()->findChild<QPushButton*>("BitBtn1")->click();
    };
    form->findChild<QAction*>("MenuConvert")->trigger();
    const QString stopping = "(no time) " + LoadStr(222);
    QTRY_COMPARE(StatusText(*form), stopping + LoadStr(224).arg(2));
    QVERIFY(!form->findChild<QLineEdit*>("SrcDirEdit")->isEnabled()); // still greyed, and says why
    release1 = true;
    QTRY_COMPARE(StatusText(*form), stopping + LoadStr(224).arg(1));
    release2 = true;
    WaitForEnd(*form);
    QCOMPARE(StatusText(*form), QStringLiteral("変換を中止しました: 変換 2 件、失敗 0 件、未処理 2 件"));
}

void TestConversion::LongPathIsShortenedInProgressLabel()
{
    const QString deep = "a_rather_long_folder_name/another_long_folder_name/and_one_more_folder_here";
    QVERIFY(QDir(src_).mkpath(deep));
    src_ += "/" + deep;
    auto form = MakeRun({{"IMG_0001.tif", "RAW"}});
    QVERIFY(form);
    ProgressWatch watch(form->ProgressDialog());
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QCOMPARE(watch.labels.size(), 1);
    const QString shown = watch.labels[0];
    // The root stays (the drive on Windows), folders from the first on give way to the ellipsis, the
    // name stays.
#ifdef Q_OS_WIN
    const QString root = src_.left(3);
#else
    const QString root = "/";
#endif
    QVERIFY2(shown.startsWith(QDir::toNativeSeparators(root + ".../")), qPrintable(shown));
    QVERIFY(shown.endsWith(QDir::toNativeSeparators("/IMG_0001.tif")));
    QLabel* label = form->ProgressDialog()->findChild<QLabel*>("FileNameLabel");
    QCOMPARE(label->toolTip(), Src("IMG_0001.tif")); // the whole path on demand
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
    QVERIFY(label->fontMetrics().horizontalAdvance(Src("IMG_0001.tif")) > label->width());
}

void TestConversion::DestroyingWindowMidRunStopsAfterCurrentFile()
{
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 1; i <= 6; ++i)
        files << std::pair{QString("f%1.tif").arg(i), QByteArray("RAW")};
    auto form = MakeRun(files);
    QVERIFY(form);
    std::atomic<int> started{0};
    // A converter that is slow enough for the window to go while a file is in hand.
    form->SetConverter([&](const fs::path& in, const fs::path& out, const batch::ConvertOptions&) {
        ++started;
        QThread::msleep(50);
        return FakeConvert(in, out);
    });
    form->findChild<QAction*>("MenuConvert")->trigger();
    QTRY_VERIFY(started.load() >= 2);
    form.reset(); // the program ends in the middle of the run: no hang, no crash
    const int converted = static_cast<int>(QDir(dst_).entryList({"*.QRF"}, QDir::Files).size());
    QVERIFY(converted >= 1 && converted < 6);
    QCOMPARE(converted, started.load()); // every file that started was finished, no later one begun
    QVERIFY(QFile::exists(dir_->filePath("klvj.INI")));
}

void TestConversion::RealSampleFilesConvertAndFailuresGiveTheirReasons()
{
#ifndef KLVJ_HAVE_SAMPLE_RAW
    QSKIP("sample_raw is not built");
#else
    QList<std::pair<QString, QByteArray>> files;
    QByteArray model1;
    for (int model : {1, 2}) {
        SampleRawOptions options;
        options.model = model;
        std::vector<uint8_t> raw;
        std::string error;
        QVERIFY2(MakeSampleRaw(options, raw, error), error.c_str());
        const QByteArray bytes(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
        files << std::pair{QString("MODEL%1.tif").arg(model), bytes};
        if (model == 1)
            model1 = bytes;
    }
    {
        // A ZYL T7100C file whose raw strip is no JPEG stream.
        SampleRawOptions options;
        SampleContent content = MakeSampleContent(options);
        const std::string junk = "no lossless JPEG stream here";
        content.rawStream.assign(junk.begin(), junk.end());
        std::vector<uint8_t> raw;
        std::string error;
        QVERIFY2(WriteSampleRaw(options, content, raw, error), error.c_str());
        files << std::pair{QString("DAMAGED.tif"), QByteArray(reinterpret_cast<const char*>(raw.data()),
                                                              static_cast<qsizetype>(raw.size()))};
    }
    files << std::pair{QString("GONE.tif"), model1}
          << std::pair{QString("NOTRAW.tif"), QByteArray("GIF89a, not a camera raw file")}
          // A TIFF header and then nothing that holds: a raw file cut short, damaged.
          << std::pair{QString("CUT.tif"), QByteArray("II*\0 cut short after the header", 32)}
          << std::pair{QString("OTHER.tif"), TiffWithModel("OTHER CAM X")}
          // An interrupted copy, and an input whose output's name a folder has taken.
          << std::pair{QString("EMPTY.tif"), QByteArray()} << std::pair{QString("INWAY.tif"), model1};
    QVERIFY(QDir().mkpath(dst_ + "/INWAY.QRF"));
    auto form = MakeRun(files, false);
    QVERIFY(form);
    ProgressWatch watch(form->ProgressDialog());
    watch.onFileStart = [&](int index) {
        if (index == 1)
            QFile::remove(src_ + "/GONE.tif"); // listed, then gone before it is read
    };
    ModalRecorder modal;
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].report,
             Src("CUT.tif") + "\t壊れたファイル\n" + Src("DAMAGED.tif") + "\t壊れたファイル\n" +
                 Src("EMPTY.tif") + "\t空のファイル (0 バイト。コピーが途中で止まった可能性があります)\n" +
                 Src("GONE.tif") + "\t読み込めません (見つかりません)\n" + Src("INWAY.tif") +
                 "\t出力先に同じ名前のフォルダがあります\n" + Src("NOTRAW.tif") +
                 "\tRAW ファイルではありません\n" + Src("OTHER.tif") +
                 "\t対応していないカメラのファイル (OTHER CAM X)\n");
    for (const char* name : {"MODEL1", "MODEL2"}) {
        const QByteArray qrf = test::ReadFile(dst_ + "/" + name + ".QRF");
        QVERIFY2(qrf.startsWith("II"), name); // a little-endian TIFF
    }
    QCOMPARE(StatusText(*form), QStringLiteral("変換を終了しました: 変換 2 件、失敗 7 件"));
#endif
}

void TestConversion::FailureListCopiesSelectedLinesAndSavesWholeReport()
{
    const FailedFiles failures{{"/photos/raw/A.tif", "壊れたファイル"},
                               {"/photos/raw/B.tif", "読み込めません"}};
    TerrForm form;
    form.FillFailureList(failures);
    auto* list = form.findChild<QListWidget*>("ListBox1");
    const QString all = "/photos/raw/A.tif\t壊れたファイル\n/photos/raw/B.tif\t読み込めません\n";

    form.findChild<QPushButton*>("CopyButton")->click(); // nothing selected: every line
    QCOMPARE(QGuiApplication::clipboard()->text(), all);
    list->item(1)->setSelected(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/photos/raw/B.tif\t読み込めません\n"));

    const QString saved = dir_->filePath("report.txt");
    ModalRecorder modal;
    modal.answer = [&](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(saved);
        return int(QDialog::Accepted);
    };
    form.findChild<QPushButton*>("SaveButton")->click();
    QString saidInFile = all; // the whole report, selection or not, in the system's line ends
#ifdef Q_OS_WIN
    saidInFile.replace("\n", "\r\n");
#endif
    QCOMPARE(QString::fromUtf8(test::ReadFile(saved)), saidInFile);

    modal.answer = [&](QDialog& dialog) { // a place that cannot be written: said so
        if (auto* files = qobject_cast<QFileDialog*>(&dialog))
            files->selectFile(dir_->filePath("afile/report.txt"));
        return int(QDialog::Accepted);
    };
    QVERIFY(test::WriteFile(dir_->filePath("afile"), "not a folder"));
    form.findChild<QPushButton*>("SaveButton")->click();
    QCOMPARE(modal.shown.size(), 3);
    QCOMPARE(modal.shown[2].icon, QMessageBox::Warning);
    QVERIFY(modal.shown[2].text.startsWith(LoadStr(35).section(u'\n', 0, 0)));
}

QTEST_MAIN(TestConversion)
#include "tst_conversion.moc"
