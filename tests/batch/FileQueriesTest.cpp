// The file-system questions and the file calls at any path length. On Windows a path of 260 characters
// or more works only in the long-path form, unless the machine's long-path setting is on; these tests run
// there (under Wine too) as on Linux, with every path well past that length.
#include "FileQueries.h"
#include "InputFile.h"
#include "SafeWrite.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fs = std::filesystem;
using testfiles::TestFolder;

namespace {

fs::path DeepFolder(const TestFolder& dir)
{
    fs::path deep = dir.path();
    for (int level = 0; level < 12; ++level)
        deep /= fs::path(u8"長いフォルダの名前_long_folder_name");
    return deep;
}

} // namespace

TEST(FileQueries, AFolderDeeperThan260CharactersIsMadeWrittenReadAndExaminedLikeAnyOther)
{
    TestFolder dir;
    const fs::path deep = DeepFolder(dir);
    ASSERT_GT(deep.native().size(), 300u);

    std::error_code ec;
    batch::CreateFolders(deep, ec);
    ASSERT_FALSE(ec) << ec.message();
    batch::CreateFolders(deep, ec); // already there: nothing to do
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(fs::is_directory(batch::StatusOf(deep, ec)));

    const fs::path file = deep / "a.QRF";
    const std::vector<uint8_t> bytes = {'Q', 'R', 'F', 0, 1, 2, 3};
    batch::SafeWriteOptions once;
    once.overwrite = false;
    ASSERT_EQ(batch::WriteFileSafely(file, bytes, once).status, batch::SafeWriteStatus::Written);
    EXPECT_EQ(batch::WriteFileSafely(file, bytes, once).status, batch::SafeWriteStatus::TargetExists);
    EXPECT_EQ(batch::WriteFileSafely(file, bytes, {}).status, batch::SafeWriteStatus::Written); // replaced

    EXPECT_TRUE(batch::AnythingAt(file));
    EXPECT_TRUE(fs::is_regular_file(batch::StatusOf(file, ec)));
    EXPECT_EQ(batch::FileSizeOf(file, ec), bytes.size());
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(batch::IsSameFile(file, deep / "." / "a.QRF"));
    EXPECT_FALSE(batch::IsSameFile(file, deep));

    batch::InputBuffer buffer;
    const batch::InputFile input = batch::ReadInputFile(file, buffer);
    ASSERT_TRUE(input.ok) << input.reason;
    EXPECT_EQ(std::vector<uint8_t>(input.bytes.begin(), input.bytes.end()), bytes);
}

TEST(FileQueries, WhatIsNotThereOrInTheWayIsSaidAtAnyLength)
{
    TestFolder dir;
    for (const fs::path& base : {dir.path(), DeepFolder(dir)}) {
        std::error_code ec;
        batch::CreateFolders(base, ec);
        ASSERT_FALSE(ec) << ec.message();
        const fs::path missing = base / "missing" / "x.tif";
        EXPECT_EQ(batch::StatusOf(missing, ec).type(), fs::file_type::not_found);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(batch::AnythingAt(missing));
        batch::FileSizeOf(missing, ec);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(batch::IsSameFile(missing, missing));

        // A file where a folder should be made.
        testfiles::WriteText(base / "file", "x");
        batch::CreateFolders(base / "file" / "sub", ec);
        EXPECT_TRUE(ec);
        EXPECT_FALSE(batch::AnythingAt(base / "file" / "sub"));
    }
}
