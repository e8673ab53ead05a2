// The entries of one folder, listed by the system's own calls. On Windows the runtime's folder listing
// (behind std::filesystem::directory_iterator in MinGW-w64) makes each folder's full path in a buffer of
// MAX_PATH characters and fails on any folder deeper than 260 characters; the Windows lister asks the
// system directly, in the long-path form, so such folders list as any other.
#ifndef KLV_BATCH_FOLDERLIST_H
#define KLV_BATCH_FOLDERLIST_H

#include <filesystem>
#include <system_error>
#include <vector>

namespace batch {

enum class EntryKind {
    File,   // a regular file
    Folder, // a folder that is not a link
    Link,   // a symbolic link (to a file, a folder or nothing) or, on Windows, a junction
    Other,  // a device, pipe or socket
};

struct FolderEntry {
    std::filesystem::path path; // the folder's path as given, followed by the entry's name
    EntryKind kind;
};

// Every entry but "." and "..", in the order the system gives them; ec says why the folder could not be
// listed (then nothing is returned), or why the listing stopped early (then what came before it is).
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, std::error_code& ec);

} // namespace batch

#endif
