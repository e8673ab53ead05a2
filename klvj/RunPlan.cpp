// Planning a run; see RunPlan.h.
#include "RunPlan.h"

#include "FailureReason.h"
#include "FileQueries.h"
#include "OutputClaims.h"
#include "PathText.h"

#include <map>
#include <system_error>

namespace klvj {

namespace fs = std::filesystem;

namespace {

// Records a task that fails before the worker starts. The outcome is preset on the task, and one
// reason is appended, so `presetReasons` stays index-for-index with `tasks`.
void AddFailed(RunPlan& plan, batch::Task task, batch::Outcome outcome, const QString& reason)
{
    task.preset = batch::ConvertResult{outcome, -1, {}};
    plan.tasks.push_back(std::move(task));
    plan.presetReasons << reason;
}

} // namespace

RunPlan PlanRun(const batch::SourceScan& scan, const fs::path& destination)
{
    RunPlan plan;
    batch::OutputClaims claims(batch::NameCase::IgnoreCase);
    // Caches one result per output folder, so `CreateFolders` runs once per distinct folder. After
    // a failure, later files in that folder fail without another attempt.
    std::map<fs::path, bool> folderReady; // output folder -> could be made
    for (const batch::SourceFile& file : scan.files) {
        // `lexically_normal` makes "dest/./a" and "dest/a" one key in `folderReady`.
        const fs::path folder = (destination / file.subfolder).lexically_normal();
        batch::Task task{file.input, batch::OutputPathFor(file.input, folder), std::nullopt};
        // The output is claimed before its folder is tried. A duplicate is therefore reported as a
        // duplicate even when its folder cannot be made. The first input keeps the claim, and the
        // later one names it in its reason.
        if (const auto earlier = claims.Claim(task.output, task.input)) {
            AddFailed(plan, std::move(task), batch::Outcome::DuplicateOutput,
                      DuplicateOutputReason(*earlier));
            continue;
        }
        auto ready = folderReady.find(folder);
        if (ready == folderReady.end()) {
            std::error_code ec;
            batch::CreateFolders(folder, ec);
            ready = folderReady.emplace(folder, !ec).first;
        }
        if (!ready->second) {
            AddFailed(plan, std::move(task), batch::Outcome::CannotWriteOutput,
                      FailureReason({batch::Outcome::CannotWriteOutput, -1, {}}));
            continue;
        }
        plan.tasks.push_back(std::move(task));
        // An empty reason marks a task that planning let through.
        plan.presetReasons << QString();
    }
    // Unlisted folders come after every file. Their tasks have no output path.
    for (const fs::path& folder : scan.unlistedFolders)
        AddFailed(plan, batch::Task{folder, {}, std::nullopt}, batch::Outcome::CannotReadInput,
                  FolderUnreadableReason());
    return plan;
}

} // namespace klvj
