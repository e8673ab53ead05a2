// The program runs under /usr/bin/time, which reports the peak resident set of exactly that program.
// Reading ru_maxrss of our own child instead would be wrong: a child started from this large process keeps
// the parent's high-water mark across exec (the kernel carries the old address space's peak into the
// process's maxrss), so every program started from here would seem to need what the comparison holds.
#include "ChildProcess.h"

#include "Timing.h"

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

std::vector<char *> ArgumentVector(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// Starts the program with posix_spawn, never fork: a fork marks every page of this process copy-on-write,
// and the first write to each afterwards faults (about 3,000 faults, 40 ms, for one 12 MB output buffer),
// which a contender timed after a child would pay. stdoutFd, if not -1, becomes the child's output;
// otherwise output and errors go to /dev/null (errors always do).
pid_t Spawn(const std::vector<std::string> &argv, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    bool ok = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
    if (stdoutFd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO) == 0;
    else
        ok = ok && posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO) == 0;
    std::vector<char *> args = ArgumentVector(argv);
    pid_t pid = -1;
    if (ok && posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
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

    const auto start = Clock::now();
    const pid_t pid = Spawn(command, -1);
    if (pid < 0)
        return result;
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
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) // the child gets only the write end, as its output
        return false;
    const pid_t pid = Spawn(argv, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace klvbench
