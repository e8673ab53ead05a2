// The safe write on POSIX systems. Linux: an O_TMPFILE file linked into place through /proc/self/fd.
// Elsewhere, or where the file system refuses O_TMPFILE: a named temporary created exclusively and held
// under flock while it is open, which is how RemoveIfStale tells a dead writer's file from a live one.
// Without overwrite the final step is linkat or renameat2(RENAME_NOREPLACE): both fail on an existing
// target instead of replacing it, so an output that appears meanwhile is never lost.
#include "SafeWritePlatform.h"

#include "SafeWriteCalls.h"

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

FileIdentity IdentityOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

fs::path FolderOf(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Exclusive, without waiting: a lock that cannot be had now belongs to a live writer.
bool LockNow(int fd)
{
    return sys::Lock(fd, LOCK_EX | LOCK_NB) == 0;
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

// Names the file at `name` for its new place; EEXIST when something is there already. unlinked tells
// whether `name` is gone afterwards (after a link it must be removed as well, which can fail on its own).
int LinkOrRenameNoReplace(const fs::path& name, const fs::path& target, bool& unlinked)
{
    unlinked = false;
    if (sys::RenameNoReplace(name.c_str(), target.c_str()) == 0) {
        unlinked = true;
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    // link fails on an existing target as well; the temporary's name is then dropped by the caller.
    if (sys::Link(name.c_str(), target.c_str()) != 0)
        return errno;
    unlinked = sys::Unlink(name.c_str()) == 0;
    return 0;
}

int FlushFolder(const fs::path& folder)
{
    const int fd = sys::Open(sys::Call::OpenFolder, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = sys::Sync(sys::Call::SyncFolder, fd) == 0 ? 0 : errno;
    // Its close reports nothing more: a folder's descriptor holds no data of its own.
    sys::Close(fd);
    // Some file systems cannot flush a folder and say so; there is nothing more to do on them.
    if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == EROFS)
        error = 0;
    return error;
}

// The error of a call that failed, unless it failed because the file is not there (ENOENT, ENOTDIR).
int ErrorUnlessMissing()
{
    return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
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
        native_->fd =
            sys::Open(sys::Call::OpenUnnamed, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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
        const int fd = sys::Open(sys::Call::OpenNamed, name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            openError_ = LastError();
            return;
        }
        // A cleaner may have taken the fresh file for a dead writer's between its creation and the lock:
        // then the lock is taken (EWOULDBLOCK) or the name is gone or not ours, and another name is tried.
        // Any other failure is the disk's, and ends the attempt.
        struct stat mine {
        }, named{};
        int error = 0;
        if (!LockNow(fd))
            error = errno == EWOULDBLOCK ? 0 : errno;
        else if (sys::StatOpen(fd, &mine) != 0)
            error = errno;
        else if (sys::StatName(name.c_str(), &named) != 0)
            error = ErrorUnlessMissing();
        else if (SameFile(mine, named)) {
            native_->fd = fd;
            native_->named = name;
            return;
        }
        if (error != 0) {
            // The name is ours unless it is gone: created exclusively, and held or just checked.
            if (::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &mine) == 0 && SameFile(mine, named))
                sys::Unlink(name.c_str());
            sys::Close(fd);
            openError_ = {error, std::generic_category()};
            return;
        }
        sys::Close(fd);
    }
    openError_ = std::make_error_code(std::errc::file_exists);
}

StagedFile::~StagedFile()
{
    if (!native_->named.empty())
        sys::Unlink(native_->named.c_str());
    // Its close reports nothing more: the file was flushed before it was placed, or is dropped.
    if (native_->fd >= 0)
        sys::Close(native_->fd);
}

bool StagedFile::Unnamed() const
{
    return kHaveUnnamedFiles && native_->fd >= 0 && native_->named.empty();
}

std::error_code StagedFile::Write(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = sys::Write(native_->fd, bytes.data(), bytes.size());
        if (n < 0)
            return LastError();
        // A write that took nothing would repeat for ever; files do not do that, but say so if one does.
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return {};
}

FileIdentity StagedFile::Identity() const
{
    struct stat st {};
    return ::fstat(native_->fd, &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

std::error_code StagedFile::SetModificationTime(fs::file_time_type time)
{
    const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT; // access time as it is
    times[1].tv_sec = static_cast<time_t>(seconds.count());
    times[1].tv_nsec = static_cast<long>(std::chrono::nanoseconds(sinceEpoch - seconds).count());
    return sys::SetTimes(native_->fd, times) == 0 ? std::error_code{} : LastError();
}

std::error_code StagedFile::KeepPermissionsOf(const fs::path& target)
{
    struct stat st {};
    if (sys::StatName(target.c_str(), &st) != 0)
        return {ErrorUnlessMissing(), std::generic_category()}; // no file there: nothing to keep
    if (!S_ISREG(st.st_mode))
        return {}; // a link or folder, which the rename will not follow
    return sys::SetMode(native_->fd, st.st_mode & 0777) == 0 ? std::error_code{} : LastError();
}

PlaceStatus StagedFile::Place(const fs::path& target, bool overwrite, std::error_code& ec, bool& placedAnyway)
{
    placedAnyway = false;
    // The bytes reach the disk before the name does: after a power loss the target is old or whole.
    if (sys::Sync(sys::Call::SyncFile, native_->fd) != 0) {
        ec = LastError();
        return PlaceStatus::NotFlushed;
    }
    int error = 0;
#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
    if (native_->named.empty()) {
        const std::string proc = ProcPath(native_->fd);
        if (!overwrite) {
            error = sys::LinkFd(proc.c_str(), target.c_str()) == 0 ? 0 : errno;
        } else {
            // A link cannot replace; the file gets a temporary name (held by our lock) and is renamed.
            // Until the rename has taken it, the name is ours to remove (here or when the file goes).
            error = EEXIST;
            for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
                const fs::path name = TemporaryNameFor(target);
                error = sys::LinkFd(proc.c_str(), name.c_str()) == 0 ? 0 : errno;
                if (error == 0)
                    native_->named = name;
            }
            if (error == 0) {
                error = sys::Rename(native_->named.c_str(), target.c_str()) == 0 ? 0 : errno;
                if (error == 0)
                    native_->named.clear();
                else if (sys::Unlink(native_->named.c_str()) == 0)
                    native_->named.clear();
            }
        }
    } else
#endif
    {
        bool unlinked = false;
        if (overwrite) {
            error = sys::Rename(native_->named.c_str(), target.c_str()) == 0 ? 0 : errno;
            unlinked = error == 0;
        } else {
            error = LinkOrRenameNoReplace(native_->named, target, unlinked);
        }
        // It is the target now; a second name that could not be removed yet is removed when the file goes.
        if (unlinked)
            native_->named.clear();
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

std::error_code ReadBackFromDisk(const fs::path& path, std::vector<uint8_t>& bytes, FileIdentity& identity)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    std::error_code ec;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ec = LastError();
    } else {
        identity = IdentityOf(st);
#ifdef POSIX_FADV_DONTNEED
        // Flushed already, so its cached pages are clean and go: the read below comes from the disk.
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ec = LastError();
                break;
            }
            if (n == 0)
                break; // shorter than it said: what was read is compared and found other
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return ec;
}

bool RemoveIfSame(const fs::path& path, const FileIdentity& identity)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && IdentityOf(st) == identity && ::unlink(path.c_str()) == 0;
}

} // namespace batch
