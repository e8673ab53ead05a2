// qrfconvert's texts: JSON strings that always parse, names a terminal shows without acting on them, and a
// progress bar that fits its terminal.
#include "Report.h"
#include "JsonReport.h"
#include "MergeReports.h"
#include "NameText.h"
#include "Progress.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace qrfconvert;
using namespace std::chrono_literals;

// A text and what an escaping makes of it.
struct TextCase {
    // Shown by CaseName as the case's name in the test report, so each name must be a valid gtest
    // parameter name of letters, digits or underscores.
    const char *name;
    std::string in;
    std::string out;
};

// Lets a failing case be reported by its name, such as Nul, instead of its index in the list.
std::string CaseName(const testing::TestParamInfo<TextCase> &info)
{
    return info.param.name;
}

class JsonStringEscaping : public testing::TestWithParam<TextCase> {};

TEST_P(JsonStringEscaping, ProducesValidJsonForAnyFileNameBytes)
{
    // The expected outputs include the surrounding quotes, so JsonString returns a complete JSON
    // string literal.
    EXPECT_EQ(JsonString(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringEscaping,
    testing::Values(TextCase{"Plain", "a/b.tif", "\"a/b.tif\""},
                    TextCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    TextCase{"Controls", std::string("a\nb\tc\x01", 6), "\"a\\nb\\tc\\u0001\""},
                    TextCase{"Nul", std::string("a\0b", 3), "\"a\\u0000b\""},
                    TextCase{"ValidUtf8KeptAsIs", "\xE5\x86\x99\xE7\x9C\x9F.tif",
                             "\"\xE5\x86\x99\xE7\x9C\x9F.tif\""},
                    TextCase{"FourByteUtf8", "\xF0\x9F\x93\xB7", "\"\xF0\x9F\x93\xB7\""},
                    TextCase{"StrayByte",
                             "a\xFF"
                             "b",
                             "\"a\\ufffdb\""},
                    TextCase{"Overlong", "\xC0\x80", "\"\\ufffd\\ufffd\""},
                    TextCase{"Surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
                    TextCase{"AboveU10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
                    TextCase{"CutAtTheEnd", "x\xE5\x86", "\"x\\ufffd\\ufffd\""}),
    CaseName);

TEST(ProgressBar, NeverWiderThanTheTerminalSoItDoesNotWrapIntoNewLines)
{
    // The 300-character name is longer than every width tried, so it has to be shortened or
    // dropped to fit.
    const std::string longName(300, 'n');
    for (int width : {20, 40, 80, 200}) {
        const std::string line = Progress::BarLine(3, 10, 2, 0, 1, longName, 30s, width);
        // The check is strictly less than the width, so the bar always leaves at least one column
        // free.
        EXPECT_LT(line.size(), static_cast<size_t>(width)) << width;
    }
}

TEST(ProgressBar, ShowsCountsAndRemainingTimeFromTheRateSoFar)
{
    // 1 of 4 done in 10 s: 3 left at 10 s each.
    const std::string line = Progress::BarLine(1, 4, 1, 0, 0, "IMG_0002.tif", 10s, 200);
    // The bar has twelve cells, and 1 of 4 done fills 1/4 × 12 = 3 with '#'. The elapsed 10 s over
    // 1 done gives 10 s each, so 3 left gives 0:30.
    EXPECT_EQ(line, "[###.........] 1/4  1 converted, 0 skipped, 0 failed  0:10, 0:30 left  IMG_0002.tif");
}

TEST(FormatDuration, MinutesAndHours)
{
    // 3725 s is 1 h 2 min 5 s, so the hours field appears only when needed. The 999 ms case rounds
    // down to 0:00.
    EXPECT_EQ(FormatDuration(65s), "1:05");
    EXPECT_EQ(FormatDuration(3725s), "1:02:05");
    EXPECT_EQ(FormatDuration(999ms), "0:00");
}

class NameForTerminal : public testing::TestWithParam<TextCase> {};

TEST_P(NameForTerminal, ControlsAndStrayBytesAreShownNotActedOn)
{
    // In the default style every shown byte becomes \x and two lowercase hex digits, and a
    // backslash is doubled.
    EXPECT_EQ(ForTerminal(GetParam().in), GetParam().out);
}

// Escaping works byte by byte on the raw text: the C1 and right-to-left cases escape each byte of
// a valid UTF-8 sequence. NoBreakSpaceIsNoControl starts with the same \xC2 byte as C1Csi yet is
// kept, so the choice depends on the whole character.
INSTANTIATE_TEST_SUITE_P(Cases, NameForTerminal,
                         testing::Values(TextCase{"Plain", "raw/IMG_0001.tif", "raw/IMG_0001.tif"},
                                         TextCase{"TitleChangingEscape", "a\x1b]0;owned\x07.tif",
                                                  "a\\x1b]0;owned\\x07.tif"},
                                         TextCase{"StrayByte", "b\xff.tif", "b\\xff.tif"},
                                         TextCase{"NewlineAndCarriageReturn", "a\nb\rc", "a\\x0ab\\x0dc"},
                                         TextCase{"Delete", "a\x7f", "a\\x7f"},
                                         TextCase{"C1Csi",
                                                  "a\xC2\x9B"
                                                  "31m",
                                                  "a\\xc2\\x9b31m"},
                                         TextCase{"RightToLeftOverride",
                                                  "a\xE2\x80\xAE"
                                                  "fit.tif",
                                                  "a\\xe2\\x80\\xaefit.tif"},
                                         TextCase{"ValidUtf8KeptAsIs", "\xE5\x86\x99\xE7\x9C\x9F.tif",
                                                  "\xE5\x86\x99\xE7\x9C\x9F.tif"},
                                         TextCase{"NoBreakSpaceIsNoControl",
                                                  "a\xC2\xA0"
                                                  "b",
                                                  "a\xC2\xA0"
                                                  "b"},
                                         TextCase{"Backslash", "a\\b", "a\\\\b"}),
                         CaseName);

TEST(NameForTerminal, TwoDifferentNamesNeverLookAlike)
{
    // A name that spells an escape and the name with the escaped byte itself; a stray byte and its U+FFFD.
    const std::pair<std::string, std::string> pairs[] = {
        {"a\x1b", "a\\x1b"}, {"a\xff", "a\\xff"}, {"a\xff", "a\xEF\xBF\xBD"}, {"\\\\", "\\x5c"}};
    // Each pair must differ after escaping. This holds only because a literal backslash is doubled
    // and a stray byte is escaped rather than replaced with U+FFFD.
    for (const auto &[a, b] : pairs)
        EXPECT_NE(ForTerminal(a), ForTerminal(b)) << ForTerminal(a);
}

TEST(NameForTerminal, WindowsPathsKeepTheirSeparatorsAndEscapeWithAnAngleBracket)
{
    // In the Windows style a backslash is a path separator and is kept. Escapes use <xNN> instead,
    // so '<' itself becomes <x3c>.
    const std::pair<std::string, std::string> cases[] = {{"C:\\raw\\IMG_0001.tif", "C:\\raw\\IMG_0001.tif"},
                                                         {"C:\\raw\\a\x7f.tif", "C:\\raw\\a<x7f>.tif"},
                                                         {"a\xE2\x80\xAE", "a<xe2><x80><xae>"},
                                                         {"a<b", "a<x3c>b"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ForTerminal(in, EscapeStyle::Windows), out) << out;
    // A folder named "x7f" under a backslash and the byte itself; an introducer spelled out and escaped.
    EXPECT_NE(ForTerminal("a\\x7f", EscapeStyle::Windows), ForTerminal("a\x7f", EscapeStyle::Windows));
    // Because '<' is escaped, a name that literally spells "<x7f>" shows as "<x3c>x7f>" and cannot
    // pass for the escaped byte.
    EXPECT_NE(ForTerminal("a<x7f>", EscapeStyle::Windows), ForTerminal("a\x7f", EscapeStyle::Windows));
}

TEST(Base64, MatchesTheTestVectorsOfRfc4648)
{
    // The lengths 0 to 6 cover every remainder mod 3, so the expected outputs check padding with
    // two '=', one '=' or none.
    const std::pair<const char *, const char *> vectors[] = {{"", ""},
                                                             {"f", "Zg=="},
                                                             {"fo", "Zm8="},
                                                             {"foo", "Zm9v"},
                                                             {"foob", "Zm9vYg=="},
                                                             {"fooba", "Zm9vYmE="},
                                                             {"foobar", "Zm9vYmFy"}};
    for (const auto &[in, out] : vectors)
        EXPECT_EQ(Base64(in), out) << in;
    // Both bytes are above 0x7F, so this checks that they are read as unsigned and that index 63
    // maps to '/'.
    EXPECT_EQ(Base64("\xff\xfe"), "//4=");
}

TEST(ProgressOnATerminal, NamesWithEscapesAndStrayBytesNeverReachTheTerminalRaw)
{
    // Progress writes into a temporary file, so the test can read back every byte it would send.
    std::FILE *terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    const Task escape{"src/a\x1b]0;owned\x07.tif", "out/a\x1b]0;owned\x07.QRF", std::nullopt};
    const Task stray{"src/b\xff.tif", "out/b\xff.QRF", std::nullopt};
    {
        // The inner scope ends the Progress object before the file is read back, so nothing it
        // writes later is missed.
        Progress progress(terminal, 2, Verbosity::Verbose, true, 200);
        const TaskResult failed{{batch::Outcome::CannotWriteOutput, 0, "cannot write out/b\xff.QRF"}};
        const TaskResult converted{{batch::Outcome::Converted, 0, {}}};
        progress.Started(0, escape);
        progress.Finished(0, escape, converted);
        progress.Started(1, stray);
        progress.Finished(1, stray, failed);
        progress.Close();
    }
    std::string shown;
    // Writing left the file position at the end, so reading starts again from the beginning.
    std::rewind(terminal);
    for (int c; (c = std::fgetc(terminal)) != EOF;)
        shown += static_cast<char>(c);
    std::fclose(terminal);

    // The bar's own clear-line sequence is the one escape allowed.
    for (size_t at; (at = shown.find("\r\x1b[K")) != std::string::npos;)
        shown.erase(at, 4);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\xff'), std::string::npos) << shown;
    EXPECT_NE(shown.find("a\\x1b]0;owned\\x07.tif"), std::string::npos) << shown;
    EXPECT_NE(shown.find("cannot write out/b\\xff.QRF"), std::string::npos) << shown;
}

TEST(ReportLine, EveryNameComesBackByteForByteFromTheLineWrittenForIt)
{
    // The second and third names hold bytes that are not valid UTF-8, plus a quote, a backslash
    // and a newline. JsonString alone would turn the stray bytes into U+FFFD, so an exact round
    // trip needs JsonRecord to keep the original bytes some other way.
    for (const std::string& name : {std::string("raw/IMG_0001.tif"), std::string("raw/\x8E\xCA\x90\x5E.tif"),
                                   std::string("raw/a \"b\"\\c\n\xE5\x86\x99.tif")}) {
        const Task task{name, "out/x.QRF", std::nullopt};
        const TaskResult result{{batch::Outcome::Damaged, 2, "damaged or cut short"}, 1500ms};
        const std::string line = JsonRecord(task, batch::FieldsOf(result));
        const auto record = ParseReportLine(line);
        ASSERT_TRUE(record) << line;
        EXPECT_EQ(record->input, name) << line;
        EXPECT_EQ(record->outcome, "damaged");
        EXPECT_EQ(record->reason, "damaged or cut short");
    }
}

TEST(ReportLine, LineCutShortByAKillIsNoRecord)
{
    const Task task{"raw/a.tif", "out/a.QRF", std::nullopt};
    const std::string line = JsonRecord(task, batch::FieldsOf({{batch::Outcome::Converted, 0, {}}, 10ms}));
    // The prefixes of 0 and 1 characters, half the line, and all but its last character must all
    // be rejected. So a line whose write was cut short anywhere never counts as a record.
    for (size_t size : {size_t{0}, size_t{1}, line.size() / 2, line.size() - 1})
        EXPECT_FALSE(ParseReportLine(line.substr(0, size))) << line.substr(0, size);
    EXPECT_TRUE(ParseReportLine(line));
    // A complete, well-formed JSON object is still rejected when it lacks an outcome.
    EXPECT_FALSE(ParseReportLine("{\"input\": \"a.tif\"}")); // no outcome
}
