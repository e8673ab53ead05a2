// A source folder looked at as a whole: its .tif files (and, when asked, those of its subfolders, each
// with the subfolder it lies in), or why it offers none.
#ifndef KLV_BATCH_SOURCESCAN_H
#define KLV_BATCH_SOURCESCAN_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace batch {

enum class SourceProblem {
    None,             // files were found
    Missing,          // nothing of that name exists
    NotAFolder,       // a file or something else, not a folder
    CannotList,       // the folder exists but its entries cannot be read (permissions, I/O)
    NoTifFiles,       // a folder without .tif files, in its subfolders neither
    OnlyInSubfolders, // no .tif file of its own, but some in subfolders, which were not asked for
};

struct SourceFile {
    std::filesystem::path input;
    std::filesystem::path subfolder; // relative to the source folder; empty for the folder's own files
};

struct SourceScan {
    std::vector<SourceFile> files;
    SourceProblem problem = SourceProblem::None;
    std::string error;         // the system's words with Missing, NotAFolder and CannotList
    std::error_code errorCode; // the same as a code, for a front end that words the cause itself
    // Without subfolders: how many .tif files lie in subfolders and were left out.
    std::size_t leftInSubfolders = 0;
    // With subfolders: subfolders that could not be listed (their files are unknown).
    std::vector<std::filesystem::path> unlistedFolders;
};

// The source folder's .tif files by name; with subfolders, then each subfolder's (by name, depth first),
// so that the destination mirrors the tree. Links to folders are not followed: they could lead in a
// circle or out of the tree.
SourceScan ScanSource(const std::filesystem::path& folder, bool subfolders);

} // namespace batch

#endif
