// What a run converts and where each output goes, decided before the worker starts: the source's files
// (mirrored by subfolder), the outputs two inputs would share, and the output folders made ready.
#ifndef KLVJ_RUNPLAN_H
#define KLVJ_RUNPLAN_H

#include "RunTasks.h"
#include "SourceScan.h"

#include <QStringList>

#include <filesystem>
#include <vector>

namespace klvj {

struct RunPlan {
    std::vector<batch::Task> tasks;
    // Per task: the reason of a task that failed in planning, in the program's words; empty for the rest.
    QStringList presetReasons;
};

// One task per listed file, its output under destination in the file's subfolder. A later input whose
// output an earlier one writes (IMG_1.tif, IMG_1.TIF; names compared without regard to case, since the
// destination may be a card that ignores it) fails as a duplicate; so does a subfolder that cannot be
// listed or whose output folder cannot be made.
RunPlan PlanRun(const batch::SourceScan& scan, const std::filesystem::path& destination);

} // namespace klvj

#endif
