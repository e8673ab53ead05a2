// A source folder looked at as a whole: each reason it offers no file told apart, and its subfolders
// either mirrored or counted.
#include "SourceScan.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testfiles::TestFolder;
using testfiles::WriteText;

namespace {

std::vector<std::string> Listed(const batch::SourceScan& scan)
{
    std::vector<std::string> names;
    for (const batch::SourceFile& f : scan.files)
        names.push_back((f.subfolder / f.input.filename()).generic_string());
    return names;
}

} // namespace

TEST(SourceScan, EachReasonForNoFilesIsToldApart)
{
    TestFolder dir;
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "nested" / "day1");
    WriteText(dir / "nested" / "day1" / "IMG_1.tif", "x");
    WriteText(dir / "nested" / "notes.txt", "x");
    WriteText(dir / "afile", "x");

    EXPECT_EQ(batch::ScanSource(dir / "missing", false).problem, batch::SourceProblem::Missing);
    EXPECT_EQ(batch::ScanSource(dir / "afile", false).problem, batch::SourceProblem::NotAFolder);
    EXPECT_EQ(batch::ScanSource(dir / "empty", false).problem, batch::SourceProblem::NoTifFiles);
    const batch::SourceScan nested = batch::ScanSource(dir / "nested", false);
    EXPECT_EQ(nested.problem, batch::SourceProblem::OnlyInSubfolders);
    EXPECT_EQ(nested.leftInSubfolders, 1u);
    EXPECT_EQ(batch::ScanSource(dir / "nested", true).problem, batch::SourceProblem::None);
#ifndef _WIN32
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    std::error_code ec;
    fs::directory_iterator probe(dir / "locked", ec);
    if (ec) { // root lists any folder whatever its permission bits
        EXPECT_EQ(batch::ScanSource(dir / "locked", false).problem, batch::SourceProblem::CannotList);
    }
#endif
}

TEST(SourceScan, SubfoldersAreListedInTreeOrderOrCounted)
{
    TestFolder dir;
    for (const char* name : {"b.tif", "a.TIF", "x/c.tif", "x/y/d.tif", "w/e.tif", "w/notes.txt"}) {
        fs::create_directories((dir / name).parent_path());
        WriteText(dir / name, "x");
    }
    // A link to a folder must not be followed; Windows makes links only with a privilege, and without one
    // the counts below are the same.
    std::error_code linkError;
    fs::create_directory_symlink(dir / "x", dir / "link", linkError);
    const batch::SourceScan flat = batch::ScanSource(dir.path(), false);
    EXPECT_EQ(Listed(flat), (std::vector<std::string>{"a.TIF", "b.tif"}));
    EXPECT_EQ(flat.leftInSubfolders, 3u); // the linked folder is not counted twice
    const batch::SourceScan tree = batch::ScanSource(dir.path(), true);
    EXPECT_EQ(Listed(tree), (std::vector<std::string>{"a.TIF", "b.tif", "w/e.tif", "x/c.tif", "x/y/d.tif"}));
    EXPECT_EQ(tree.leftInSubfolders, 0u);
}
