// ListFolder on Windows: FindFirstFileExW on the folder's absolute path in the long-path form (\\?\C:\...
// or \\?\UNC\server\share\...), which the system takes at any length, whatever the machine's long-path
// setting.
#include "FolderList.h"
#include "LongPath.h"
#include "Win32Error.h"

#include <string>

#include <windows.h>

namespace fs = std::filesystem;

namespace batch {
namespace {

// The search pattern of every entry of folder, in the long-path form whatever the folder's length.
std::wstring SearchPattern(const fs::path& folder, std::error_code& ec)
{
    std::wstring text = LongPathForm(folder, ec);
    if (ec)
        return {};
    if (text.empty() || text.back() != L'\\')
        text += L'\\';
    return text + L'*';
}

EntryKind KindOf(const WIN32_FIND_DATAW& found)
{
    // Symbolic links and junctions (mount points) lead elsewhere; other reparse points (cloud placeholders,
    // deduplicated files) are the files and folders they look like.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
        return EntryKind::Link;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EntryKind::Folder;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return EntryKind::Other;
    return EntryKind::File;
}

} // namespace

std::vector<FolderEntry> ListFolder(const fs::path& folder, std::error_code& ec)
{
    std::vector<FolderEntry> entries;
    ec.clear();
    const std::wstring pattern = SearchPattern(folder, ec);
    if (ec)
        return entries;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A drive's root has no "." or "..": when it is empty, nothing matches.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
            ec = Win32ErrorCode(error);
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({folder / name, KindOf(found)});
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES)
        ec = Win32ErrorCode(error);
    ::FindClose(search);
    return entries;
}

} // namespace batch
