// The safe write on POSIX systems. Linux: an O_TMPFILE file linked into place through /proc/self/fd.
// Elsewhere, or where the file system refuses O_TMPFILE: a named temporary created exclusively and held
// under flock while it is open, which is how RemoveIfStale tells a dead writer's file from a live one.
// Without overwrite the final step is linkat or renameat2(RENAME_NOREPLACE): both fail on an existing
// target instead of replacing it, so an output that appears meanwhile is never lost.
#include "SafeWritePlatform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace batch {
namespace {

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

fs::path FolderOf(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Exclusive, without waiting: a lock that cannot be had now belongs to a live writer.
bool LockNow(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
constexpr bool kHaveUnnamedFiles = true;

// Linking an unnamed file into place without privileges goes through its /proc/self/fd entry.
bool ProcFdUsable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file system (or an old kernel) without O_TMPFILE says so with one of these; anything else (no such
// folder, no permission, no space) is a real answer.
bool RefusesUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}
#else
constexpr bool kHaveUnnamedFiles = false;
#endif

// Names the file at `name` for its new place; EEXIST when something is there already.
int LinkOrRenameNoReplace(const fs::path& name, const fs::path& target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
#endif
    // link fails on an existing target as well; the temporary's name is then dropped by the caller.
    if (::link(name.c_str(), target.c_str()) == 0) {
        ::unlink(name.c_str());
        return 0;
    }
    return errno;
}

int FlushFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder and say so; there is nothing more to do on them.
    if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == EROFS)
        error = 0;
    return error;
}

} // namespace

struct StagedFile::Native {
    int fd = -1;
    fs::path named; // empty for an unnamed file, and once the named one has been placed
};

StagedFile::StagedFile(const fs::path& target, bool unnamedAllowed) : native_(std::make_unique<Native>())
{
    const fs::path folder = FolderOf(target);
#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
    if (unnamedAllowed && ProcFdUsable()) {
        native_->fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (native_->fd >= 0) {
            // Locked as well: when it is replacing a target it has a name for a moment (Place).
            LockNow(native_->fd);
            return;
        }
        if (!RefusesUnnamedFiles(errno)) {
            openError_ = LastError();
            return;
        }
    }
#else
    (void)unnamedAllowed;
#endif
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path name = TemporaryNameFor(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            openError_ = LastError();
            return;
        }
        // A cleaner may have taken the fresh file for a dead writer's between its creation and the lock:
        // then the name is gone (or not ours) and another name is tried.
        struct stat mine {
        }, named{};
        if (LockNow(fd) && ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            SameFile(mine, named)) {
            native_->fd = fd;
            native_->named = name;
            return;
        }
        ::close(fd);
    }
    openError_ = std::make_error_code(std::errc::file_exists);
}

StagedFile::~StagedFile()
{
    if (!native_->named.empty())
        ::unlink(native_->named.c_str());
    if (native_->fd >= 0)
        ::close(native_->fd);
}

bool StagedFile::Unnamed() const
{
    return kHaveUnnamedFiles && native_->fd >= 0 && native_->named.empty();
}

std::error_code StagedFile::Write(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(native_->fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return {};
}

std::error_code StagedFile::SetModificationTime(fs::file_time_type time)
{
    const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT; // access time as it is
    times[1].tv_sec = static_cast<time_t>(seconds.count());
    times[1].tv_nsec = static_cast<long>(std::chrono::nanoseconds(sinceEpoch - seconds).count());
    return ::futimens(native_->fd, times) == 0 ? std::error_code{} : LastError();
}

std::error_code StagedFile::KeepPermissionsOf(const fs::path& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {}; // nothing to keep: no file there, or a link or folder that the rename will not follow
    return ::fchmod(native_->fd, st.st_mode & 0777) == 0 ? std::error_code{} : LastError();
}

PlaceStatus StagedFile::Place(const fs::path& target, bool overwrite, std::error_code& ec, bool& placedAnyway)
{
    placedAnyway = false;
    // The bytes reach the disk before the name does: after a power loss the target is old or whole.
    if (::fsync(native_->fd) != 0) {
        ec = LastError();
        return PlaceStatus::Failed;
    }
    int error = 0;
#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
    if (native_->named.empty()) {
        const std::string proc = ProcPath(native_->fd);
        if (!overwrite) {
            error = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0
                        ? 0
                        : errno;
        } else {
            // A link cannot replace; the file gets a temporary name (held by our lock) and is renamed.
            fs::path name;
            error = EEXIST;
            for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
                name = TemporaryNameFor(target);
                error = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                            ? 0
                            : errno;
            }
            if (error == 0 && ::rename(name.c_str(), target.c_str()) != 0) {
                error = errno;
                ::unlink(name.c_str());
            }
        }
    } else
#endif
    {
        error = overwrite ? (::rename(native_->named.c_str(), target.c_str()) == 0 ? 0 : errno)
                          : LinkOrRenameNoReplace(native_->named, target);
        if (error == 0)
            native_->named.clear(); // it is the target now
    }
    if (error == EEXIST && !overwrite)
        return PlaceStatus::TargetExists;
    if (error != 0) {
        ec = {error, std::generic_category()};
        return PlaceStatus::Failed;
    }
    // The new name reaches the disk too, so that a power loss after success keeps the output.
    if (const int flush = FlushFolder(FolderOf(target))) {
        ec = {flush, std::generic_category()};
        placedAnyway = true;
        return PlaceStatus::Failed;
    }
    return PlaceStatus::Placed;
}

fs::file_time_type ModificationTimeOf(const fs::path& path, std::error_code& ec)
{
    return fs::last_write_time(path, ec); // nanoseconds from stat's st_mtim
}

bool RemoveIfStale(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held {
    }, named{};
    // Removed only under our own lock, and only if the name still is the file we locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && LockNow(fd) &&
        ::lstat(path.c_str(), &named) == 0 && SameFile(held, named))
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace batch
