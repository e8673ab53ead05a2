// Texts and files behind the windows: the string table as the program shows it in both languages, hint
// halves, the progress caption, the causes of system errors, path shortening, the settings file's place,
// the language setting and the INI file itself.
#include "FailureReason.h"
#include "IniFile.h"
#include "KlvjFixture.h"
#include "PathText.h"
#include "Settings.h"
#include "ShortenPath.h"
#include "StringTable.h"
#include "SystemErrorText.h"
#include "cvrtUnit.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <set>

using namespace klvj;

namespace {

// The program's texts that carry meaning beyond their words: the placeholders QString::arg fills, the
// hint's bar, the menu accelerator and the line breaks of a message.
struct TextShape {
    // A set, so a placeholder used twice counts once and the order in which a translation uses
    // them does not matter. Only one digit is matched, so "%10" would be read as "%1".
    std::set<QString> placeholders;
    // The bar is where GetShortHint and GetLongHint split a hint, so a translation must keep the
    // same number of them.
    qsizetype bars = 0;
    bool accelerator = false;
    qsizetype lineBreaks = 0;
    // The defaulted comparison checks every field, so a difference in any one of the four makes
    // two texts unequal in shape.
    bool operator==(const TextShape&) const = default;
};

// Counts the marks of a text rather than reading its words. For example, "&File|Opens %1\n" gives
// the placeholder set {"%1"}, one bar, an accelerator and one line break.
TextShape ShapeOf(const QString& text)
{
    TextShape shape;
    // Static, so the pattern is built once for all calls.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
        shape.placeholders.insert(m.captured());
    shape.bars = text.count(u'|');
    // Only whether an ampersand is present is kept, not how many there are.
    shape.accelerator = text.contains(u'&');
    shape.lineBreaks = text.count(u'\n');
    return shape;
}

// Kana, kanji and full-width forms: text an English reader cannot read.
bool HasJapanese(const QString& text)
{
    // Looks at UTF-16 code units. The first range runs from CJK punctuation through kana to the
    // unified ideographs, and the second covers the half-width and full-width forms. Characters
    // outside the basic plane arrive as surrogates and are not counted.
    for (const QChar c : text)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
            (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
            return true;
    // Empty text holds no Japanese.
    return false;
}

} // namespace

// Slots run in the order they are declared, and the tests that switch the language switch it back
// before their checks.
class TestTexts : public QObject {
    Q_OBJECT
private slots:
    void StringTableKeepsTextsByteForByte_data();
    void StringTableKeepsTextsByteForByte();
    void JapaneseTextsStayAsTheyWereBeforeEnglish();
    void EveryTextHasAnEnglishFormOfTheSameShape();
    void EnglishTextsHoldNoJapanese();
    void UnknownStringIdGivesEmptyText();
    void LanguageCodesReadAsTheSettingsAndCommandLineGiveThem_data();
    void LanguageCodesReadAsTheSettingsAndCommandLineGiveThem();
    void LanguageKeptInTheOptionsSectionBesideTheOthers();
    void SystemErrorCausesWordedInTheProgramsLanguage_data();
    void SystemErrorCausesWordedInTheProgramsLanguage();
    void UncommonSystemErrorKeepsTheSystemsText();
    void EnglishReasonsAndCaption();
    void HintSplitsAtTheBarOrIsUsedWhole_data();
    void HintSplitsAtTheBarOrIsUsedWhole();
    void ProgressCaptionHasTwoSpacesBeforeTheCount();
    void ShortenPathKeepsRootAndFileName_data();
    void ShortenPathKeepsRootAndFileName();
    void ShortenPathElidesNameInItsMiddleWhenNothingElseFits_data();
    void ShortenPathElidesNameInItsMiddleWhenNothingElseFits();
    void ExtensionReplacedOnlyInTheFileName_data();
    void ExtensionReplacedOnlyInTheFileName();
    void SettingsBesideProgramOnlyWhenPortableIniIsThere();
    void FailureReasonNamesWhatWentWrong_data();
    void FailureReasonNamesWhatWentWrong();
    void IniValuesComeBackExactly_data();
    void IniValuesComeBackExactly();
    void IniWriteKeepsOtherSectionsAndKeys();
    void IniReadsWindowsFileCaseInsensitively();
    void IniMissingFileGivesDefault();
    void EscapedPathTextReadsBackAsTheSameBytes_data();
    void EscapedPathTextReadsBackAsTheSameBytes();
    void SettingsKeepFolderBytesThatAreNotUtf8();
};

// Each row pairs a string id with the exact UTF-8 its text must have in the current language.
void TestTexts::StringTableKeepsTextsByteForByte_data()
{
    // The UTF-8 bytes, written out so that a change of the source file's encoding cannot hide here.
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("utf8");
    // The trailing space belongs to the text, and the byte comparison would catch it if it were
    // trimmed.
    QTest::newRow("4 progress caption, trailing space")
        << 4 << QByteArray("\xe5\xa4\x89\xe6\x8f\x9b\xe4\xb8\xad...  \xe6\xae\x8b\xe3\x82\x8a: ");
    QTest::newRow("3 warning caption") << 3 << QByteArray("\xe8\xad\xa6\xe5\x91\x8a");
    QTest::newRow("52 abort") << 52 << QByteArray("\xe4\xb8\xad\xe6\xad\xa2");
    QTest::newRow("101 menu File with accelerator")
        << 101 << QByteArray("\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab(&F)");
    QTest::newRow("50 OK") << 50 << QByteArray("OK");
}

void TestTexts::StringTableKeepsTextsByteForByte()
{
    QFETCH(int, id);
    QFETCH(QByteArray, utf8);
    // With no language given, LoadStr answers in the program's current language, which these rows
    // expect to be Japanese.
    QCOMPARE(LoadStr(id).toUtf8(), utf8);
}

void TestTexts::JapaneseTextsStayAsTheyWereBeforeEnglish()
{
    // The table as it was before the English texts came, checked in as a file: no Japanese text may change
    // by a byte, nor go missing.
    QFile copy(QStringLiteral(":/japanese_strings.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    int compared = 0;
    while (!copy.atEnd()) {
        // Drops the line's last byte, which is its newline.
        const QByteArray line = copy.readLine().chopped(1);
        // Blank lines and lines starting with '#' are notes in the copy, not entries.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        // An id must stand before the tab; on failure the whole line is shown.
        QVERIFY2(tab > 0, line.constData());
        const int id = line.left(tab).toInt();
        // The copy writes a line break inside a text as the two characters backslash and n, so
        // they are turned back before comparing.
        const QByteArray text = line.mid(tab + 1).replace("\\n", "\n");
        QCOMPARE(LoadStr(id, Language::Japanese).toUtf8(), text);
        ++compared;
    }
    // The fixed count makes a line dropped from the copy fail the test as well as a changed one.
    QCOMPARE(compared, 79);
}

void TestTexts::EveryTextHasAnEnglishFormOfTheSameShape()
{
    const std::vector<int> japanese = StringIds(Language::Japanese);
    const std::vector<int> english = StringIds(Language::English);
    // The two languages must have texts for exactly the same ids; comparing sets ignores the order
    // StringIds returns them in.
    QCOMPARE(std::set<int>(english.begin(), english.end()), std::set<int>(japanese.begin(), japanese.end()));
    for (const int id : japanese) {
        const QString ja = LoadStr(id, Language::Japanese);
        const QString en = LoadStr(id, Language::English);
        QVERIFY2(!en.isEmpty(), qPrintable(QString::number(id)));
        // A translation must keep the placeholders QString::arg fills, the hint bar, the
        // accelerator and the line breaks. On failure the message shows the id and both texts.
        QVERIFY2(ShapeOf(en) == ShapeOf(ja), qPrintable(QStringLiteral("%1: %2 / %3").arg(id).arg(ja, en)));
    }
}

void TestTexts::EnglishTextsHoldNoJapanese()
{
    // The one exception: the item that switches back, named in its own language.
    constexpr int kJapaneseItem = 161;
    // Every English text except the one item is checked.
    for (const int id : StringIds(Language::English))
        if (id != kJapaneseItem)
            QVERIFY2(!HasJapanese(LoadStr(id, Language::English)),
                     qPrintable(QStringLiteral("%1: %2").arg(id).arg(LoadStr(id, Language::English))));
    // The exception is checked too, so the test notices if that item stops being Japanese.
    QVERIFY(HasJapanese(LoadStr(kJapaneseItem, Language::English)));
}

void TestTexts::LanguageCodesReadAsTheSettingsAndCommandLineGiveThem_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("language"); // -1: not a language
    QTest::newRow("ja") << QByteArray("ja") << int(Language::Japanese);
    QTest::newRow("en") << QByteArray("en") << int(Language::English);
    // Surrounding spaces and upper case are accepted.
    QTest::newRow("upper case, spaces") << QByteArray(" EN ") << int(Language::English);
    // Only the bare code is read; a locale name such as en_US is not a language here.
    QTest::newRow("a locale name") << QByteArray("en_US") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestTexts::LanguageCodesReadAsTheSettingsAndCommandLineGiveThem()
{
    QFETCH(QByteArray, code);
    QFETCH(int, language);
    const std::optional<Language> read = LanguageFromCode(code.toStdString());
    QCOMPARE(read ? int(*read) : -1, language);
    // Round trip: the code written for a language reads back as that same language.
    if (read)
        QCOMPARE(LanguageFromCode(LanguageCode(*read).toStdString()), read);
}

void TestTexts::LanguageKeptInTheOptionsSectionBesideTheOthers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KLV.INI");
    // The file does not exist yet; Settings works from its path alone.
    const Settings settings(path);
    QCOMPARE(settings.LoadLanguage(), Language::Japanese); // no file: the default
    // Default run options write Overwrite=1, Subfolders=0 and Verify=0.
    QVERIFY(settings.SaveOptions(RunOptions{}));
    QVERIFY(settings.SaveLanguage(Language::English));
    QCOMPARE(settings.LoadLanguage(), Language::English);
    // The language key must follow the other options in the same [Options] section, in this order.
    QVERIFY(test::ReadFile(path).contains("[Options]\nOverwrite=1\nSubfolders=0\nVerify=0\nLanguage=en\n"));
    // The file is replaced wholesale, so only the unknown code is left to read.
    QVERIFY(test::WriteFile(path, "[Options]\nLanguage=fr\n"));
    QCOMPARE(settings.LoadLanguage(), Language::Japanese); // a code it does not know: the default
}

void TestTexts::SystemErrorCausesWordedInTheProgramsLanguage_data()
{
    QTest::addColumn<int>("code"); // an errno value, or a Windows error number on Windows
    // Picks the category: a Windows error number means something only in std::system_category, an
    // errno value in std::generic_category.
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("japanese");
    QTest::addColumn<QString>("english");
    // Some causes share one wording: EACCES with EPERM, and EMFILE with ENFILE further on.
    QTest::newRow("EACCES") << EACCES << false << "アクセス権がありません"
                            << "permission denied";
    QTest::newRow("EPERM") << EPERM << false << "アクセス権がありません"
                           << "permission denied";
    QTest::newRow("ENOENT") << ENOENT << false << "見つかりません"
                            << "not found";
    QTest::newRow("EROFS") << EROFS << false << "ディスクが読み取り専用です"
                           << "the disk is read-only";
    QTest::newRow("EIO") << EIO << false << "ディスクの読み書きでエラーが発生しました"
                         << "the disk reported an input/output error";
    QTest::newRow("ENOSPC") << ENOSPC << false << "ディスクの空き容量が足りません"
                            << "the disk is full";
#ifdef EDQUOT
    QTest::newRow("EDQUOT") << EDQUOT << false << "ディスクの使用量の上限 (クォータ) を超えています"
                            << "the disk quota is exceeded";
#endif
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << false << "名前が長すぎます"
                                  << "the name is too long";
    QTest::newRow("EMFILE") << EMFILE << false << "開いているファイルが多すぎます"
                            << "too many files are open";
    QTest::newRow("ENFILE") << ENFILE << false << "開いているファイルが多すぎます"
                            << "too many files are open";
#ifdef ELOOP
    QTest::newRow("ELOOP") << ELOOP << false << "シンボリック リンクが循環しています"
                           << "the symbolic links lead in a circle";
#endif
    QTest::newRow("ENOTDIR") << ENOTDIR << false << "フォルダではありません"
                             << "not a folder";
#ifdef _WIN32
    // Windows' own numbers (GetLastError), as the system category carries them.
    QTest::newRow("ERROR_ACCESS_DENIED") << 5 << true << "アクセス権がありません"
                                         << "permission denied";
    QTest::newRow("ERROR_PATH_NOT_FOUND") << 3 << true << "見つかりません"
                                          << "not found";
    QTest::newRow("ERROR_WRITE_PROTECT") << 19 << true << "ディスクが読み取り専用です"
                                         << "the disk is read-only";
    QTest::newRow("ERROR_CRC") << 23 << true << "ディスクの読み書きでエラーが発生しました"
                               << "the disk reported an input/output error";
    QTest::newRow("ERROR_DISK_FULL") << 112 << true << "ディスクの空き容量が足りません"
                                     << "the disk is full";
    QTest::newRow("ERROR_FILENAME_EXCED_RANGE") << 206 << true << "名前が長すぎます"
                                                << "the name is too long";
    QTest::newRow("ERROR_TOO_MANY_OPEN_FILES") << 4 << true << "開いているファイルが多すぎます"
                                               << "too many files are open";
    QTest::newRow("ERROR_CANT_RESOLVE_FILENAME") << 1921 << true << "シンボリック リンクが循環しています"
                                                 << "the symbolic links lead in a circle";
#endif
}

void TestTexts::SystemErrorCausesWordedInTheProgramsLanguage()
{
    QFETCH(int, code);
    QFETCH(bool, windows);
    QFETCH(QString, japanese);
    QFETCH(QString, english);
    // The same number would mean a different error in the other category, so the row's flag
    // decides.
    const std::error_code error(code, windows ? std::system_category() : std::generic_category());
    QCOMPARE(SystemErrorText(error, Language::Japanese), japanese);
    QCOMPARE(SystemErrorText(error, Language::English), english);
}

void TestTexts::UncommonSystemErrorKeepsTheSystemsText()
{
    // An error the program has no words for; SystemErrorText then falls back to the system's own
    // message.
    const std::error_code busy = std::make_error_code(std::errc::device_or_resource_busy);
    // The system's message is the same in both languages, read as local 8-bit text.
    QCOMPARE(SystemErrorText(busy, Language::Japanese), QString::fromLocal8Bit(busy.message()));
    QCOMPARE(SystemErrorText(busy, Language::English), QString::fromLocal8Bit(busy.message()));
}

void TestTexts::EnglishReasonsAndCaption()
{
    // ApplyLanguage changes the language that ProgressCaption and FailureReason use. The results
    // are collected first and the language is restored before any check, so a failing QCOMPARE
    // cannot leave English in place for the tests that follow.
    ApplyLanguage(Language::English);
    const QString caption = ProgressCaption(3);
    // A refusal because of another camera; the camera's name given here appears in parentheses in
    // the reason.
    batch::ConvertResult refused{batch::Outcome::NotSupported, 2, "", batch::RefusalKind::OtherCamera,
                                 "X100"};
    const QString otherCamera = FailureReason(refused);
    // The same result with another refusal kind; the reason for a damaged file names no camera.
    refused.refusal = batch::RefusalKind::Damaged;
    const QString damaged = FailureReason(refused);
    // Only the outcome is set; every other field is left empty or zero.
    const QString noSpace = FailureReason({batch::Outcome::NoSpace, 0, "", {}, {}});
    ApplyLanguage(Language::Japanese);
    // The English caption has one space before the count.
    QCOMPARE(caption, QStringLiteral("Converting... remaining: 3"));
    QCOMPARE(otherCamera, QStringLiteral("File of a camera that is not supported (X100)"));
    QCOMPARE(damaged, QStringLiteral("Damaged file"));
    QCOMPARE(noSpace, QStringLiteral("Not enough free disk space"));
    // Back in Japanese, the same result is worded in Japanese, so the switch takes effect on the
    // next call.
    QCOMPARE(FailureReason(refused), QStringLiteral("壊れたファイル")); // and back
}

void TestTexts::UnknownStringIdGivesEmptyText()
{
    // An id with no text gives an empty string rather than an error.
    QVERIFY(LoadStr(0).isEmpty());
    QVERIFY(LoadStr(103).isEmpty());
}

void TestTexts::HintSplitsAtTheBarOrIsUsedWhole_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("shortPart");
    QTest::addColumn<QString>("longPart");
    // The short hint is the part before the bar, the long hint the part after it.
    QTest::newRow("200 convert button")
        << 200 << QStringLiteral("変換") << QStringLiteral("選択されているフォルダ内のRAW画像を変換します");
    QTest::newRow("210 folder buttons")
        << 210 << QStringLiteral("選択") << QStringLiteral("フォルダの選択画面を表示します");
    // A text with no bar serves whole as both halves, whatever text id 16 holds.
    QTest::newRow("16 no bar") << 16 << LoadStr(16) << LoadStr(16);
}

void TestTexts::HintSplitsAtTheBarOrIsUsedWhole()
{
    QFETCH(int, id);
    QFETCH(QString, shortPart);
    QFETCH(QString, longPart);
    QCOMPARE(GetShortHint(LoadStr(id)), shortPart);
    QCOMPARE(GetLongHint(LoadStr(id)), longPart);
}

void TestTexts::ProgressCaptionHasTwoSpacesBeforeTheCount()
{
    // Exactly two spaces stand before the count whether it has one digit or two; the number is not
    // padded to a width.
    QCOMPARE(ProgressCaption(3), QStringLiteral("変換中...  残り:  3"));
    QCOMPARE(ProgressCaption(12), QStringLiteral("変換中...  残り:  12"));
}

void TestTexts::ShortenPathKeepsRootAndFileName_data()
{
    // The width given is that of the expected text itself, so each row says which cut must fit first.
    QTest::addColumn<QString>("path");
    // The text whose width is the limit given to ShortenPath.
    QTest::addColumn<QString>("fitsAs");
    QTest::addColumn<QString>("expected");
    // The folders between the root and the file name are what can be taken out.
    const QString path = QStringLiteral("/home/taro/写真/2005/raw/IMG_0001.tif");
    QTest::newRow("fits unchanged") << path << path << path;
    // Folders go from the front, right after the root, and "..." marks where they were.
    QTest::newRow("first folder cut") << path << QStringLiteral("/.../taro/写真/2005/raw/IMG_0001.tif")
                                      << QStringLiteral("/.../taro/写真/2005/raw/IMG_0001.tif");
    QTest::newRow("three folders cut") << path << QStringLiteral("/.../2005/raw/IMG_0001.tif")
                                       << QStringLiteral("/.../2005/raw/IMG_0001.tif");
    // The width is one pixel less than "/.../2005/raw/IMG_0001.tif" needs (see the test below), so
    // that cut does not fit and one more folder goes, leaving "/.../raw/IMG_0001.tif".
    QTest::newRow("one pixel short of a cut")
        << path << QStringLiteral("/.../2005/raw/IMG_0001.tiX") << QStringLiteral("/.../raw/IMG_0001.tif");
    // Every folder is out and only the root, the dots and the name are left.
    QTest::newRow("only root and name fit")
        << path << QStringLiteral("/.../IMG_0001.tif") << QStringLiteral("/.../IMG_0001.tif");
    // A drive root stays in front of the dots, and backslash separators stay as they are.
    QTest::newRow("drive root kept") << QStringLiteral("C:\\Photos\\2005\\raw\\IMG_0001.tif")
                                     << QStringLiteral("C:\\...\\raw\\IMG_0001.tif")
                                     << QStringLiteral("C:\\...\\raw\\IMG_0001.tif");
    // For a share, the server and share names together are the root that stays.
    QTest::newRow("share root kept") << QStringLiteral("\\\\server\\share\\photos\\raw\\IMG.tif")
                                     << QStringLiteral("\\\\server\\share\\...\\raw\\IMG.tif")
                                     << QStringLiteral("\\\\server\\share\\...\\raw\\IMG.tif");
    // With no folders to take out and enough room for the name, the path is left as it is.
    QTest::newRow("no folder to take out, the name fits") << QStringLiteral("/IMG_0001_with_a_long_name.tif")
                                                          << QStringLiteral("/IMG_0001_with_a_long_name.tif")
                                                          << QStringLiteral("/IMG_0001_with_a_long_name.tif");
}

void TestTexts::ShortenPathElidesNameInItsMiddleWhenNothingElseFits_data()
{
    QTest::addColumn<QString>("path");
    // Paths whose file name is still too wide once every folder is gone.
    QTest::newRow("after the folders went")
        << QStringLiteral("/home/taro/写真/IMG_0001_with_a_long_name.tif");
    QTest::newRow("no folder to take out") << QStringLiteral("/IMG_0001_with_a_long_name.tif");
    QTest::newRow("drive and name only") << QStringLiteral("C:\\IMG_0001_with_a_long_name.tif");
}

void TestTexts::ShortenPathElidesNameInItsMiddleWhenNothingElseFits()
{
    QFETCH(QString, path);
    // If this font is not installed, Qt substitutes another, but every width is measured with
    // these same metrics, so the checks stay consistent.
    const QFontMetrics metrics(QFont(QStringLiteral("IPAPGothic"), 12));
    // Narrower than any of the full names, so removing folders alone cannot make them fit.
    const int width = metrics.horizontalAdvance(QStringLiteral("/.../IMG_0001_wi.tif"));
    const QString shown = ShortenPath(path, metrics, width);
    // The text must fit within the width, not merely come close.
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown)); // nothing cut off at the edge
    // A cut in the name is marked by the single ellipsis character, unlike the three dots that
    // stand for folders.
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));             // the cut is marked
    // The end of the name, at least its extension, is kept.
    QVERIFY2(shown.endsWith(QStringLiteral("name.tif")) || shown.endsWith(QStringLiteral(".tif")),
             qPrintable(shown));                                        // the extension shows
    QVERIFY2(shown.contains(QStringLiteral("IMG")), qPrintable(shown)); // and the name's start
}

void TestTexts::ShortenPathKeepsRootAndFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, fitsAs);
    QFETCH(QString, expected);
    const QFontMetrics metrics(QFont(QStringLiteral("IPAPGothic"), 12));
    int width = metrics.horizontalAdvance(fitsAs);
    if (fitsAs.endsWith(u'X')) // one pixel less than the text without the X and with the real last letter
        width = metrics.horizontalAdvance(fitsAs.chopped(1) + u'f') - 1;
    QCOMPARE(ShortenPath(path, metrics, width), expected);
}

void TestTexts::ExtensionReplacedOnlyInTheFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << "/opt/klv/klvj.exe"
                               << "/opt/klv/klvj.INI";
    QTest::newRow("no extension") << "/opt/klv/klvj"
                                  << "/opt/klv/klvj.INI";
    // A dot in a folder name is not an extension, so the new one is appended to the file name.
    QTest::newRow("dot in a folder only") << "/opt/klv.d/klvj"
                                          << "/opt/klv.d/klvj.INI";
    // Only the last dot starts the extension.
    QTest::newRow("two dots: the last goes") << "C:\\KLV\\klvj.1.exe"
                                             << "C:\\KLV\\klvj.1.INI";
}

void TestTexts::ExtensionReplacedOnlyInTheFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ChangeFileExt(path, QStringLiteral(".INI")), expected);
}

