// The system calls of the safe write on POSIX systems, each made through one function here. An interrupted
// call (EINTR) is made again, so callers never see one. Tests put a CallInterceptor in front of them to fail
// any single call of a write and see what the write makes of it; without one the calls go straight to the
// system.
#ifndef KLV_BATCH_SAFEWRITECALLS_H
#define KLV_BATCH_SAFEWRITECALLS_H

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace batch::sys {

// Which call, as a test names it; calls of one system function with different roles are told apart.
enum class Call {
    OpenUnnamed,     // open(folder, O_TMPFILE)
    OpenNamed,       // open(temporary, O_CREAT | O_EXCL)
    OpenFolder,      // open(folder, O_DIRECTORY), for its fsync
    Lock,            // flock
    StatOpen,        // fstat
    StatName,        // lstat
    Write,           // write
    SetTimes,        // futimens
    SetMode,         // fchmod
    SyncFile,        // fsync of the file
    SyncFolder,      // fsync of the folder
    Link,            // linkat, link
    Rename,          // rename
    RenameNoReplace, // renameat2(RENAME_NOREPLACE)
    Unlink,          // unlink
    Close,           // close
};
const char* CallName(Call call);

// What a test does to the calls that follow.
class CallInterceptor {
public:
    virtual ~CallInterceptor() = default;
    // Asked before each call: 0 lets it run; an errno value fails it with that error. A failed close has
    // still released its descriptor, as on Linux. kShortWrite, for a write, writes only half the bytes.
    virtual int Before(Call call) = 0;
};
inline constexpr int kShortWrite = -1;

// Installs interceptor (nullptr: none) for every thread; set it while no write is under way.
void SetCallInterceptor(CallInterceptor* interceptor);

int Open(Call call, const char* path, int flags, mode_t mode = 0);
int Lock(int fd, int operation);
int StatOpen(int fd, struct stat* st);
int StatName(const char* path, struct stat* st);
ssize_t Write(int fd, const void* data, std::size_t size);
int SetTimes(int fd, const timespec times[2]);
int SetMode(int fd, mode_t mode);
int Sync(Call call, int fd);
int Link(const char* from, const char* to);       // link
int LinkFd(const char* procPath, const char* to); // linkat(AT_SYMLINK_FOLLOW), an unnamed file's link
int Rename(const char* from, const char* to);
// renameat2 with RENAME_NOREPLACE; ENOSYS where the system has no such call.
int RenameNoReplace(const char* from, const char* to);
int Unlink(const char* path);
// Releases fd; an interruption counts as done, since Linux has released the descriptor by then.
int Close(int fd);

} // namespace batch::sys

#endif
