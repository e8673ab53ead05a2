// fork/exec/wait4: wait4 hands back the rusage of exactly the child it reaps, so several measurements in
// one run do not mix as getrusage(RUSAGE_CHILDREN) totals would.
#include "ChildProcess.h"

#include "Timing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klvbench {

ChildResult RunChild(const std::vector<std::string>& argv, bool quiet) {
    ChildResult result;
    if (argv.empty()) return result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        if (quiet) {
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
        }
        execv(args[0], args.data());
        _exit(127);
    }
    result.started = true;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = SecondsSince(start);
    result.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace klvbench