void TestTexts::SettingsBesideProgramOnlyWhenPortableIniIsThere()
{
    // The rule itself: an installed program (no klvj.INI beside it) never writes into its own folder.
    QCOMPARE(SettingsFilePathFor("/usr/bin/klvj", true, "/home/taro/.config"),
             QStringLiteral("/usr/bin/klvj.INI"));
    QCOMPARE(SettingsFilePathFor("/usr/bin/klvj", false, "/home/taro/.config"),
             QStringLiteral("/home/taro/.config/KLV.INI"));

    // And for this program, with XDG_CONFIG_HOME naming the configuration folder.
    QTemporaryDir config;
    // The old value is kept so that it can be put back for the tests that follow.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString portable = ChangeFileExt(QCoreApplication::applicationFilePath(), QStringLiteral(".INI"));
    // Removed first, so that a file left behind earlier cannot turn the installed case into the
    // portable one.
    QFile::remove(portable);
    const QString installed = SettingsFilePath();
    // An empty file is enough; only that it exists counts. Whether it could be made is checked
    // only after the cleanup below.
    const bool made = QFile(portable).open(QIODevice::WriteOnly);
    const QString beside = SettingsFilePath();
    QFile::remove(portable);
    // Restored before any check, because a failing QCOMPARE returns at once and would leave the
    // environment changed.
    qputenv("XDG_CONFIG_HOME", oldConfig);
#ifdef Q_OS_WIN
    // Windows: the roaming application data folder (%APPDATA%), in a folder KLV.
    QCOMPARE(installed, QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) + "/KLV/KLV.INI");
