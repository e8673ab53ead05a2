// Windows' long-path form of a path (\\?\C:\... or \\?\UNC\server\share\...): the system takes it at any
// length, whatever the machine's long-path setting, and passes it to the file system as it is, so it is
// made from the absolute, normal path (no "." or "..", backslashes only).
#ifndef KLV_BATCH_LONGPATH_H
#define KLV_BATCH_LONGPATH_H

#include <filesystem>
#include <string>
#include <system_error>

namespace batch {

// The long-path form of path, without a trailing backslash (but for a drive's root, C:\).
std::wstring LongPathForm(const std::filesystem::path& path, std::error_code& ec);

// True when path is too long for the ordinary form: its full form is 248 characters or more (MAX_PATH
// less the 12 that a folder's name must leave for the names of its files).
bool NeedsLongForm(const std::filesystem::path& path);

// The name to hand the system's file calls: the long-path form where the path needs it, else the path
// as it is.
std::wstring SystemName(const std::filesystem::path& path);

} // namespace batch

#endif
