// Which files a run converts and where each output goes, decided before anything is written.
#ifndef QRFCONVERT_PLAN_H
#define QRFCONVERT_PLAN_H

#include "Batch.h"
#include "Options.h"
#include "RunTasks.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qrfconvert {

using Task = batch::Task;

struct Plan {
    std::vector<Task> tasks;
    std::vector<std::string> notes; // things a person should know that are no failure (an empty folder)
};

// Expands the sources into tasks in a stable order: sources as given, each folder's files by name,
// subfolders by name. An input listed twice is converted once; a second input that would write the
// same output as an earlier one fails with a reason instead of overwriting it.
Plan BuildPlan(const Options& options);

// Creates the output folders the tasks need; a folder that cannot be made fails its tasks.
void CreateOutputFolders(Plan& plan);

} // namespace qrfconvert

#endif