#else
    // The folder named by XDG_CONFIG_HOME is used as the configuration folder.
    QCOMPARE(installed, config.filePath("KLV.INI"));
#endif
    QVERIFY(made);
    QCOMPARE(beside, portable);
}

void TestTexts::FailureReasonNamesWhatWentWrong_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("cause"); // the system's error number (std::errc), 0 for none
    QTest::addColumn<QString>("reason");
    // The std::errc values as plain ints for the data columns.
    const int none = 0, denied = int(std::errc::permission_denied),
              readOnly = int(std::errc::read_only_file_system);
    QTest::newRow("out of memory") << int(batch::Outcome::OutOfMemory) << none << "メモリ不足";
    // An input read only in part and one that cannot be read are reported alike.
    QTest::newRow("input not read in full")
        << int(batch::Outcome::ReadIncomplete) << none << "読み込めません";
    QTest::newRow("input cannot be read") << int(batch::Outcome::CannotReadInput) << none << "読み込めません";
    QTest::newRow("output cannot be written")
        << int(batch::Outcome::CannotWriteOutput) << none << "書き込めません";
    // With the system's cause, in the program's words.
    QTest::newRow("input cannot be read, no permission")
        << int(batch::Outcome::CannotReadInput) << denied << "読み込めません (アクセス権がありません)";
    QTest::newRow("output cannot be written, read-only disk")
        << int(batch::Outcome::CannotWriteOutput) << readOnly
        << "書き込めません (ディスクが読み取り専用です)";
    // A refused file is worded from what batch/ found in it, without reading it again.
    QTest::newRow("refused, no TIFF")
        << int(batch::Outcome::NotSupported) << none << "RAW ファイルではありません";
}

