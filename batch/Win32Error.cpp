// Windows error numbers as portable error conditions (Win32Error.h).
#include "Win32Error.h"

#include <windows.h>

namespace batch {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;

} // namespace

// Listed numbers become generic-category codes through std::errc, so their messages and
// comparisons match other systems.
std::error_code Win32ErrorCode(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    // A file held open by another process is reported as permission denied.
    case ERROR_SHARING_VIOLATION:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_WRITE_PROTECT: // a write-protected card or a read-only medium
        return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return std::make_error_code(std::errc::io_error);
    case ERROR_TOO_MANY_OPEN_FILES:
        return std::make_error_code(std::errc::too_many_files_open);
    case ERROR_CANT_RESOLVE_FILENAME: // a loop of links
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    // An exceeded quota is grouped with a full disk, since both leave no room to write.
    case kDiskQuotaExceeded:
        return std::make_error_code(std::errc::no_space_on_device);
    // Both Windows numbers for an existing target map to one condition.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::make_error_code(std::errc::file_exists);
    case ERROR_FILENAME_EXCED_RANGE:
        return std::make_error_code(std::errc::filename_too_long);
    case ERROR_DIRECTORY:
        return std::make_error_code(std::errc::not_a_directory);
    // Unlisted numbers keep their value in the system category, so the system's own message still
    // describes them.
    default:
        return {static_cast<int>(error), std::system_category()};
    }
}

} // namespace batch
