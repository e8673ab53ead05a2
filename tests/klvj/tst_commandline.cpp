// klvj's own command line: read before Qt needs a display, an unknown option named, --help and --version
// answered, Qt's options let through, --lang, and SOURCE DESTINATION for the two fields; the help pages
// of both languages beside the built program.
#include "CommandLine.h"
#include "PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <utility>

using namespace klvj;

namespace {

// One parse's result together with everything it wrote to standard output and standard error.
struct Parsed {
    CommandLine line;
    QString out;
    QString err;
};

QString Drain(std::FILE* file)
{
    // The parser leaves the file's position at its end, so reading starts again from the
    // beginning.
    std::rewind(file);
    QByteArray bytes;
    char chunk[512];
    // Reads 512-byte chunks until fread returns 0, appending only the bytes actually read.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, static_cast<qsizetype>(n));
    // The file is closed here, so each temporary file can be drained once.
    std::fclose(file);
    return QString::fromUtf8(bytes);
}

Parsed Parse(QStringList arguments)
{
    // Stands in for argv[0], so the real arguments start at index 1 as they do in main.
    arguments.prepend("klvj");
    std::vector<QByteArray> bytes;
    std::vector<char*> argv;
    for (const QString& a : arguments)
        bytes.push_back(a.toUtf8());
    // argv is filled only after bytes has stopped growing, so no push_back moves an array while
    // its pointer is held.
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    // Temporary files give the parser real streams to write to, read back afterwards by Drain.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Parsed parsed;
    parsed.line = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    parsed.out = Drain(out);
    parsed.err = Drain(err);
    return parsed;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void ArgumentsAreReadAsThePersonMeantThem_data();
    void ArgumentsAreReadAsThePersonMeantThem();
    void LanguageOptionTakesJaOrEn_data();
    void LanguageOptionTakesJaOrEn();
    void HelpPagesOfBothLanguagesLieBesideTheProgram();
    void RelativeFolderIsTakenFromTheCurrentFolder();
    void WithoutADisplayOptionsStillAnswer_data();
    void WithoutADisplayOptionsStillAnswer();
};

void TestCommandLine::ArgumentsAreReadAsThePersonMeantThem_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A row with -1 expects the parser to leave the exit code empty.
    QTest::addColumn<int>("exitCode"); // -1: the program goes on
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("said"); // part of what it writes (out or err)
    QTest::newRow("nothing") << QStringList{} << -1 << QStringList{} << "";
    QTest::newRow("source and destination")
        << QStringList{"/raw", "/qrf"} << -1 << QStringList{"/raw", "/qrf"} << "";
    // Qt's option and its value must be passed over and not taken as folders, leaving only /raw.
    QTest::newRow("Qt's own option and its value")
        << QStringList{"-platform", "offscreen", "/raw"} << -1 << QStringList{"/raw"} << "";
    // After --, an argument that starts with a dash is a folder, not an option.
    QTest::newRow("a folder that starts with a dash, after --")
        << QStringList{"--", "-raw"} << -1 << QStringList{"-raw"} << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << QStringList{} << "Usage: klvj";
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringList{} << "klvj ";
    QTest::newRow("unknown option named")
        << QStringList{"/raw", "--bogus"} << 2 << QStringList{"/raw"} << "unknown option '--bogus'";
    // All three are still collected even though the line fails with code 2.
    QTest::newRow("three folders") << QStringList{"a", "b", "c"} << 2 << QStringList{"a", "b", "c"}
                                   << "too many arguments ('c')";
}

void TestCommandLine::ArgumentsAreReadAsThePersonMeantThem()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, folders);
    QFETCH(QString, said);
    const Parsed parsed = Parse(arguments);
    // An empty exit code is mapped to -1 to compare with the column.
    QCOMPARE(parsed.line.exitCode.value_or(-1), exitCode);
    QStringList got;
    for (const std::string& f : parsed.line.folders)
        got << QString::fromStdString(f);
    QCOMPARE(got, folders);
    // The expected text may appear in either stream; an empty one matches anything.
    QVERIFY2((parsed.out + parsed.err).contains(said), qPrintable(parsed.out + parsed.err));
    // A usage error writes nothing to standard output.
    if (exitCode == 2)
        QVERIFY(parsed.out.isEmpty());
}

