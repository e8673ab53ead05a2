// fork and exec rather than popen: the tests need the exit code, both streams apart, and resource limits.
#include "RunProgram.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> ThroughEmulator(const std::vector<std::string>& args)
{
    // A cross build's programs run through the emulator that ctest uses (KLV_TEST_EMULATOR: its absolute
    // path and its arguments, separated by spaces), e.g. qemu-user for s390x.
    std::vector<std::string> command;
    if (const char* e = std::getenv("KLV_TEST_EMULATOR")) {
        std::istringstream words(e);
        for (std::string word; words >> word;)
            command.push_back(word);
    }
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

RunningProgram StartProgram(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                            const std::filesystem::path& errFile, const RunSettings& settings)
{
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls are made.
    const std::vector<std::string> command = ThroughEmulator(args);
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string out = outFile.string(), err = errFile.string();

    RunningProgram program{-1, outFile, errFile};
    program.pid = ::fork();
    if (program.pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(126);
        if (settings.fileSizeLimit) {
            // Ignored, it stays ignored across exec: writes fail with EFBIG instead.
            ::signal(SIGXFSZ, settings.defaultFileSizeSignal ? SIG_DFL : SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = *settings.fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::signal(SIGINT, SIG_DFL); // as a terminal gives them, whatever the test runner had
        ::signal(SIGHUP, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return program;
}

RunResult WaitProgram(const RunningProgram& program)
{
    RunResult r;
    int status = 0;
    if (program.pid > 0 && ::waitpid(program.pid, &status, 0) == program.pid)
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadText(program.outFile);
    r.err = ReadText(program.errFile);
    return r;
}

RunResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const RunSettings& settings)
{
    std::filesystem::create_directories(scratch);
    return WaitProgram(StartProgram(args, scratch / "stdout.txt", scratch / "stderr.txt", settings));
}

std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
