// Counting outcomes and telling them to a person.
#include "Report.h"

#include "FileQueries.h"
#include "NameText.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace qrfconvert {

// Sorts each slot into exactly one count: an empty optional is a task never started, a converted
// one also adds to verified when it was read back whole, a skip goes to skipped, and every other
// outcome goes to failed, so the four main counts add up to results.size().
Counts CountResults(const Results& results)
{
    Counts c;
    for (const auto& r : results) {
        if (!r)
            ++c.notStarted;
        else if (r->result.outcome == batch::Outcome::Converted) {
            ++c.converted;
            c.verified += r->result.verified ? 1 : 0;
        } else if (r->result.outcome == batch::Outcome::Skipped)
            ++c.skipped;
        else
            ++c.failed;
    }
    return c;
}

std::string FormatDuration(std::chrono::steady_clock::duration d)
{
    // Truncates to whole seconds and shows hours only from 3600 s on; for example, 3723 s gives
    // 3723/3600=1, 3723/60%60=2, 3723%60=3, which prints "1:02:03".
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

DryRunVerdict DryRunVerdictFor(const Task& task, bool force, batch::OutputFolderIndex& existing)
{
    // A task that already carries a preset result fails with it before the output's place is
    // looked at.
    if (task.preset)
        return {DryRunAction::Fail, task.preset};
    // RefuseOverExisting decides from what stands at the output and from force; its Skipped
    // outcome maps to Skip and any other refusal maps to Fail, while no refusal leaves the default
    // Convert with no result.
    if (auto refused = batch::RefuseOverExisting(existing.Find(task.output), force))
        return {refused->outcome == batch::Outcome::Skipped ? DryRunAction::Skip : DryRunAction::Fail,
                std::move(refused)};
    return {};
}

void PrintDryRun(std::ostream& out, const std::vector<Task>& tasks, bool force)
{
    size_t convert = 0, skip = 0, fail = 0;
    // Made once outside the loop, so the folder listings it gathers are reused by every task's
    // verdict.
    batch::OutputFolderIndex existing;
    for (const Task& task : tasks) {
        const DryRunVerdict verdict = DryRunVerdictFor(task, force, existing);
        switch (verdict.action) {
        case DryRunAction::Convert:
            out << "would convert  " << ForTerminal(task.input.string()) << " -> "
                << ForTerminal(task.output.string()) << '\n';
            ++convert;
            break;
        case DryRunAction::Skip:
            out << "would skip     " << ForTerminal(task.input.string()) << " (";
            // Only the output-exists reason gets the hint that names the output and --force; any
            // other skip reason is printed as it stands.
            if (verdict.result->reason == batch::kOutputExistsReason)
                out << ForTerminal(task.output.string()) << " exists; use --force to replace it)\n";
            else
                out << ForTerminal(verdict.result->reason) << ")\n";
            ++skip;
            break;
        case DryRunAction::Fail:
            out << "would fail     " << ForTerminal(task.input.string()) << ": "
                << ForTerminal(verdict.result->reason) << '\n';
            ++fail;
            break;
        }
    }
    out << "Dry run: " << convert << " to convert, " << skip << " to skip, " << fail
        << " failing; nothing was written.\n";
}

void PrintSummary(std::ostream& out, const std::vector<Task>& tasks, const Results& results,
                  std::chrono::steady_clock::duration elapsed, Verbosity verbosity, batch::StopCause stopped)
{
    // Counts come from results, but the total shown is tasks.size(), and the failure loop indexes
    // results by task position, so results must hold one slot per task.
    const Counts c = CountResults(results);
    if (verbosity != Verbosity::Quiet) {
        out << "Converted " << c.converted;
        if (c.verified > 0)
            out << " (" << c.verified << " verified)";
        out << ", skipped " << c.skipped << ", failed " << c.failed << " of " << tasks.size()
            << (tasks.size() == 1 ? " file" : " files") << " in " << FormatDuration(elapsed) << ".\n";
        // The not-started count is printed only when the run stopped early for one of these two
        // causes.
        const char* files = c.notStarted == 1 ? " file was" : " files were";
        if (stopped == batch::StopCause::Interrupted)
            out << "Interrupted: " << c.notStarted << files
                << " not started; run the command again without --force to convert only what is missing.\n";
        else if (stopped == batch::StopCause::DiskFull)
            out << "Disk full: " << c.notStarted << files
                << " not started once a file found the destination full; free some space and run the "
                   "command again without --force to convert only what is missing (--keep-going tries "
                   "every file anyway).\n";
    }
    // The failed list comes after the counts even in Quiet mode.
    if (c.failed == 0)
        return;
    out << "Failed:\n";
    for (size_t i = 0; i < tasks.size(); ++i) {
        // Slots that were never started are passed over; IsFailure picks which outcomes are listed
        // with their reasons.
        if (results[i] && IsFailure(results[i]->result.outcome))
            out << "  " << ForTerminal(tasks[i].input.string()) << ": "
                << ForTerminal(ReasonForPerson(results[i]->result)) << '\n';
    }
}

} // namespace qrfconvert
