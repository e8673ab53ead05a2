// The order of a safe write and what its failures are called; the system's part is in SafeWritePlatform.h.
#include "SafeWrite.h"

#include "FileQueries.h"
#include "FolderList.h"
#include "InputFile.h"
#include "SafeWritePlatform.h"
#include "Utf8Path.h"

#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

constexpr char kTemporarySuffix[] = ".klvtmp";
constexpr size_t kTagDigits = 12;
// A temporary's name is "." + the target's name (cut to this) + "." + tag + suffix: within 255 bytes.
constexpr size_t kLongestNamePart = 200;

SafeWriteResult Failed(std::string reason, std::error_code error = {})
{
    SafeWriteResult r{SafeWriteStatus::Failed, std::move(reason)};
    r.error = error;
    return r;
}

SafeWriteResult Exists()
{
    return {SafeWriteStatus::TargetExists, "the output already exists and was left as it is"};
}

std::string RandomTag()
{
    // One generator per thread: several conversions may write into the same folder at once.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag;
    uint64_t bits = generator();
    for (size_t i = 0; i < kTagDigits; ++i, bits >>= 4)
        tag += kHex[bits & 15];
    return tag;
}

// ENOSPC, or EDQUOT (a quota is a disk that is full for this user); Windows' full-disk errors arrive as
// ENOSPC (SafeWriteWin32.cpp).
bool IsNoSpace(const std::error_code& ec)
{
#ifdef EDQUOT
    if (ec.category() == std::generic_category() && ec.value() == EDQUOT)
        return true;
#endif
    return ec == std::errc::no_space_on_device;
}

constexpr char kNoSpace[] = "no space left on the disk";
constexpr char kNothingLeft[] = " (no partial file was left)";
constexpr char kFreeSomeSpace[] = "; free some space on the destination disk and convert the file again";

SafeWriteResult NoSpace(const std::string& after)
{
    SafeWriteResult r = Failed(kNoSpace + after);
    r.noSpace = true;
    return r;
}

// A write or flush of the file's bytes failed; nothing of the file is visible.
SafeWriteResult WriteFailure(const std::error_code& ec)
{
    if (IsNoSpace(ec))
        return NoSpace(kFreeSomeSpace + std::string(kNothingLeft));
    if (ec == std::errc::file_too_large)
        return Failed("cannot write the output: file too large for this system's limit (a limit on the "
                      "size of files, such as ulimit -f, not the free space); no partial file was left",
                      ec);
    if (ec == std::errc::read_only_file_system)
        return Failed("cannot write the output: " + ec.message() +
                          "; the destination disk has become read-only" + kNothingLeft,
                      ec);
    return Failed("cannot write the output: " + ec.message() + "; check the destination disk" + kNothingLeft,
                  ec);
}

// Once per folder and process: a folder's leftovers are from runs that ended before this one began.
void RemoveStaleTemporariesOnce(const fs::path& folder)
{
    static std::mutex mutex;
    static std::set<fs::path> cleaned;
    {
        std::lock_guard lock(mutex);
        if (!cleaned.insert(folder.lexically_normal()).second)
            return;
    }
    std::error_code ec;
    for (const FolderEntry& entry : ListFolder(folder.empty() ? fs::path(".") : folder, ec))
        if (IsTemporaryName(Utf8FromPath(entry.path.filename())))
            RemoveIfStale(entry.path);
}

bool TargetPresent(const fs::path& target)
{
    return AnythingAt(target);
}

} // namespace

fs::path TemporaryNameFor(const fs::path& target)
{
    std::string name = Utf8FromPath(target.filename());
    if (name.size() > kLongestNamePart) {
        size_t cut = kLongestNamePart;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character: a broken UTF-8 sequence is no name on Windows
        name.resize(cut);
    }
    return target.parent_path() / PathFromUtf8("." + name + "." + RandomTag() + kTemporarySuffix);
}

