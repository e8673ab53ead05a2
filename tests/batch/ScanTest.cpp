// Which files of a folder are listed as inputs, in which order, and the output name each one gets.
#include "Batch.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using testfiles::TestFolder;
using testfiles::WriteText;

namespace {

#ifndef _WIN32
std::vector<std::string> FileNames(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const auto& p : paths)
        names.push_back(p.filename().string());
    return names;
}
#endif

std::vector<fs::path> TifFiles(const fs::path& folder)
{
    std::error_code ec;
    return batch::ListSourceFolder(folder, ec).tifFiles;
}

} // namespace

TEST(ListSourceFolder, ListsTifFilesOfAnyCaseAndNothingElseInNameOrder)
{
#ifdef _WIN32
    GTEST_SKIP() << "A.TIF and a.tif are one file on Windows, and it has no named pipes in folders or links without privileges";
#else
    TestFolder dir;
    for (const char* name : {"b.tif", "A.TIF", "c.Tif", "a.tif", "d.tiff", "e.jpg", "tif", ".tif", "f.tif.bak"})
        WriteText(dir / name, "x");
    fs::create_directory(dir / "folder.tif"); // a folder with a raw file's name is not an input
    ASSERT_EQ(::mkfifo((dir / "pipe.tif").c_str(), 0600), 0); // nor a pipe, which would block a reader
    fs::create_symlink(dir / "a.tif", dir / "link.tif");       // a link to a file is an input

    // Byte order of names: upper case before lower case, the same on every run and file system.
    EXPECT_EQ(FileNames(TifFiles(dir.path())),
              (std::vector<std::string>{"A.TIF", "a.tif", "b.tif", "c.Tif", "link.tif"}));
    std::error_code ec;
    EXPECT_EQ(batch::ListSourceFolder(dir.path(), ec).subfolders, std::vector<fs::path>{dir / "folder.tif"});
#endif
}

TEST(ListSourceFolder, BrokenLinkIsListedSoThatItsFailureIsReported)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
    TestFolder dir;
    fs::create_symlink(dir / "gone.tif", dir / "broken.tif");
    EXPECT_EQ(FileNames(TifFiles(dir.path())), std::vector<std::string>{"broken.tif"});
#endif
}

TEST(ListSourceFolder, MissingFolderGivesEmptyListInsteadOfThrowing)
{
    TestFolder dir;
    EXPECT_TRUE(TifFiles(dir / "missing").empty());
    WriteText(dir / "file.tif", "x");
    EXPECT_TRUE(TifFiles(dir / "file.tif").empty());
}

// Windows' classic limit is 260 characters a path; MinGW-w64's runtime listing failed on deeper folders.
TEST(ListSourceFolder, FolderDeeperThan260CharactersListsLikeAnyOther)
{
    TestFolder dir;
    fs::path deep = dir.path();
    for (int level = 0; level < 12; ++level)
        deep /= fs::path(u8"長いフォルダの名前_long_folder_name");
    fs::create_directories(deep / "sub");
    WriteText(deep / "a.tif", "x");
    ASSERT_GT(deep.native().size(), 300u);

    std::error_code ec;
    const batch::FolderContents contents = batch::ListSourceFolder(deep, ec);
    EXPECT_FALSE(ec) << ec.message();
    ASSERT_EQ(contents.tifFiles.size(), 1u);
    EXPECT_EQ(contents.tifFiles[0], deep / "a.tif");
    EXPECT_EQ(contents.subfolders, std::vector<fs::path>{deep / "sub"});
}

struct NameCase {
    const char* input;
    const char* destination;
    const char* expected;
};

class OutputPathFor : public testing::TestWithParam<NameCase> {};

TEST_P(OutputPathFor, ReplacesOnlyTheLastExtensionAndUsesTheDestinationFolder)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(batch::OutputPathFor(c.input, c.destination), fs::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputPathFor,
    testing::Values(NameCase{"/src/IMG_0001.tif", "/dst", "/dst/IMG_0001.QRF"},
                    NameCase{"/src/IMG_0001.TIF", "/dst/", "/dst/IMG_0001.QRF"},
                    NameCase{"/src/a.b.tif", "/dst", "/dst/a.b.QRF"},  // only the last dot
                    NameCase{"/src/noext", "/dst", "/dst/noext.QRF"}, // no dot: appended
                    NameCase{"relative/x.tif", "out", "out/x.QRF"},
                    NameCase{"/src/sub/deeper/x.tif", "/dst", "/dst/x.QRF"})); // folders of the input dropped