void TestTexts::FailureReasonNamesWhatWentWrong()
{
    QFETCH(int, outcome);
    QFETCH(int, cause);
    QFETCH(QString, reason);
    // All rows share these fields; the text "in English" appears in no expected reason, and the
    // refusal kind matters only to the NotSupported row.
    batch::ConvertResult result{
        static_cast<batch::Outcome>(outcome), -1, "in English", batch::RefusalKind::NotTiff, {}};
    // A cause of 0 leaves the error empty, so no parenthesis is added.
    if (cause != 0)
        result.error = std::error_code(cause, std::generic_category());
    QCOMPARE(FailureReason(result), reason);
}

void TestTexts::IniValuesComeBackExactly_data()
{
    QTest::addColumn<QString>("value");
    // Each row holds something INI syntax could misread: commas, quotes, a semicolon, backslashes,
    // non-ASCII text or nothing at all.
    QTest::newRow("plain") << "/home/taro/raw";
    QTest::newRow("comma") << "/home/taro/a, b";
    QTest::newRow("quotes and semicolon") << "/home/\"taro\";x";
    QTest::newRow("backslashes") << "C:\\Photos\\raw";
    QTest::newRow("Japanese") << "/home/太郎/写真";
    // An empty value must come back empty, not as the default passed to ReadString.
    QTest::newRow("empty") << "";
}

