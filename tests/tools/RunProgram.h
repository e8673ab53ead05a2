// Runs a program as a child process with its output captured in files, for end-to-end tests.
#ifndef KLV_TESTS_RUNPROGRAM_H
#define KLV_TESTS_RUNPROGRAM_H

#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct RunSettings {
    std::optional<rlim_t> fileSizeLimit; // RLIMIT_FSIZE of the child: writes past it fail as on a full disk
    // With a file-size limit: leave SIGXFSZ as the system sets it (ends the process) rather than ignored,
    // so that the program must ignore it itself.
    bool defaultFileSizeSignal = false;
};

struct RunResult {
    int exitCode = -1; // 128 + signal when the child was killed by one
    std::string out;
    std::string err;
};

struct RunningProgram {
    pid_t pid = -1;
    std::filesystem::path outFile, errFile;
};

// args as the command that runs them here: behind the cross build's emulator when there is one.
std::vector<std::string> ThroughEmulator(const std::vector<std::string>& args);

// Starts args[0] with args; standard output and error go to outFile and errFile.
RunningProgram StartProgram(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                            const std::filesystem::path& errFile, const RunSettings& settings = {});
RunResult WaitProgram(const RunningProgram& program);

// Both at once; the output files are kept in `scratch`.
RunResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const RunSettings& settings = {});

std::string ReadText(const std::filesystem::path& p);

#endif
