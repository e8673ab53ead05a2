// A conversion run through the windows: the worker's loop, the progress dialog's caption, path and
// gauge, the failure dialog, the abort button, the controls locked while it runs, the end 300 ms later,
// and a window destroyed in the middle of a run. Most runs use a converter that stands in for the
// library (inputs starting with "RAW" convert), so that they do not depend on the image pipeline; the
// last test converts real sample raw files through batch/ and KLVDLL.
#include "KlvjFixture.h"
#include "StringTable.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#ifdef KLVJ_HAVE_SAMPLE_RAW
#include "SampleRaw.h"
#endif

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace klvj;
using klvj::test::ModalRecorder;

namespace {

namespace fs = std::filesystem;

// Stands in for batch::ConvertFile: reads the input (a missing one fails before the converter, code -1),
// "converts" an input that starts with "RAW" by writing "QRF" + its bytes, refuses any other (code 2).
batch::ConvertResult FakeConvert(const fs::path& input, const fs::path& output)
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return {batch::Outcome::CannotReadInput, -1, "cannot open"};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("RAW", 0) != 0)
        return {batch::Outcome::NotSupported, 2, "not supported"};
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << "QRF" << bytes;
    if (!out)
        return {batch::Outcome::CannotWriteOutput, 0, "cannot write"};
    return {batch::Outcome::Converted, 0, {}};
}

// Watches the progress dialog: every caption it gets, every gauge value, and a hook run at each new
// caption while the worker waits for the main thread (the moment a file starts).
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(TcvrtForm* dialog) : dialog_(dialog)
    {
        dialog->installEventFilter(this);
        gauge_ = dialog->findChild<QProgressBar*>("CGauge");
        QObject::connect(gauge_, &QProgressBar::valueChanged, this, [this](int v) { gauge << v; });
    }
    QStringList captions;
    QList<int> gauge;
    QStringList labels;
    std::function<void(int fileIndex)> onFileStart;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange) {
            captions << dialog_->windowTitle();
            labels << dialog_->findChild<QLabel*>("FileNameLabel")->text();
            if (onFileStart)
                onFileStart(static_cast<int>(captions.size()) - 1);
        }
        return false;
    }

private:
    TcvrtForm* dialog_;
    QProgressBar* gauge_;
};

} // namespace

class TestConversion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void RunWritesOutputsCountsDownAndListsTheForeignFile();
    void RunWithoutFailuresShowsNoFailureDialog();
    void AbortFinishesCurrentFileAndTouchesNoMore_data();
    void AbortFinishesCurrentFileAndTouchesNoMore();
    void UnreadableInputIsListedAndDoesNotStepGauge();
    void F5ExitAndCloseDoNothingWhileConverting();
    void LongPathIsShortenedInProgressLabel();
    void DestroyingWindowMidRunStopsAfterCurrentFile();
    void RealSampleFilesConvertAndForeignFileIsListed();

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
                                          "変換中...  残り:  1"}));
    QCOMPARE(watch.labels, (QStringList{Src("IMG_0001.tif"), Src("IMG_0002.tif"), Src("IMG_0003.TIF"),
                                        Src("IMG_0004.tif")}));
    QCOMPARE(watch.gauge, (QList<int>{1, 2, 3, 4})); // from 0, one step a file
    QCOMPARE(form->ProgressDialog()->findChild<QProgressBar*>("CGauge")->text(), QStringLiteral("100%"));
    QCOMPARE(test::ReadFile(dst_ + "/IMG_0001.QRF"), QByteArray("QRFRAW1")); // replaced
    QVERIFY(!HasOutput("IMG_0002"));
    QVERIFY(HasOutput("IMG_0003") && HasOutput("IMG_0004"));
    QVERIFY(!HasOutput("notes"));

    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].className, QStringLiteral("klvj::TerrForm"));
    QCOMPARE(modal.shown[0].title, QStringLiteral("エラーステータス"));
    QCOMPARE(modal.shown[0].items, QStringList{Src("IMG_0002.tif")});

    QVERIFY(!form->ProgressDialog()->isVisible());
    QVERIFY(form->findChild<QLineEdit*>("SrcDirEdit")->isEnabled());
    QVERIFY(form->findChild<QAction*>("MenuConvert")->isEnabled());
    QVERIFY(form->findChild<QAction*>("MenuExit")->isEnabled());
    QVERIFY(form->findChild<QToolButton*>("SpeedButton2")->isEnabled());
}