void TestTexts::IniValuesComeBackExactly()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const IniFile ini(dir.filePath("klvj.INI"));
    QVERIFY(ini.WriteString("Source", "Directory", value));
    QCOMPARE(ini.ReadString("Source", "Directory", "default"), value);
}

void TestTexts::IniWriteKeepsOtherSectionsAndKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("klvj.INI");
    // A file that already exists, with a blank line between its sections.
    QVERIFY(test::WriteFile(path, "[Source]\nDirectory=/old\nOther=1\n\n[Window]\nLeft=10\n"));
    const IniFile ini(path);
    QVERIFY(ini.WriteString("Source", "Directory", "/new"));
    QVERIFY(ini.WriteString("Destination", "Directory", "/dest"));
    QVERIFY(ini.WriteString("Window", "Top", "20"));
    // The existing key is replaced in place and its neighbour kept, the new key goes at the end of
    // its own section, the blank line stays, and the new section is appended at the end with no
    // blank line before it.
    QCOMPARE(test::ReadFile(path),
             QByteArray("[Source]\nDirectory=/new\nOther=1\n\n[Window]\nLeft=10\nTop=20\n"
                        "[Destination]\nDirectory=/dest\n"));
}

void TestTexts::IniReadsWindowsFileCaseInsensitively()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KLVJ.INI");
    QVERIFY(
        test::WriteFile(path, "[source]\r\n directory = D:\\RAW \r\n[DESTINATION]\r\nDIRECTORY=E:\\QRF\r\n"));
    const Settings settings(path);
    const FolderSettings folders = settings.Load();
    QCOMPARE(folders.source, std::filesystem::path("D:\\RAW"));
    QCOMPARE(folders.destination, std::filesystem::path("E:\\QRF"));
}

