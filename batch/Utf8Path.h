// Paths to and from UTF-8 text. On Windows a path is UTF-16 and std::filesystem::path(std::string) reads the
// bytes in the process's code page, not as UTF-8; going through char8_t keeps Japanese and accented names
// intact on every system (on POSIX systems the bytes stay as they are).
#ifndef KLV_BATCH_UTF8PATH_H
#define KLV_BATCH_UTF8PATH_H

#include <filesystem>
#include <string>

namespace batch {

inline std::filesystem::path PathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace batch

#endif