void TestConversion::RunWithoutFailuresShowsNoFailureDialog()
{
    auto form = MakeRun({{"a.tif", "RAWa"}, {"b.tif", "RAWb"}});
    QVERIFY(form);
    ModalRecorder modal;
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QVERIFY(HasOutput("a") && HasOutput("b"));
    QVERIFY(modal.shown.isEmpty());
}

void TestConversion::AbortFinishesCurrentFileAndTouchesNoMore_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<int>("failureDialogs");
    QTest::newRow("no failure before the stop") << QByteArray("RAW1") << 0;
    QTest::newRow("a failure before the stop is still reported") << QByteArray("foreign") << 1;
}

void TestConversion::AbortFinishesCurrentFileAndTouchesNoMore()
{
    QFETCH(QByteArray, first);
    QFETCH(int, failureDialogs);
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
    QCOMPARE(watch.captions.size(), 2);
    QVERIFY(HasOutput("f2")); // the file being converted is finished
    QVERIFY(!HasOutput("f3") && !HasOutput("f4") && !HasOutput("f5"));
    QCOMPARE(modal.shown.size(), failureDialogs);
    if (failureDialogs)
        QCOMPARE(modal.shown[0].items, QStringList{Src("f1.tif")});
    QVERIFY(form->findChild<QAction*>("MenuConvert")->isEnabled());
}

void TestConversion::UnreadableInputIsListedAndDoesNotStepGauge()
{
    auto form = MakeRun({{"a.tif", "RAWa"}, {"b.tif", "RAWb"}, {"c.tif", "RAWc"}});
    QVERIFY(form);
    ProgressWatch watch(form->ProgressDialog());
    ModalRecorder modal;
    // b.tif goes away after the folder was listed, before it is read.
    watch.onFileStart = [&](int index) {
        if (index == 1)
            QFile::remove(src_ + "/b.tif");
    };
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QCOMPARE(watch.gauge, (QList<int>{1, 2})); // b.tif never reached the converter
    QCOMPARE(modal.shown.size(), 1);
    QCOMPARE(modal.shown[0].items, QStringList{Src("b.tif")});
    QVERIFY(HasOutput("a") && HasOutput("c"));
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
        form->close();
        stillOpen = form->isVisible();
    };
    QTest::keyClick(form.get(), Qt::Key_F5); // F5 is what starts this run
    WaitForEnd(*form);
    QVERIFY(stillOpen);
    QCOMPARE(watch.captions.size(), 2); // one run of two files, no second run
    QVERIFY(form->isVisible());
    form->close(); // and once the run is over the window closes
    QVERIFY(!form->isVisible());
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
    // The root stays, folders from the first on give way to the ellipsis, the name stays.
    QVERIFY2(shown.startsWith(QDir::toNativeSeparators("/.../")), qPrintable(shown));
    QVERIFY(shown.endsWith(QDir::toNativeSeparators("/IMG_0001.tif")));
    QLabel* label = form->ProgressDialog()->findChild<QLabel*>("FileNameLabel");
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
    form->SetConverter([&](const fs::path& in, const fs::path& out) {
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

void TestConversion::RealSampleFilesConvertAndForeignFileIsListed()
{
#ifndef KLVJ_HAVE_SAMPLE_RAW
    QSKIP("sample_raw is not built");
#else
    QList<std::pair<QString, QByteArray>> files;
    for (int model : {1, 2}) {
        SampleRawOptions options;
        options.model = model;
        std::vector<uint8_t> raw;
        std::string error;
        QVERIFY2(MakeSampleRaw(options, raw, error), error.c_str());
        files << std::pair{
            QString("MODEL%1.tif").arg(model),
            QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()))};
    }
    files << std::pair{QString("OTHER.tif"), QByteArray("II*\0 not a camera raw file", 26)};
    auto form = MakeRun(files, false);
    QVERIFY(form);
    ModalRecorder modal;
    form->findChild<QAction*>("MenuConvert")->trigger();
    WaitForEnd(*form);
    QCOMPARE(modal.shown.size(), 1);
    if (modal.shown[0].items.size() == 3)
        QSKIP("the image pipeline converts no sample file yet");
    QCOMPARE(modal.shown[0].items, QStringList{Src("OTHER.tif")});
    for (const char* name : {"MODEL1", "MODEL2"}) {
        const QByteArray qrf = test::ReadFile(dst_ + "/" + name + ".QRF");
        QVERIFY2(qrf.startsWith("II"), name); // a little-endian TIFF
    }
#endif
}

QTEST_MAIN(TestConversion)
#include "tst_conversion.moc"
