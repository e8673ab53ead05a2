// What a person reads at the end of a run (or instead of it, with --dry-run), and the counts behind it.
#ifndef QRFCONVERT_REPORT_H
#define QRFCONVERT_REPORT_H

#include "JobRunner.h"
#include "Options.h"
#include "Plan.h"
#include "ResultText.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qrfconvert {

using Results = std::vector<std::optional<TaskResult>>;

struct Counts {
    size_t converted = 0;
    size_t verified = 0; // of the converted: read back from the disk and found whole (--verify)
    size_t skipped = 0;
    size_t failed = 0;
    size_t notStarted = 0;
};

using batch::IsFailure;
using batch::ReasonForPerson;
Counts CountResults(const Results& results);

// "0:07", "1:02:03".
std::string FormatDuration(std::chrono::steady_clock::duration d);

// What a dry run would do with one task: convert it, or give the result the run would give before reading
// the input (the task's own failure, or what stands at the output's place: a skip, a folder in the way, a
// name that differs only in case), the same decision as the run's.
enum class DryRunAction { Convert, Skip, Fail };
struct DryRunVerdict {
    DryRunAction action = DryRunAction::Convert;
    std::optional<batch::ConvertResult> result{}; // with Skip and Fail
};
// existing: the outputs' folders, each listed once for the whole dry run.
DryRunVerdict DryRunVerdictFor(const Task& task, bool force, batch::OutputFolderIndex& existing);

void PrintDryRun(std::ostream& out, const std::vector<Task>& tasks, bool force);

// The closing summary: counts and time, then every failed file with its reason (all that Quiet keeps).
void PrintSummary(std::ostream& out, const std::vector<Task>& tasks, const Results& results,
                  std::chrono::steady_clock::duration elapsed, Verbosity verbosity, batch::StopCause stopped);

} // namespace qrfconvert

#endif