void TestTexts::IniMissingFileGivesDefault()
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath("absent.INI"));
    // A file that is missing is not an error; the default comes back.
    QCOMPARE(ini.ReadString("Source", "Directory", "fallback"), QStringLiteral("fallback"));
    // A file that cannot be written (its folder is missing) is reported to the caller only.
    const IniFile unwritable(dir.filePath("no/such/folder/x.INI"));
    // The failure shows only as the false result.
    QVERIFY(!unwritable.WriteString("Source", "Directory", "/x"));
}

void TestTexts::EscapedPathTextReadsBackAsTheSameBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    // Each backslash-x escape with two hex digits in typed text becomes that byte of the name.
    QTest::newRow("Shift-JIS folder, every byte escaped")
        << "/r/\\x8e\\xca\\x90\\x5e" << QByteArray("/r/\x8e\xca\x90\x5e");
    QTest::newRow("capital hex digits") << "/r/\\x8E\\xCA" << QByteArray("/r/\x8e\xca");
    // A doubled backslash stands for one backslash, so the x41 after it stays literal text.
    QTest::newRow("escaped backslash") << "/r/a\\\\x41" << QByteArray("/r/a\\x41");
    // A backslash not followed by x or by another backslash is kept as it is.
    QTest::newRow("lone backslash stays") << "/r/a\\b" << QByteArray("/r/a\\b");
    // An escape for byte zero is kept as typed, since a name cannot hold a NUL.
    QTest::newRow("no NUL in a name") << "/r/\\x00" << QByteArray("/r/\\x00");
    QTest::newRow("not hex") << "/r/\\xZZ" << QByteArray("/r/\\xZZ");
    // An escape that is cut short or not hex is left as literal text.
    QTest::newRow("cut short") << "/r/\\x4" << QByteArray("/r/\\x4");
    // Text that is not escaped goes into the name as UTF-8.
    QTest::newRow("Japanese as it is") << "/r/写真" << QByteArray("/r/写真");
}

