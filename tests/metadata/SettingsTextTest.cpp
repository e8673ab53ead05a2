// The camera-settings lookup: first occurrence, value bounds, the 1000-byte window and the zero byte.
#include "metadata/SettingsText.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(SettingsText, ValueKeepsLeadingSpaceAndEndsAtLineFeed)
{
    EXPECT_EQ(FindSettingInBlock("Flash Mode: No flash\n", "Flash Mode"), " No flash");
    EXPECT_EQ(FindSettingInBlock("A: 1\tFlash Mode: On\tB: 2", "Flash Mode"), " On");
}

TEST(SettingsText, FirstOccurrenceOfAKeyWins)
{
    EXPECT_EQ(FindSettingInBlock("White balance: Auto\nWhite balance: Daylight\n", "White balance"), " Auto");
}

TEST(SettingsText, TabsAndLineFeedsAfterTheColonAreSkipped)
{
    EXPECT_EQ(FindSettingInBlock("Focus Mode:\t\n Manual\n", "Focus Mode"), " Manual");
    EXPECT_EQ(FindSettingInBlock("Focus Mode:\t\n", "Focus Mode"), "");
}

TEST(SettingsText, MissingKeyOrColonGivesNothing)
{
    EXPECT_FALSE(FindSettingInBlock("Drive Mode: Single\n", "Focus Mode"));
    EXPECT_FALSE(FindSettingInBlock("Drive Mode Single\n", "Drive Mode"));
    EXPECT_FALSE(FindSettingInBlock("", "Drive Mode"));
}

TEST(SettingsText, KeyBeyondTheWindowIsNotFound)
{
    const std::string filler(990, 'x');
    // Starts at byte 990 but runs past byte 1000: not within the window.
    EXPECT_FALSE(FindSettingInBlock(filler + "Drive Mode: Single\n", "Drive Mode"));
    EXPECT_FALSE(FindSettingInBlock(std::string(1000, 'x') + "Drive Mode: Single\n", "Drive Mode"));
    // Found inside the window, the value is cut at the window's end.
    EXPECT_EQ(FindSettingInBlock(std::string(985, 'x') + "Drive Mode: Single\n", "Drive Mode"), " Sin");
}

TEST(SettingsText, ZeroByteEndsTheText)
{
    EXPECT_FALSE(FindSettingInBlock("A: 1\n\0Drive Mode: Single\n"s, "Drive Mode"));
}

TEST(SettingsText, LongValueIsCutTo255Characters)
{
    const std::optional<std::string> v = FindSettingInBlock("Key:" + std::string(400, 'v') + "\n", "Key");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 255u);
}
