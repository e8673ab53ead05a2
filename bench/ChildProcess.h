// Runs a program as a child process and reports its wall time and peak resident memory, which is how
// the comparison measures qrfconvert's memory and its scaling over worker counts.
#ifndef KLV_BENCH_CHILDPROCESS_H
#define KLV_BENCH_CHILDPROCESS_H

#include <string>
#include <vector>

namespace klvbench {

struct ChildResult {
    bool started = false;
    int exitCode = -1;      // -1 when the child did not exit normally
    double seconds = 0.0;   // wall time from start to reaping
    long peakKilobytes = 0; // the program's peak resident set in KiB; 0 when it could not be measured
};

// Runs argv[0] with the arguments that follow, its output sent to /dev/null.
ChildResult RunChild(const std::vector<std::string> &argv);

// Runs argv[0] directly (not under /usr/bin/time) and collects its standard output; false when it could
// not start or did not exit with 0.
bool RunChildForOutput(const std::vector<std::string> &argv, std::string &output);

} // namespace klvbench

#endif
