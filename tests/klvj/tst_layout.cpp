// Every window fits its texts: each label, button, field and the menu bar gets at least the room its text
// asks for, in Japanese and in English (switched with the windows open), at the program's font, at a font
// half as large again, and (the same test run again by CTest with QT_SCALE_FACTOR=2) at twice the scale. The
// failure list and the main window can be enlarged, and what holds the text grows with them.
#include "Aboutunit.h"
#include "FailureReason.h"
#include "FormStyle.h"
#include "PhraseLabel.h"
#include "RunSummary.h"
#include "ShortenPath.h"
#include "Statform.h"
#include "StringTable.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace klvj;

namespace {

// What does not fit in window, one line per widget; empty when everything fits.
QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    const auto report = [&](QWidget* w, QSize need) {
        cut << QStringLiteral("%1 (%2): needs %3x%4, has %5x%6")
                   .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                   .arg(need.width())
                   .arg(need.height())
                   .arg(w->width())
                   .arg(w->height());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith("qt_"))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap() || label->hasHeightForWidth()) {
                if (label->heightForWidth(label->width()) > label->height())
                    report(w, {label->width(), label->heightForWidth(label->width())});
                continue;
            }
            // A label whose text is shortened to its width (a path) only needs that text's room.
            const bool shortened = label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
            const int needWidth =
                shortened ? label->fontMetrics().horizontalAdvance(label->text()) : label->sizeHint().width();
            const int hasWidth = shortened ? label->contentsRect().width() : label->width();
            if (needWidth > hasWidth || label->sizeHint().height() > label->height())
                report(w, {needWidth, label->sizeHint().height()});
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QProgressBar*>(w) ||
                   qobject_cast<QMenuBar*>(w)) {
            const QSize need = w->sizeHint();
            if (need.width() > w->width() || need.height() > w->height())
                report(w, need);
        } else if (qobject_cast<QLineEdit*>(w)) {
            if (w->sizeHint().height() > w->height())
                report(w, w->sizeHint());
        }
    }
    return cut;
}

void Settle(QWidget* window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void EveryWindowFitsItsTexts_data();
    void EveryWindowFitsItsTexts();
    void FailureListGrowsWithItsDialog();
    void LongReasonLeavesTheFileNameWhole();
    void SummaryBreaksBetweenPhrasesNeverInsideAWord();

private:
    QTemporaryDir dir_;
};

void TestLayout::EveryWindowFitsItsTexts_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese, program font") << 12 << int(Language::Japanese);
    QTest::newRow("Japanese, font 1.5 times as large") << 18 << int(Language::Japanese);
    QTest::newRow("English, program font") << 12 << int(Language::English);
    QTest::newRow("English, font 1.5 times as large") << 18 << int(Language::English);
}

void TestLayout::EveryWindowFitsItsTexts()
{
    QFETCH(int, pixelSize);
    QFETCH(int, language);
    QFont font = FormFont();
    font.setPixelSize(pixelSize);
    QApplication::setFont(font);

    TmainForm form(dir_.filePath("klvj.INI"));
    // Chosen once the windows are made, as from the menu: they must grow to the new texts.
    form.ChooseLanguage(static_cast<Language>(language));
    form.findChild<QLineEdit*>("SrcDirEdit")->setText("/home/taro/写真/RAW");
    TKLVThread::RunCounts counts;
    counts.converted = 395;
    counts.skipped = 101;
    counts.failed = 3;
    counts.notStarted = 9;
    counts.verified = 395;
    counts.elapsed = std::chrono::seconds(65);
    form.findChild<PhraseLabel*>("RunSummary")->SetPhrases(RunSummaryPhrases({counts, true, 12}));
    Settle(&form);
    QStringList cut = CutTexts(&form);

    TcvrtForm* progress = form.ProgressDialog();
    progress->StartProgress(400);
    progress->ShowCurrentFile("/home/taro/写真/2005年/秋の旅行/RAW/IMG_0001_copy.tif");
    Settle(progress);
    cut << CutTexts(progress);
    // The path's underscores and descenders: the label is as tall as its font.
    auto* name = progress->findChild<QLabel*>("FileNameLabel");
    QVERIFY(name->contentsRect().height() >= name->fontMetrics().height());
    progress->Close();

    TerrForm failures(&form);
    FailedFiles list;
    for (int i = 0; i < 38; ++i)
        list << FailedFile{QString("/home/taro/写真/RAW/IMG_%1.tif").arg(i, 4, 10, QChar('0')),
                           LoadStr(i % 2 ? 22 : 40)};
    failures.FillFailureList(list);
    Settle(&failures);
    QVERIFY2(CutTexts(&failures).isEmpty(), qPrintable(CutTexts(&failures).join('\n')));
    Settle(form.AboutDialog());
    cut << CutTexts(form.AboutDialog());
    form.AboutDialog()->hide();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    form.ChooseLanguage(Language::Japanese);
    QApplication::setFont(FormFont());
}

