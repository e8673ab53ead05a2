// qrfconvert: converts camera raw files into QRF files from the command line.
#include "../common/ReuseHeapPages.h"
#include "Console.h"
#include "Interrupt.h"
#include "JobRunner.h"
#include "JsonReport.h"
#include "NameText.h"
#include "Options.h"
#include "Plan.h"
#include "Progress.h"
#include "Report.h"

#include <iostream>

using namespace qrfconvert;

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
    Plan plan = BuildPlan(options);
    // With --json standard output holds only the report; words for people go to standard error.
    std::ostream& text = options.json ? std::cerr : std::cout;
    if (options.verbosity != Verbosity::Quiet)
        for (const std::string& note : plan.notes)
            std::cerr << "qrfconvert: " << ForTerminal(note) << '\n';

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

    const auto start = std::chrono::steady_clock::now();
    const Results results = RunTasks(plan.tasks, options.jobs, convertOptions, stop, progress);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    progress.Close();

    const bool interrupted = stop.load();
    if (options.json)
        WriteJsonReport(std::cout, plan.tasks, results, elapsed, interrupted);
    PrintSummary(text, plan.tasks, results, elapsed, options.verbosity, interrupted);
    text.flush();

    if (interrupted)
        return kExitInterrupted;
    return CountResults(results).failed ? kExitFailures : kExitOk;
}
