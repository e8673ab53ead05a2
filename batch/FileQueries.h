// The questions the batch asks the file system about a path, answered at any path length. They mean what
// the std::filesystem calls of the same names mean, and on POSIX systems they are those calls. On Windows
// a path whose full form is too long for the ordinary one (MAX_PATH) is asked in the long-path form
// (\\?\C:\... or \\?\UNC\server\share\...), which the system takes whatever the machine's long-path
// setting; the runtime's own calls (stat, mkdir) take only the ordinary form.
#ifndef KLV_BATCH_FILEQUERIES_H
#define KLV_BATCH_FILEQUERIES_H

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace batch {

// What is at path, links followed; not_found (and ec) when nothing is.
std::filesystem::file_status StatusOf(const std::filesystem::path& path, std::error_code& ec);
// True when anything is at path, a dangling link included.
bool AnythingAt(const std::filesystem::path& path);
std::uintmax_t FileSizeOf(const std::filesystem::path& path, std::error_code& ec);
// True when both name the same existing file.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The folder and those above it that are missing.
void CreateFolders(const std::filesystem::path& folder, std::error_code& ec);

} // namespace batch

#endif
