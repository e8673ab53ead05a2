// The safe write's system calls, each retried when interrupted and each open to a test's interceptor.
#include "SafeWriteCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace batch::sys {
namespace {

// Null means every call goes straight to the system. The release store in SetCallInterceptor pairs
// with the acquire load in Intercepted, so a thread that sees the pointer also sees the
// interceptor as it was set up.
std::atomic<CallInterceptor*> interceptor{nullptr};

// The interceptor's answer for this call: 0 to make it, else the errno to fail it with (kShortWrite for a
// write cut short).
int Intercepted(Call call)
{
    CallInterceptor* i = interceptor.load(std::memory_order_acquire);
    return i ? i->Before(call) : 0;
}

// Makes the call, again while it is interrupted; an injected error takes the call's place.
template <class Result, class Make> Result Retrying(Call call, Make make)
{
    // The interceptor is asked again on each try, so a test can inject EINTR once and then let the
    // retried call through.
    for (;;) {
        const int injected = Intercepted(call);
        Result r;
        if (injected > 0) {
            errno = injected;
            r = -1;
        } else {
            r = make();
        }
        // Only -1 with EINTR is retried; a success or any other failure returns at once, with
        // errno as the call or the injection left it.
        if (r == -1 && errno == EINTR)
            continue;
        return r;
    }
}

} // namespace

const char* CallName(Call call)
{
    switch (call) {
    case Call::OpenUnnamed:
        return "open(O_TMPFILE)";
    case Call::OpenNamed:
        return "open(O_CREAT|O_EXCL)";
    case Call::OpenFolder:
        return "open(folder)";
    case Call::Lock:
        return "flock";
    case Call::StatOpen:
        return "fstat";
    case Call::StatName:
        return "lstat";
    case Call::Write:
        return "write";
    case Call::SetTimes:
        return "futimens";
    case Call::SetMode:
        return "fchmod";
    case Call::SyncFile:
        return "fsync(file)";
    case Call::SyncFolder:
        return "fsync(folder)";
    case Call::Link:
        return "link";
    case Call::Rename:
        return "rename";
    case Call::RenameNoReplace:
        return "renameat2(NOREPLACE)";
    case Call::Unlink:
        return "unlink";
    case Call::Close:
        return "close";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

void SetCallInterceptor(CallInterceptor* i)
{
    interceptor.store(i, std::memory_order_release);
}

int Open(Call call, const char* path, int flags, mode_t mode)
{
    return Retrying<int>(call, [&] { return ::open(path, flags, mode); });
}

int Lock(int fd, int operation)
{
    return Retrying<int>(Call::Lock, [&] { return ::flock(fd, operation); });
}

int StatOpen(int fd, struct stat* st)
{
    return Retrying<int>(Call::StatOpen, [&] { return ::fstat(fd, st); });
}

int StatName(const char* path, struct stat* st)
{
    return Retrying<int>(Call::StatName, [&] { return ::lstat(path, st); });
}

ssize_t Write(int fd, const void* data, std::size_t size)
{
    for (;;) {
        const int injected = Intercepted(Call::Write);
        ssize_t n;
        // kShortWrite makes a real write of half the bytes, 10 of 20 for example, so a caller must
        // loop for the rest; a single byte is written whole, since halving it would write nothing.
        if (injected == kShortWrite) {
            n = ::write(fd, data, size > 1 ? size / 2 : size);
        } else if (injected > 0) {
            errno = injected;
            n = -1;
        } else {
            n = ::write(fd, data, size);
        }
        if (n == -1 && errno == EINTR)
            continue;
        return n;
    }
}

int SetTimes(int fd, const timespec times[2])
{
    return Retrying<int>(Call::SetTimes, [&] { return ::futimens(fd, times); });
}

int SetMode(int fd, mode_t mode)
{
    return Retrying<int>(Call::SetMode, [&] { return ::fchmod(fd, mode); });
}

int Sync(Call call, int fd)
{
    return Retrying<int>(call, [&] { return ::fsync(fd); });
}

int Link(const char* from, const char* to)
{
    return Retrying<int>(Call::Link, [&] { return ::link(from, to); });
}

// The named link is made from procPath, following it as a symbolic link; where AT_SYMLINK_FOLLOW
// is not defined, the call fails with ENOSYS without asking the interceptor.
int LinkFd(const char* procPath, const char* to)
{
#ifdef AT_SYMLINK_FOLLOW
    return Retrying<int>(Call::Link,
                         [&] { return ::linkat(AT_FDCWD, procPath, AT_FDCWD, to, AT_SYMLINK_FOLLOW); });
#else
    (void)procPath;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

int Rename(const char* from, const char* to)
{
    return Retrying<int>(Call::Rename, [&] { return ::rename(from, to); });
}

// Without RENAME_NOREPLACE this fails with ENOSYS and makes no system call, so a caller needs
// another way to keep an existing target.
int RenameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    return Retrying<int>(Call::RenameNoReplace,
                         [&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

int Unlink(const char* path)
{
    return Retrying<int>(Call::Unlink, [&] { return ::unlink(path); });
}

int Close(int fd)
{
    // The interceptor is asked first, but close is made whatever it answers and is never retried.
    const int injected = Intercepted(Call::Close);
    const int r = ::close(fd); // always made: the descriptor must not leak
    // An injected error is reported after the real close, except an injected EINTR, which is
    // ignored.
    if (injected > 0 && injected != EINTR) {
        errno = injected;
        return -1;
    }
    // An EINTR from close counts as success and returns 0, since the descriptor is not closed
    // again.
    return r == -1 && errno == EINTR ? 0 : r;
}

} // namespace batch::sys
