// Finding what stands at an output's place; see ExistingOutput.h.
#include "ExistingOutput.h"

#include "FileQueries.h"
#include "FolderList.h"
#include "OutputClaims.h"

#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

ExistingKind KindAt(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = StatusOf(path, ec);
    if (fs::is_directory(status))
        return ExistingKind::Folder;
    return AnythingAt(path) ? ExistingKind::File : ExistingKind::Nothing;
}

fs::path FolderOf(const fs::path& output)
{
    const fs::path folder = output.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

} // namespace

ExistingOutput OutputFolderIndex::Find(const fs::path& output)
{
    if (const ExistingKind kind = KindAt(output); kind != ExistingKind::Nothing)
        return {kind, output, true};

    const std::string name = FoldedName(output.filename());
    const fs::path folder = FolderOf(output);
    std::lock_guard lock(mutex_);
    auto listed = folders_.find(folder);
    if (listed == folders_.end()) {
        std::map<std::string, fs::path> names;
        std::error_code ec; // a folder that cannot be listed offers nothing; the write then tells why
        for (FolderEntry& entry : ListFolder(folder, ec))
            names.emplace(FoldedName(entry.path.filename()), std::move(entry.path));
        listed = folders_.emplace(folder, std::move(names)).first;
    }
    const auto found = listed->second.find(name);
    if (found == listed->second.end())
        return {};
    // Asked again: it may have gone since the listing, and a link's kind is its target's.
    const ExistingKind kind = KindAt(found->second);
    if (kind == ExistingKind::Nothing)
        return {};
    return {kind, found->second, false};
}

ExistingOutput FindExistingOutput(const fs::path& output)
{
    OutputFolderIndex index;
    return index.Find(output);
}

} // namespace batch
