// qrfconvert's command line, read into one value.
#ifndef QRFCONVERT_OPTIONS_H
#define QRFCONVERT_OPTIONS_H

#include "Shard.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace qrfconvert {

enum class Verbosity { Quiet, Normal, Verbose };

struct Options {
    std::vector<std::filesystem::path> sources;  // folders (their .tif files) or single files
    std::optional<std::filesystem::path> output; // absent: each output next to its input
    bool recursive = false;
    unsigned jobs = 1;
    bool force = false;
    bool keepModificationTime = false;
    bool verify = false; // read each output back from the disk and check it
    bool dryRun = false;
    bool json = false;
    Verbosity verbosity = Verbosity::Normal;

    // For job runners.
    std::optional<std::filesystem::path> filesFrom; // a list of sources, one a line; "-": standard input
    bool nullSeparated = false;                     // the list (and --missing) separated by NUL bytes
    std::optional<std::filesystem::path> base; // with output: outputs mirror the inputs' folders below it
    std::optional<batch::Shard> shard;
    std::optional<std::filesystem::path> report; // JSON Lines, one line per finished file, appended
    bool keepGoing = false;                      // after a full disk, try the remaining files anyway

    // --merge-reports: sources are the shards' reports; with filesFrom, the inputs none finished are
    // written to missing ("-": standard output).
    bool mergeReports = false;
    std::optional<std::filesystem::path> missing;
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailures = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

// Reads the command line. Returns an exit code when the program should end at once (help and version
// printed: 0; a usage error explained on standard error: 2), nothing when options holds what to do.
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

} // namespace qrfconvert

#endif
