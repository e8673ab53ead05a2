// Output claims of one run; see OutputClaims.h.
#include "OutputClaims.h"

#include "CaseFold.h"
#include "Utf8Path.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace batch {
namespace {

fs::path AbsoluteNormal(const fs::path& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // If absolute fails, the path as given is normalized instead, so a key is still made.
    return (ec ? path : absolute).lexically_normal();
}

#ifdef _WIN32
// As Windows compares names: every letter, not only ASCII (d1\\Ä.tif and d2\\ä.tif are one file).
fs::path HostFold(const fs::path& key)
{
    std::wstring folded = key.native();
    ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}
#else
fs::path HostFold(const fs::path& key)
{
    return key;
}
#endif

} // namespace

std::string FoldedName(const fs::path& path)
{
#ifdef _WIN32
    std::string utf8;
    try {
        utf8 = Utf8FromPath(path);
    } catch (const std::system_error&) {
        utf8 = path.string(); // a lone surrogate: no UTF-8 form; the code page's stands in
    }
    return FoldCase(utf8);
#else
    return FoldCase(path.native());
#endif
}

std::string FoldedPathKey(const fs::path& path)
{
    // Made absolute and normal before folding, so ./A.TIF and dir/../a.tif meet in one key.
    return FoldedName(AbsoluteNormal(path));
}

fs::path PathKey(const fs::path& path, NameCase nameCase)
{
    if (nameCase == NameCase::IgnoreCase)
        return PathFromUtf8(FoldedPathKey(path));
    // Host keys stay paths; on systems other than Windows, HostFold leaves them exact, so case
    // matters there.
    return HostFold(AbsoluteNormal(path));
}

std::optional<fs::path> OutputClaims::Claim(const fs::path& output, const fs::path& input)
{
    // emplace leaves an existing entry untouched: if a.tif claimed a.QRF, a.TIF's claim returns
    // a.tif, and the record still names a.tif.
    const auto [earlier, isNew] = claimed_.emplace(PathKey(output, nameCase_), input);
    if (isNew)
        return std::nullopt;
    return earlier->second;
}

ConvertResult DuplicateOutputResult(const fs::path& output, const fs::path& earlier)
{
    return {Outcome::DuplicateOutput, -1,
            "its output " + output.string() + " would also be written by " + earlier.string() +
                " (names that differ only in case are one file on a memory card or a Windows disk); "
                "convert one of them separately"};
}

} // namespace batch
