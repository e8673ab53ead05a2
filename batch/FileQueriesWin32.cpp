// FileQueries.h on Windows. Paths of ordinary length go to std::filesystem as everywhere; longer ones to
// the system's own calls in the long-path form, since the runtime behind std::filesystem (stat, mkdir)
// takes only the ordinary form and reads the "?" of the long one as a wildcard.
#include "FileQueries.h"
#include "LongPath.h"
#include "Win32Error.h"

#include <string>

#include <windows.h>

namespace fs = std::filesystem;

namespace batch {
namespace {

bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH;
}

fs::file_status Missing(DWORD error, std::error_code& ec)
{
    ec = Win32ErrorCode(error);
    return fs::file_status(IsNotFound(error) ? fs::file_type::not_found : fs::file_type::none);
}

fs::file_type TypeOf(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? fs::file_type::directory : fs::file_type::regular;
}

// The file or folder at the long-path name, links followed (FILE_FLAG_BACKUP_SEMANTICS opens folders
// too); no access asked, so that files open for writing elsewhere can still be looked at.
HANDLE OpenToLookAt(const std::wstring& name)
{
    return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool LookAt(const fs::path& path, BY_HANDLE_FILE_INFORMATION& info, std::error_code& ec)
{
    const std::wstring name = LongPathForm(path, ec);
    if (ec)
        return false;
    const HANDLE h = OpenToLookAt(name);
    if (h == INVALID_HANDLE_VALUE) {
        ec = Win32ErrorCode(::GetLastError());
        return false;
    }
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    if (!ok)
        ec = Win32ErrorCode(::GetLastError());
    ::CloseHandle(h);
    return ok;
}

bool FolderExists(const std::wstring& name)
{
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates the folder at a long-path name and the missing ones above it. The root (\\?\C:\ or
// \\?\UNC\server\share) is never created: it exists or the path is wrong.
void CreateFoldersAt(const std::wstring& name, std::error_code& ec)
{
    if (FolderExists(name))
        return;
    const std::size_t cut = name.find_last_of(L'\\');
    const std::size_t rootEnd =
        name.rfind(LR"(\\?\UNC\)", 0) == 0 ? name.find(L'\\', name.find(L'\\', 8) + 1) : name.find(L'\\', 4);
    if (cut != std::wstring::npos && rootEnd != std::wstring::npos && cut > rootEnd) {
        CreateFoldersAt(name.substr(0, cut), ec);
        if (ec)
            return;
    }
    if (!::CreateDirectoryW(name.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS || !FolderExists(name))
            ec = Win32ErrorCode(error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
    }
}

} // namespace

fs::file_status StatusOf(const fs::path& path, std::error_code& ec)
{
    if (!NeedsLongForm(path))
        return fs::status(path, ec);
    ec.clear();
    const std::wstring name = LongPathForm(path, ec);
    if (ec)
        return fs::file_status(fs::file_type::none);
    const HANDLE h = OpenToLookAt(name);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A file that exists but may not be opened (in use without sharing, or no rights) is still there;
        // a link whose target is missing is not.
        const DWORD attributes =
            IsNotFound(error) ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return fs::file_status(TypeOf(attributes));
        return Missing(error, ec);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    if (!ok)
        return Missing(error, ec);
    return fs::file_status(TypeOf(info.dwFileAttributes));
}

bool AnythingAt(const fs::path& path)
{
    std::error_code ec;
    if (!NeedsLongForm(path))
        return fs::exists(fs::symlink_status(path, ec));
    const std::wstring name = LongPathForm(path, ec);
    return !ec && ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::uintmax_t FileSizeOf(const fs::path& path, std::error_code& ec)
{
    if (!NeedsLongForm(path))
        return fs::file_size(path, ec);
    ec.clear();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!LookAt(path, info, ec))
        return static_cast<std::uintmax_t>(-1);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return static_cast<std::uintmax_t>(-1);
    }
    return (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

bool IsSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (!NeedsLongForm(a) && !NeedsLongForm(b))
        return fs::equivalent(a, b, ec) && !ec;
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!LookAt(a, first, ec) || !LookAt(b, second, ec))
        return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

void CreateFolders(const fs::path& folder, std::error_code& ec)
{
    ec.clear();
    if (!NeedsLongForm(folder)) {
        fs::create_directories(folder, ec);
        return;
    }
    const std::wstring name = LongPathForm(folder, ec);
    if (!ec)
        CreateFoldersAt(name, ec);
}

} // namespace batch
