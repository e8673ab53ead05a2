// The temporary-file-and-rename write behind every output file.
#include "SafeWrite.h"

#include "InputFile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

SafeWriteResult Failed(std::string reason)
{
    return {SafeWriteStatus::Failed, std::move(reason)};
}

std::string RandomTag()
{
    // One generator per thread: several conversions may write into the same folder at once.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag;
    uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4)
        tag += kHex[bits & 15];
    return tag;
}

// Creates a temporary file that did not exist before ("x": exclusive), so two writers never share one.
std::FILE* CreateTemporary(const fs::path& target, fs::path& temporary, int& error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The name is cut short so that the temporary name stays within the usual 255-byte limit.
        const std::string name = target.filename().string().substr(0, 200);
        temporary = target.parent_path() / ("." + name + "." + RandomTag() + ".tmp");
        errno = 0;
        if (std::FILE* f = std::fopen(temporary.c_str(), "wbx"))
            return f;
        error = errno;
        if (error != EEXIST)
            return nullptr;
    }
    return nullptr;
}

std::string WriteFailureReason(int error)
{
    std::string reason = "cannot write the output";
    if (error != 0)
        reason += ": " + ErrnoText(error);
    return reason + "; check the free space on the destination disk (no partial file was left)";
}

} // namespace

SafeWriteResult WriteFileSafely(const fs::path& target, std::span<const uint8_t> bytes,
                                const SafeWriteOptions& options)
{
    std::error_code ec;
    if (!options.overwrite && fs::exists(fs::symlink_status(target, ec)))
        return {SafeWriteStatus::TargetExists, "the output already exists and was left as it is"};

    fs::path temporary;
    int error = 0;
    std::FILE* file = CreateTemporary(target, temporary, error);
    if (!file)
        return Failed("cannot create the output in " + target.parent_path().string() + ": " +
                      ErrnoText(error) + "; check that the folder exists and that you may write there");

    errno = 0;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = ok && std::fflush(file) == 0;
    error = errno;
    // fclose can report a write that was delayed until now (network and full file systems do that).
    errno = 0;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        fs::remove(temporary, ec);
        return Failed(WriteFailureReason(error));
    }

    if (options.modificationTime) {
        fs::last_write_time(temporary, *options.modificationTime, ec);
        if (ec) {
            fs::remove(temporary, ec);
            return Failed("cannot set the output's modification time: " + ec.message());
        }
    }

    // Checked again: the target may have appeared while the conversion ran.
    if (!options.overwrite && fs::exists(fs::symlink_status(target, ec))) {
        fs::remove(temporary, ec);
        return {SafeWriteStatus::TargetExists, "the output already exists and was left as it is"};
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temporary, ec);
        return Failed("cannot put the output in place: " + why + "; check that no folder has its name");
    }
    return {SafeWriteStatus::Written, {}};
}

} // namespace batch
