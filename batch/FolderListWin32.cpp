// ListFolder on Windows: FindFirstFileExW on the folder's absolute path in the long-path form (\\?\C:\...
// or \\?\UNC\server\share\...), which the system takes at any length, whatever the machine's long-path
// setting.
#include "FolderList.h"
#include "Win32Error.h"

#include <string>

#include <windows.h>

namespace fs = std::filesystem;

namespace batch {
namespace {

// The search pattern of every entry of folder, in the long-path form where the path allows it. That form
// passes the path to the file system as it is, so it must be absolute and normal: no "." or ".." parts,
// backslashes only.
std::wstring SearchPattern(const fs::path& folder, std::error_code& ec)
{
    fs::path absolute = fs::absolute(folder, ec);
    if (ec)
        return {};
    std::wstring text = absolute.lexically_normal().make_preferred().native();
    while (text.size() > 3 && text.back() == L'\\') // keep the root's own backslash (C:\)
        text.pop_back();
    if (text.rfind(LR"(\\?\)", 0) == 0 || text.rfind(LR"(\\.\)", 0) == 0) {
        // already a device or long-path form
    } else if (text.rfind(LR"(\\)", 0) == 0) {
        text = LR"(\\?\UNC\)" + text.substr(2);
    } else if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') {
        text = LR"(\\?\)" + text;
    }
    if (text.back() != L'\\')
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
