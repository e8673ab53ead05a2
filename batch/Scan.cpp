// Which files of a source folder are inputs, and the name each one's output gets.
#include "Batch.h"
#include "FileQueries.h"
#include "FolderList.h"
#include "SourceScan.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

bool HasTifExtension(const fs::path& name)
{
    const std::string ext = name.extension().string();
    if (ext.size() != 4)
        return false;
    std::string lower;
    for (char c : ext)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == ".tif";
}

// Regular files are inputs; so is a link to one, and a link whose target cannot be examined (dangling,
// looping): listing it lets the conversion report why it cannot be read, where leaving it out would hide
// a broken file.
bool IsCandidateFile(const FolderEntry& entry)
{
    if (entry.kind != EntryKind::Link)
        return entry.kind == EntryKind::File;
    std::error_code ec;
    const fs::file_status target = StatusOf(entry.path, ec);
    if (!ec && target.type() != fs::file_type::not_found)
        return fs::is_regular_file(target);
    return true;
}

} // namespace

FolderContents ListSourceFolder(const fs::path& folder, std::error_code& ec)
{
    FolderContents contents;
    for (FolderEntry& entry : ListFolder(folder, ec)) {
        if (entry.kind == EntryKind::Folder)
            contents.subfolders.push_back(std::move(entry.path));
        else if (HasTifExtension(entry.path.filename()) && IsCandidateFile(entry))
            contents.tifFiles.push_back(std::move(entry.path));
    }
    if (ec)
        return {};
    // The directory's own order depends on the file system; sort by name so every run lists alike.
    std::sort(contents.tifFiles.begin(), contents.tifFiles.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    std::sort(contents.subfolders.begin(), contents.subfolders.end());
    return contents;
}

namespace {

// Adds folder's files, then each subfolder's, depth first; contents is folder's own listing.
void ScanTree(const fs::path& root, const fs::path& folder, FolderContents contents, SourceScan& scan)
{
    // The folder's place below root: empty for root itself (not ".", which would show in paths).
    const fs::path subfolder = folder == root ? fs::path() : folder.lexically_relative(root);
    for (fs::path& file : contents.tifFiles)
        scan.files.push_back({std::move(file), subfolder});
    for (const fs::path& sub : contents.subfolders) {
        std::error_code ec;
        FolderContents subContents = ListSourceFolder(sub, ec);
        if (ec)
            scan.unlistedFolders.push_back(sub);
        else
            ScanTree(root, sub, std::move(subContents), scan);
    }
}

// The .tif files below the subfolders, counted for a word in the summary; what cannot be listed is passed
// over.
std::size_t CountInSubfolders(const std::vector<fs::path>& subfolders)
{
    std::size_t count = 0;
    for (const fs::path& sub : subfolders) {
        std::error_code ec;
        const FolderContents contents = ListSourceFolder(sub, ec);
        count += contents.tifFiles.size() + CountInSubfolders(contents.subfolders);
    }
    return count;
}

} // namespace

SourceScan ScanSource(const fs::path& folder, bool subfolders)
{
    SourceScan scan;
    std::error_code ec;
    const fs::file_status status = StatusOf(folder, ec);
    if (!fs::exists(status)) {
        scan.problem = ec && status.type() != fs::file_type::not_found ? SourceProblem::CannotList
                                                                       : SourceProblem::Missing;
        scan.errorCode = ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
        scan.error = scan.errorCode.message();
        return scan;
    }
    if (!fs::is_directory(status)) {
        scan.problem = SourceProblem::NotAFolder;
        scan.errorCode = std::make_error_code(std::errc::not_a_directory);
        scan.error = scan.errorCode.message();
        return scan;
    }
    FolderContents contents = ListSourceFolder(folder, ec);
    if (ec) {
        scan.problem = SourceProblem::CannotList;
        scan.errorCode = ec;
        scan.error = ec.message();
        return scan;
    }
    if (subfolders) {
        ScanTree(folder, folder, std::move(contents), scan);
    } else {
        for (fs::path& file : contents.tifFiles)
            scan.files.push_back({std::move(file), {}});
        scan.leftInSubfolders = CountInSubfolders(contents.subfolders);
    }
    if (scan.files.empty())
        scan.problem =
            scan.leftInSubfolders > 0 ? SourceProblem::OnlyInSubfolders : SourceProblem::NoTifFiles;
    return scan;
}

fs::path OutputPathFor(const fs::path& input, const fs::path& destination)
{
    // path::stem drops the last dot and what follows it; a leading dot alone is part of the name.
    fs::path name = input.filename().stem();
    name += ".QRF";
    return destination / name;
}

} // namespace batch
