// ListFolder on POSIX systems, through std::filesystem (no path-length limit of its own there).
#include "FolderList.h"

namespace fs = std::filesystem;

namespace batch {

// Collects every entry the iterator yields. If the constructor sets ec, the loop never runs and
// nothing is returned. If increment(ec) fails, the loop stops and the entries gathered so far are
// kept.
std::vector<FolderEntry> ListFolder(const fs::path& folder, std::error_code& ec)
{
    std::vector<FolderEntry> entries;
    ec.clear();
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // symlink_status reports a link as Link rather than as its target's kind. typeEc is never
        // checked, so an entry whose type cannot be read gets type none and is still listed, as
        // Other.
        const fs::file_type type = it->symlink_status(typeEc).type();
        EntryKind kind = EntryKind::Other;
        if (type == fs::file_type::regular)
            kind = EntryKind::File;
        else if (type == fs::file_type::directory)
            kind = EntryKind::Folder;
        else if (type == fs::file_type::symlink)
            kind = EntryKind::Link;
        entries.push_back({it->path(), kind});
    }
    return entries;
}

} // namespace batch
