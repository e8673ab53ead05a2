// Windows' long-path form (LongPath.h).
#include "LongPath.h"

namespace fs = std::filesystem;

namespace batch {
namespace {

// Paths of this many characters or more take the long form.
constexpr std::size_t kLongestOrdinaryPath = 248;

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // rfind from position 0 can match only at the start, so this is a prefix test that never scans
    // the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::wstring LongPathForm(const fs::path& path, std::error_code& ec)
{
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    // Normalizing and turning slashes into backslashes come first because the long form reaches
    // the file system without being parsed.
    std::wstring text = absolute.lexically_normal().make_preferred().native();
    while (text.size() > 3 && text.back() == L'\\') // keep the root's own backslash (C:\)
        text.pop_back();
    if (StartsWith(text, LR"(\\?\)") || StartsWith(text, LR"(\\.\)"))
        return text; // already a long-path or device form
    // \\server\share\a becomes \\?\UNC\server\share\a: the two leading backslashes are replaced,
    // not kept.
    if (StartsWith(text, LR"(\\)"))
        return LR"(\\?\UNC\)" + text.substr(2);
    if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\')
        return LR"(\\?\)" + text;
    return text;
}

bool NeedsLongForm(const fs::path& path)
{
    if (path.native().size() >= kLongestOrdinaryPath)
        return true;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // When the absolute form cannot be made, the path counts as short enough.
    return !ec && absolute.native().size() >= kLongestOrdinaryPath;
}

std::wstring SystemName(const fs::path& path)
{
    if (!NeedsLongForm(path))
        return path.native();
    std::error_code ec;
    std::wstring name = LongPathForm(path, ec);
    return ec ? path.native() : name;
}

} // namespace batch
