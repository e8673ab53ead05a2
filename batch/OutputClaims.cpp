// Output claims of one run; see OutputClaims.h.
#include "OutputClaims.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace batch {
namespace {

#ifdef _WIN32
// As Windows compares names: every letter, not only ASCII (d1\\Ä.tif and d2\\ä.tif are one output).
fs::path FoldCase(const fs::path& key)
{
    std::wstring folded = key.native();
    ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}
#else
// ASCII letters only: names of camera files are ASCII, and Japanese has no case. Bytes of other
// letters stay as they are (two names differing in the case of an accented letter stay apart).
fs::path FoldCase(const fs::path& key)
{
    std::string folded = key.native();
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}
#endif

} // namespace

fs::path PathKey(const fs::path& path, NameCase nameCase)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path key = (ec ? path : absolute).lexically_normal();
#ifdef _WIN32
    (void)nameCase;
    return FoldCase(key);
#else
    return nameCase == NameCase::IgnoreCase ? FoldCase(key) : key;
#endif
}

std::optional<fs::path> OutputClaims::Claim(const fs::path& output, const fs::path& input)
{
    const auto [earlier, isNew] = claimed_.emplace(PathKey(output, nameCase_), input);
    if (isNew)
        return std::nullopt;
    return earlier->second;
}

} // namespace batch
