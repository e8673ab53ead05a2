// The program runs under /usr/bin/time, which reports the peak resident set of exactly that program.
// Reading ru_maxrss of our own child instead would be wrong: a child forked from this large process keeps
// the parent's high-water mark across exec (the kernel carries the old address space's peak into the
// process's maxrss), so every program started from here would seem to need what the comparison holds.
#include "ChildProcess.h"

#include "Timing.h"

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klvbench {
namespace {

constexpr const char *kTimeProgram = "/usr/bin/time";

// The last line of /usr/bin/time's report holds %M (a failing program adds a line before it).
long ReadPeak(const std::string &reportPath)
{
    std::ifstream report(reportPath);
    long peak = 0;
    for (std::string line; std::getline(report, line);) {
        try {
            peak = std::stol(line);
        } catch (...) {
            peak = 0;
        }
    }
    return peak;
}

} // namespace

ChildResult RunChild(const std::vector<std::string> &argv)
{
    ChildResult result;
    if (argv.empty())
        return result;
    const bool measured = access(kTimeProgram, X_OK) == 0;
    const std::string reportPath = "/tmp/klv_compare_time." + std::to_string(getpid());
    std::vector<std::string> command;
    if (measured)
        command = {kTimeProgram, "-f", "%M", "-o", reportPath};
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char *> args;
    for (const std::string &a : command)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    result.started = true;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return result;
    result.seconds = SecondsSince(start);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (measured) {
        result.peakKilobytes = ReadPeak(reportPath);
        std::remove(reportPath.c_str());
    }
    return result;
}

bool RunChildForOutput(const std::vector<std::string> &argv, std::string &output)
{
    output.clear();
    if (argv.empty())
        return false;
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace klvbench
