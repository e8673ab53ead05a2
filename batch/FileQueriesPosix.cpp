// FileQueries.h on POSIX systems: std::filesystem, which has no path-length limit of its own there.
#include "FileQueries.h"

namespace fs = std::filesystem;

namespace batch {

fs::file_status StatusOf(const fs::path& path, std::error_code& ec)
{
    return fs::status(path, ec);
}

bool AnythingAt(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::uintmax_t FileSizeOf(const fs::path& path, std::error_code& ec)
{
    return fs::file_size(path, ec);
}

bool IsSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

void CreateFolders(const fs::path& folder, std::error_code& ec)
{
    fs::create_directories(folder, ec);
}

} // namespace batch