void TestCommandLine::LanguageOptionTakesJaOrEn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program goes on
    QTest::addColumn<int>("language"); // -1: none given
    QTest::addColumn<QString>("said");
    QTest::newRow("--lang en") << QStringList{"--lang", "en", "/raw"} << -1 << int(Language::English) << "";
    QTest::newRow("--lang=ja") << QStringList{"/raw", "--lang=ja"} << -1 << int(Language::Japanese) << "";
    // The later option wins, and its value is taken regardless of case.
    QTest::newRow("the last one counts")
        << QStringList{"--lang=ja", "--lang", "EN"} << -1 << int(Language::English) << "";
    QTest::newRow("a language it does not speak")
        << QStringList{"--lang", "fr"} << 2 << -1 << "--lang takes ja or en (not 'fr')";
    // The message must end right after "ja or en", with no "(not ...)" part when no value follows.
    QTest::newRow("no language after it")
        << QStringList{"/raw", "--lang"} << 2 << -1 << "--lang takes ja or en\n";
}

void TestCommandLine::LanguageOptionTakesJaOrEn()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, language);
    QFETCH(QString, said);
    const Parsed parsed = Parse(arguments);
    QCOMPARE(parsed.line.exitCode.value_or(-1), exitCode);
    QCOMPARE(parsed.line.language ? int(*parsed.line.language) : -1, language);
    QVERIFY2(parsed.err.contains(said), qPrintable(parsed.err));
    // The value of --lang is consumed and not counted as a folder, so only /raw can remain.
    if (exitCode == -1)
        QCOMPARE(parsed.line.folders.size(), arguments.contains("/raw") ? size_t(1) : size_t(0));
}

void TestCommandLine::HelpPagesOfBothLanguagesLieBesideTheProgram()
{
    // F1 looks in help/ beside the program for the page of the language in use.
    const QDir help(QFileInfo(QStringLiteral(KLVJ_PROGRAM)).absoluteDir().filePath("help"));
    // Each page must carry the lang attribute of its own language.
    for (const auto& [page, lang] :
         {std::pair{"index.html", "lang=\"ja\""}, std::pair{"index.en.html", "lang=\"en\""}}) {
        QFile file(help.filePath(page));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QVERIFY2(file.readAll().contains(lang), page);
    }
}

void TestCommandLine::RelativeFolderIsTakenFromTheCurrentFolder()
{
    // A relative folder is resolved against the current folder and shown with native separators.
    QCOMPARE(DisplayText(FolderArgument("photos/raw")),
             QDir::toNativeSeparators(QDir::current().filePath("photos/raw")));
    // On Windows a path from the root takes the current drive.
    QCOMPARE(DisplayText(FolderArgument("/data/./raw/")),
             QDir::toNativeSeparators(QFileInfo("/data/raw").absoluteFilePath()));
}

void TestCommandLine::WithoutADisplayOptionsStillAnswer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "klvj: unknown option '--bogus'";
    QTest::newRow("unknown language") << QStringList{"--lang", "de"} << 2 << "klvj: --lang takes ja or en";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: klvj";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "klvj ";
}

void TestCommandLine::WithoutADisplayOptionsStillAnswer()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // With no display variables set, the process must still answer these options and exit by
    // itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QProcess klvj;
    klvj.setProcessEnvironment(env);
    klvj.start(KLVJ_PROGRAM, arguments);
    // Fails if the process has not ended within 20 seconds.
    QVERIFY(klvj.waitForFinished(20000));
    QCOMPARE(klvj.exitStatus(), QProcess::NormalExit);
    QCOMPARE(klvj.exitCode(), exitCode);
    // Both streams are joined, so the check does not depend on where the message went.
    const QString all = QString::fromUtf8(klvj.readAllStandardOutput() + klvj.readAllStandardError());
    QVERIFY2(all.contains(said), qPrintable(all));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