void TestTexts::EscapedPathTextReadsBackAsTheSameBytes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16 and shown as they are");
#else
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    // On POSIX, native() is the name's bytes as a std::string.
    QCOMPARE(QByteArray::fromStdString(ToFsPath(typed).native()), bytes);
    // Whatever the bytes, the text shown reads back as them, and is valid UTF-8.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '/')
            continue;
        const std::filesystem::path path("/r/" + std::string(1, char(byte)) + "\xe3\x81" +
                                         bytes.toStdString());
        // DisplayText must escape bytes that are not UTF-8 instead of replacing them, and its text
        // must turn back into the same path.
        const QString shown = DisplayText(path);
        QVERIFY(!shown.contains(QChar::ReplacementCharacter));
        QCOMPARE(ToFsPath(shown), path);
    }
#endif
}

void TestTexts::SettingsKeepFolderBytesThatAreNotUtf8()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("klvj.INI");
    // Bytes that are not UTF-8 in a comment line and in another section must survive the save
    // unchanged.
    QVERIFY(test::WriteFile(file, "; \x82\xa0 a note in Shift-JIS\n[Other]\nKey=\xff\n"));
#ifdef Q_OS_WIN
    // Windows names are wide; the expected file holds them as UTF-8.
    const FolderSettings folders{std::filesystem::path(L"C:\\写真"), std::filesystem::path(L"D:\\qrf")};
    const QByteArray source = "C:\\\xe5\x86\x99\xe7\x9c\x9f", destination = "D:\\qrf";
#else
    // Folder names that are not UTF-8, and a literal backslash-x that is text, not an escape.
    const QByteArray source = "/mnt/card/\x8e\xca\x90\x5e", destination = "/home/\x83\x65/qrf\\x";
    const FolderSettings folders{source.toStdString(), destination.toStdString()};
#endif
    const Settings settings(file);
    // Both folders are saved; the new sections follow the old content, Source first and then
    // Destination.
    QVERIFY(settings.Save(folders, Settings::Both));
    // The file holds the names' own bytes, with no escapes.
    QCOMPARE(test::ReadFile(file), "; \x82\xa0 a note in Shift-JIS\n[Other]\nKey=\xff\n[Source]\nDirectory=" +
                                       source + "\n[Destination]\nDirectory=" + destination + "\n");
    // Reading the file back gives the same paths that were saved.
    const FolderSettings read = settings.Load();
    QCOMPARE(read.source, folders.source);
    QCOMPARE(read.destination, folders.destination);
}

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