void TestLayout::FailureListGrowsWithItsDialog()
{
    TerrForm failures;
    FailedFiles list;
    for (int i = 0; i < 38; ++i)
        list << FailedFile{QString("/photos/a_rather_long_folder_name/RAW/IMG_%1.tif").arg(i),
                           "読み込めません"};
    failures.FillFailureList(list);
    Settle(&failures);
    QVERIFY(failures.minimumSize() != failures.maximumSize());
    auto* box = failures.findChild<QListWidget*>("ListBox1");
    const QSize before = box->size();
    failures.resize(failures.width() + 400, failures.height() + 300);
    QTRY_COMPARE(box->width(), before.width() + 400);
    QVERIFY2(box->height() >= before.height() + 250, qPrintable(QString::number(box->height())));
    // The wider list shows more of each path.
    QVERIFY2(box->item(0)->text().startsWith("/photos/a_rather_long_folder_name/"),
             qPrintable(box->item(0)->text()));
}

void TestLayout::LongReasonLeavesTheFileNameWhole()
{
    TerrForm failures;
    const QString path = "/photos/2005/秋の旅行/RAW/IMG_0005.tif";
    const QString reason =
        "壊れたファイル (" + QString("画像データが途中で終わっています。").repeated(6) + ")";
    failures.FillFailureList(
        {FailedFile{path, reason}, FailedFile{"/photos/IMG_0006.tif", "読み込めません"}});
    Settle(&failures);
    auto* box = failures.findChild<QListWidget*>("ListBox1");
    const QString line = box->item(0)->text();
    // The folders give way, then the reason; the name stays whole.
    QVERIFY2(line.startsWith("/.../") && line.contains("/IMG_0005.tif  壊れたファイル"), qPrintable(line));
    QVERIFY(box->fontMetrics().horizontalAdvance(line) <= box->width());
    QVERIFY(box->item(0)->toolTip().startsWith(path + "\n" + reason));
    QCOMPARE(box->item(1)->text(), "/photos/IMG_0006.tif  読み込めません"); // what fits stays whole
    QCOMPARE(failures.SelectedReport(), path + "\t" + reason + "\n/photos/IMG_0006.tif\t読み込めません\n");
    // Where the list is too narrow even for the name, the name gives way in its middle, as before.
    QCOMPARE(ShortestPathForm(path), QStringLiteral("/.../IMG_0005.tif"));
    QCOMPARE(ShortestPathForm("IMG_0005.tif"), QStringLiteral("IMG_0005.tif"));
}

void TestLayout::SummaryBreaksBetweenPhrasesNeverInsideAWord()
{
    RunSummaryFacts facts;
    facts.counts = {395, 101, 3, 12, 395, false, std::chrono::seconds(65)};
    facts.verify = true;
    facts.leftInSubfolders = 7;
    const QStringList phrases = RunSummaryPhrases(facts);
    QCOMPARE(phrases.join(QString()), RunSummaryText(facts));
    QVERIFY(phrases.contains(" (所要時間 1 分 5 秒)"));
    TmainForm form(dir_.filePath("klvj.INI"));
    auto* summary = form.findChild<PhraseLabel*>("RunSummary");
    summary->SetPhrases(phrases);
    Settle(&form);
    const QFontMetrics metrics(summary->font());
    for (int width = 640; width >= 300; width -= 20) {
        form.resize(width, form.height());
        QApplication::processEvents();
        // Every line is whole phrases, in order, and the window keeps room for all lines.
        qsizetype next = 0;
        for (const QString& line : summary->text().split('\n')) {
            QString whole;
            while (next < phrases.size() && whole.trimmed() != line)
                whole += phrases[next++];
            QVERIFY2(whole.trimmed() == line, qPrintable(summary->text()));
            QVERIFY(metrics.horizontalAdvance(line) <= summary->contentsRect().width());
        }
        QCOMPARE(next, phrases.size());
        QTRY_VERIFY(summary->height() >= summary->heightForWidth(summary->width()));
    }
    QVERIFY2(summary->text().count('\n') >= 1, qPrintable(summary->text())); // narrow, it did wrap
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