bool IsTemporaryName(const std::string& name)
{
    const size_t suffix = sizeof kTemporarySuffix - 1;
    // "." + at least one byte + "." + tag + suffix
    if (name.size() < 3 + kTagDigits + suffix || name[0] != '.' ||
        name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0)
        return false;
    const size_t tag = name.size() - suffix - kTagDigits;
    if (name[tag - 1] != '.')
        return false;
    for (size_t i = tag; i < tag + kTagDigits; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    return true;
}

StagedWrite::StagedWrite(SafeWriteResult early) : early_(std::move(early)) {}

StagedWrite::StagedWrite(std::unique_ptr<StagedFile> file, fs::path target, bool overwrite)
    : file_(std::move(file)), target_(std::move(target)), overwrite_(overwrite)
{
}

StagedWrite::StagedWrite(StagedWrite&&) noexcept = default;
StagedWrite& StagedWrite::operator=(StagedWrite&&) noexcept = default;
StagedWrite::~StagedWrite() = default;

StagedWrite StageFileSafely(const fs::path& target, std::span<const uint8_t> bytes,
                            const SafeWriteOptions& options)
{
    RemoveStaleTemporariesOnce(target.parent_path());
    // Early, to spare the write; the final step checks again without a gap.
    if (!options.overwrite && TargetPresent(target))
        return StagedWrite(Exists());

    auto file = std::make_unique<StagedFile>(target, !options.namedTemporary);
    if (const std::error_code ec = file->OpenError()) {
        if (IsNoSpace(ec))
            return StagedWrite(NoSpace(kFreeSomeSpace + std::string(kNothingLeft)));
        return StagedWrite(Failed("cannot create the output in " + target.parent_path().string() + ": " +
                                      ec.message() +
                                      "; check that the folder exists and that you may write there",
                                  ec));
    }
    if (const std::error_code ec = file->Write(bytes))
        return StagedWrite(WriteFailure(ec));
    if (options.modificationTime)
        if (const std::error_code ec = file->SetModificationTime(*options.modificationTime))
            return StagedWrite(
                IsNoSpace(ec)
                    ? WriteFailure(ec)
                    : Failed("cannot set the output's modification time: " + ec.message() + kNothingLeft,
                             ec));
    if (options.overwrite)
        if (const std::error_code ec = file->KeepPermissionsOf(target))
            return StagedWrite(IsNoSpace(ec) ? WriteFailure(ec)
                                             : Failed("cannot give the output the permissions of the file it "
                                                      "replaces: " +
                                                          ec.message() + kNothingLeft,
                                                      ec));
    return StagedWrite(std::move(file), target, options.overwrite);
}

SafeWriteResult StagedWrite::Commit()
{
    if (early_)
        return *early_;
    std::error_code ec;
    bool placedAnyway = false;
    const FileIdentity identity = file_->Identity(); // before Place: on Windows it closes the file
    const PlaceStatus placed = file_->Place(target_, overwrite_, ec, placedAnyway);
    file_.reset(); // closed now, and a file that was not placed is gone
    switch (placed) {
    case PlaceStatus::Placed:
        return {SafeWriteStatus::Written, {}, false, identity};
    case PlaceStatus::TargetExists:
        return Exists();
    case PlaceStatus::NotFlushed:
        return WriteFailure(ec); // fsync reports delayed write failures
    case PlaceStatus::Failed:
        break;
    }
    if (placedAnyway) {
        const std::string what = "the output was written, but its folder could not be flushed to the disk (" +
                                 ec.message() + "); it may not survive a power loss";
        return IsNoSpace(ec) ? NoSpace("; " + what) : Failed(what, ec);
    }
    if (IsNoSpace(ec))
        return NoSpace(kFreeSomeSpace + std::string(kNothingLeft));
    if (ec == std::errc::read_only_file_system || ec == std::errc::io_error)
        return Failed("cannot put the output in place: " + ec.message() + "; check the destination disk" +
                          kNothingLeft,
                      ec);
    return Failed("cannot put the output in place: " + ec.message() + "; check that no folder has its name",
                  ec);
}

SafeWriteResult WriteFileSafely(const fs::path& target, std::span<const uint8_t> bytes,
                                const SafeWriteOptions& options)
{
    return StageFileSafely(target, bytes, options).Commit();
}

} // namespace batch
