// Which files of a source folder are inputs, and the name each one's output gets.
#include "Batch.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

bool HasTifExtension(const fs::path& name)
{
    const std::string ext = name.extension().string();
    if (ext.size() != 4)
        return false;
    std::string lower;
    for (char c : ext)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == ".tif";
}

// Regular files are inputs; so is a link whose target cannot be examined (dangling, looping): listing it
// lets the conversion report why it cannot be read, where leaving it out would hide a broken file.
bool IsCandidateFile(const fs::directory_entry& entry)
{
    std::error_code ec;
    const fs::file_status target = entry.status(ec);
    if (!ec && target.type() != fs::file_type::not_found)
        return fs::is_regular_file(target);
    return entry.is_symlink(ec);
}

} // namespace

std::vector<fs::path> ScanSourceFolder(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (HasTifExtension(it->path().filename()) && IsCandidateFile(*it))
            files.push_back(it->path());
    }
    // The directory's own order depends on the file system; sort by name so every run lists alike.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return files;
}

fs::path OutputPathFor(const fs::path& input, const fs::path& destination)
{
    // path::stem drops the last dot and what follows it; a leading dot alone is part of the name.
    fs::path name = input.filename().stem();
    name += ".QRF";
    return destination / name;
}

} // namespace batch
