// qrfconvert: converts camera raw files into QRF files from the command line.
#include "../common/ReuseHeapPages.h"
#include "Console.h"
#include "Interrupt.h"
#include "JobRunner.h"
#include "JsonReport.h"
#include "MergeReports.h"
#include "NameList.h"
#include "NameText.h"
#include "Options.h"
#include "Plan.h"
#include "Progress.h"
#include "Report.h"
#include "ReportFile.h"

#include <algorithm>

#include <iostream>

using namespace qrfconvert;

namespace {

// --files-from: the listed names after the command line's sources, sorted by their bytes so that the
// first of two inputs with one output is the same whatever order the list came in.
bool AddListedSources(Options& options)
{
    std::vector<std::string> names;
    std::string error;
    if (!ReadNameList(*options.filesFrom, options.nullSeparated, names, error)) {
        std::cerr << "qrfconvert: " << ForTerminal(error) << '\n';
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        options.sources.push_back(PathFromListName(name));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    klvtools::ReuseHeapPages();
    std::vector<std::string> arguments = CommandLineUtf8(argc, argv);
    std::vector<char*> argumentPointers;
    for (std::string& a : arguments)
        argumentPointers.push_back(a.data());
    Options options;
    if (const auto exitCode =
            ParseOptions(static_cast<int>(argumentPointers.size()), argumentPointers.data(), options))
        return *exitCode;

    // First, so that even a dry run's listing into a closed pipe ends as a failed write, not a signal.
    const std::atomic<bool>& stop = InstallInterruptHandler();
    if (options.mergeReports)
        return MergeReports(options, options.missing == "-" ? std::cerr : std::cout, std::cerr);
    if (options.filesFrom && !AddListedSources(options))
        return kExitFailures;

    Plan plan = BuildPlan(options);
    // With --json standard output holds only the report; words for people go to standard error.
    std::ostream& text = options.json ? std::cerr : std::cout;
    if (options.verbosity != Verbosity::Quiet)
        for (const std::string& note : plan.notes)
            std::cerr << "qrfconvert: " << ForTerminal(note) << '\n';
    if (options.shard && options.verbosity == Verbosity::Verbose)
        std::cerr << "qrfconvert: shard " << options.shard->index << '/' << options.shard->count << ": "
                  << plan.tasks.size() << " inputs here, " << plan.inOtherShards << " in the other shards\n";

    if (options.dryRun) {
        if (options.json)
            WriteJsonDryRun(std::cout, plan.tasks, options.force);
        else
            PrintDryRun(std::cout, plan.tasks, options.force);
        for (const Task& t : plan.tasks)
            if (t.preset)
                return kExitFailures;
        return kExitOk;
    }

    CreateOutputFolders(plan);
    const ErrorConsole console = PrepareErrorConsole();
    Progress progress(stderr, plan.tasks.size(), options.verbosity, console.bar, console.width);
    batch::ConvertOptions convertOptions;
    convertOptions.overwrite = options.force;
    convertOptions.keepModificationTime = options.keepModificationTime;
    convertOptions.verify = options.verify;

    std::optional<ReportFile> reportFile;
    if (options.report) {
        reportFile.emplace(*options.report, progress);
        if (!reportFile->Open()) {
            std::cerr << "qrfconvert: " << ForTerminal(reportFile->Error()) << '\n';
            return kExitFailures;
        }
    }
    batch::RunObserver& observer = reportFile ? static_cast<batch::RunObserver&>(*reportFile) : progress;
    const batch::RunSettings settings{options.jobs, options.keepGoing ? batch::DiskFullPolicy::KeepGoing
                                                                      : batch::DiskFullPolicy::StopStarting};
    const batch::StartFunction convert = [&convertOptions](const Task& task, batch::InputBuffer& buffer) {
        return batch::StartConvertFile(task.input, task.output, convertOptions, buffer);
    };

    const auto start = std::chrono::steady_clock::now();
    const batch::RunReport run = batch::RunBatch(plan.tasks, settings, convert, stop, observer);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    progress.Close();
    // Ctrl-C during the last files still counts as an interruption, though every file was started.
    const batch::StopCause stopped = stop.load() ? batch::StopCause::Interrupted : run.stopped;

    if (options.json)
        WriteJsonReport(std::cout, plan.tasks, run.results, elapsed, stopped);
    PrintSummary(text, plan.tasks, run.results, elapsed, options.verbosity, stopped);
    text.flush();
    if (reportFile && reportFile->WriteFailed())
        std::cerr << "qrfconvert: some lines could not be written to the report "
                  << ForTerminal(options.report->string()) << '\n';

    if (stopped == batch::StopCause::Interrupted)
        return kExitInterrupted;
    return CountResults(run.results).failed ? kExitFailures : kExitOk;
}
