// The one naming rule of both programs: outputs whose names differ only in case are one output, on every
// destination. The fold against byte sequences worked out by hand from CaseFolding.txt; the rule in the
// claims of a run and against what is already on the disk.
#include "Batch.h"
#include "CaseFold.h"
#include "Conversion.h"
#include "OutputClaims.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

struct FoldCase {
    const char* name;
    std::string text;
    std::string folded;
};

class CaseFoldTable : public testing::TestWithParam<FoldCase> {};

// True when the file system under folder tells names apart by case (Linux's usually; Windows' and Wine's
// not): a test of the rule must not assume either.
bool KeepsCaseApart(const fs::path& folder)
{
    WriteText(folder / "case-probe", "x");
    const bool apart = !fs::exists(folder / "CASE-PROBE");
    fs::remove(folder / "case-probe");
    return apart;
}

} // namespace

TEST_P(CaseFoldTable, FoldsEveryScriptsCapitalsAndLeavesTheRest)
{
    EXPECT_EQ(batch::FoldCase(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CaseFoldTable,
    testing::Values(FoldCase{"Ascii", "IMG_0001.QRF", "img_0001.qrf"},
                    FoldCase{"LatinA_Umlaut", "\xC3\x84.QRF", "\xC3\xA4.qrf"},                  // Ä -> ä
                    FoldCase{"GreekFinalSigmaIsSigma", "\xCE\xA3\xCF\x82", "\xCF\x83\xCF\x83"}, // Σς -> σσ
                    FoldCase{"KelvinSignIsK", "\xE2\x84\xAA", "k"},                             // U+212A
                    FoldCase{"CapitalSharpSIsSharpS", "\xE1\xBA\x9E", "\xC3\x9F"}, // ẞ -> ß (simple)
                    FoldCase{"SharpSStaysOneLetter",
                             "stra\xC3\x9F"
                             "e",
                             "stra\xC3\x9F"
                             "e"},
                    FoldCase{"FullWidthLatin", "\xEF\xBC\xA1", "\xEF\xBD\x81"},           // Ａ -> ａ
                    FoldCase{"CyrillicDe", "\xD0\x94", "\xD0\xB4"},                       // Д -> д
                    FoldCase{"DeseretFourBytes", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // U+10400
                    FoldCase{"JapaneseHasNoCase", "\xE5\x86\x99\xE7\x9C\x9F", "\xE5\x86\x99\xE7\x9C\x9F"},
                    FoldCase{"ShiftJisBytesStayAsTheyAre", "\x8E\xCA\x90\x5E.TIF", "\x8E\xCA\x90\x5E.tif"},
                    FoldCase{"CutSequenceStays", "A\xC3", "a\xC3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputClaims, NamesDifferingInCaseOfAnyLetterAreOneOutputOnEverySystem)
{
    batch::OutputClaims claims;
    const fs::path dir = fs::temp_directory_path() / "claims";
    // From UTF-8 (char8_t): on Windows a narrow string would be read in the code page.
    const fs::path upper = dir / fs::path(u8"\u00C4pfel.QRF"), lower = dir / fs::path(u8"\u00E4pfel.QRF");
    EXPECT_FALSE(claims.Claim(upper, dir / "A.tif"));
    EXPECT_EQ(claims.Claim(lower, dir / "a.tif"), dir / "A.tif");
#ifndef _WIN32
    // Shift-JIS names differing in their bytes stay two outputs (Windows names are UTF-16: no such bytes).
    EXPECT_FALSE(claims.Claim(dir / "\x8E\xCA.QRF", dir / "\x8E\xCA.tif"));
    EXPECT_FALSE(claims.Claim(dir / "\x8E\xEA.QRF", dir / "\x8E\xEA.tif"));
#endif
    EXPECT_EQ(batch::FoldedPathKey(dir / "X" / ".." / "A.QRF"), batch::FoldedPathKey(dir / "a.qrf"));
}

TEST(ExistingOutput, OutputUnderAnotherCaseIsAlreadyThereAndIsKept)
{
    TestFolder dir;
    WriteText(dir / "img_0001.QRF", "earlier result");
    batch::ConvertOptions keep;
    keep.overwrite = false;
    const batch::ConvertResult r = batch::ConvertFile(dir / "missing.tif", dir / "IMG_0001.QRF", keep);
    EXPECT_EQ(r.outcome, batch::Outcome::Skipped) << r.reason;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"img_0001.QRF"});
}

TEST(ExistingOutput, ReplacingNeverLeavesTwoOutputsThatDifferOnlyInCase)
{
    TestFolder dir;
    WriteBytes(dir / "IMG_0001.tif", DefaultInput(1).file);
    WriteText(dir / "img_0001.QRF", "earlier result");
    const batch::ConvertResult r = batch::ConvertFile(dir / "IMG_0001.tif", dir / "IMG_0001.QRF", {});
    if (KeepsCaseApart(dir.path())) {
        // Writing IMG_0001.QRF beside img_0001.QRF would give a card two files of one name.
        EXPECT_EQ(r.outcome, batch::Outcome::DuplicateOutput) << r.reason;
        EXPECT_NE(r.reason.find("img_0001.QRF"), std::string::npos) << r.reason;
        EXPECT_EQ(ReadBytes(dir / "img_0001.QRF").size(), 14u);
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"IMG_0001.tif", "img_0001.QRF"}));
    } else {
        // Where the system ignores case it is the output's own file: replaced as any existing output.
        EXPECT_EQ(r.outcome, batch::Outcome::Converted) << r.reason;
        EXPECT_EQ(NamesIn(dir.path()).size(), 2u);
    }
}

TEST(ExistingOutput, FolderWhereTheOutputWouldGoIsAFailureNotASkip)
{
    TestFolder dir;
    fs::create_directory(dir / "IMG_0001.QRF");
    fs::create_directory(dir / "img_0002.qrf");
    for (const bool overwrite : {false, true}) {
        batch::ConvertOptions options;
        options.overwrite = overwrite;
        for (const char* output : {"IMG_0001.QRF", "IMG_0002.QRF"}) {
            const batch::ConvertResult r = batch::ConvertFile(dir / "missing.tif", dir / output, options);
            EXPECT_EQ(r.outcome, batch::Outcome::CannotWriteOutput) << output << " " << overwrite;
            EXPECT_NE(r.reason.find("a folder is in the way"), std::string::npos) << r.reason;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "IMG_0001.QRF"));
}

TEST(ConvertFile, EmptyInputIsReportedAsAnInterruptedCopyNotAsAForeignFile)
{
    TestFolder dir;
    WriteText(dir / "IMG_0001.tif", "");
    const batch::ConvertResult r = batch::ConvertFile(dir / "IMG_0001.tif", dir / "IMG_0001.QRF", {});
    EXPECT_EQ(r.outcome, batch::Outcome::Empty);
    EXPECT_STREQ(batch::OutcomeName(r.outcome), "empty");
    EXPECT_NE(r.reason.find("interrupted"), std::string::npos) << r.reason;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"IMG_0001.tif"});
}
