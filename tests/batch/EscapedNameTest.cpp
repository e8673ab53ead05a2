// File names in another encoding (Shift-JIS bytes from an old card reader) show their bytes as escapes, so
// that the text stays valid UTF-8 and two names never look alike.
#include "EscapedName.h"

#include <gtest/gtest.h>

TEST(EscapedName, ShiftJisBytesShowAsEscapesAndTheResultIsUtf8)
{
    // "テスト.tif" in Shift-JIS: 0x83 0x65 0x83 0x58 0x83 0x67.
    const std::string shiftJis = "/photos/\x83\x65\x83\x58\x83\x67.tif";
    const std::string shown = batch::ForTerminal(shiftJis, batch::EscapeStyle::Posix);
    EXPECT_EQ(shown, "/photos/\\x83e\\x83X\\x83g.tif");
    EXPECT_TRUE(batch::IsUtf8(shown));
    // A UTF-8 Japanese name stays as it is; a backslash in a name is doubled so it cannot pose as an escape.
    EXPECT_EQ(batch::ForTerminal("/写真/IMG_0001.tif", batch::EscapeStyle::Posix), "/写真/IMG_0001.tif");
    EXPECT_EQ(batch::ForTerminal("a\\x83.tif", batch::EscapeStyle::Posix), "a\\\\x83.tif");
}
