// qrfconvert's texts: JSON strings that always parse, and a progress bar that fits its terminal.
#include "JsonReport.h"
#include "Progress.h"
#include "Report.h"

#include <gtest/gtest.h>

using namespace qrfconvert;
using namespace std::chrono_literals;

struct JsonCase {
    const char* name;
    std::string in;
    std::string out;
};

class JsonStringEscaping : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringEscaping, ProducesValidJsonForAnyFileNameBytes)
{
    EXPECT_EQ(JsonString(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringEscaping,
    testing::Values(JsonCase{"Plain", "a/b.tif", "\"a/b.tif\""},
                    JsonCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    JsonCase{"Controls", std::string("a\nb\tc\x01", 6), "\"a\\nb\\tc\\u0001\""},
                    JsonCase{"Nul", std::string("a\0b", 3), "\"a\\u0000b\""},
                    JsonCase{"ValidUtf8KeptAsIs", "\xE5\x86\x99\xE7\x9C\x9F.tif", "\"\xE5\x86\x99\xE7\x9C\x9F.tif\""},
                    JsonCase{"FourByteUtf8", "\xF0\x9F\x93\xB7", "\"\xF0\x9F\x93\xB7\""},
                    JsonCase{"StrayByte", "a\xFF" "b", "\"a\\ufffdb\""},
                    JsonCase{"Overlong", "\xC0\x80", "\"\\ufffd\\ufffd\""},
                    JsonCase{"Surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
                    JsonCase{"AboveU10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
                    JsonCase{"CutAtTheEnd", "x\xE5\x86", "\"x\\ufffd\\ufffd\""}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST(ProgressBar, NeverWiderThanTheTerminalSoItDoesNotWrapIntoNewLines)
{
    const std::string longName(300, 'n');
    for (int width : {20, 40, 80, 200}) {
        const std::string line = Progress::BarLine(3, 10, 2, 0, 1, longName, 30s, width);
        EXPECT_LT(line.size(), static_cast<size_t>(width)) << width;
    }
}

TEST(ProgressBar, ShowsCountsAndRemainingTimeFromTheRateSoFar)
{
    // 1 of 4 done in 10 s: 3 left at 10 s each.
    const std::string line = Progress::BarLine(1, 4, 1, 0, 0, "IMG_0002.tif", 10s, 200);
    EXPECT_EQ(line, "[###.........] 1/4  1 converted, 0 skipped, 0 failed  0:10, 0:30 left  IMG_0002.tif");
}

TEST(FormatDuration, MinutesAndHours)
{
    EXPECT_EQ(FormatDuration(65s), "1:05");
    EXPECT_EQ(FormatDuration(3725s), "1:02:05");
    EXPECT_EQ(FormatDuration(999ms), "0:00");
}
