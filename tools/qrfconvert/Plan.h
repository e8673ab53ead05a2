// Which files a run converts and where each output goes, decided before anything is written: batch's plan
// (BatchPlan.h) from the command line's sources and options.
#ifndef QRFCONVERT_PLAN_H
#define QRFCONVERT_PLAN_H

#include "BatchPlan.h"
#include "Options.h"

namespace qrfconvert {

using Task = batch::Task;
using Plan = batch::BatchPlan;
using batch::CreateOutputFolders;

// The command line's sources (and those of --files-from) planned with its output, base, recursion and shard.
Plan BuildPlan(const Options& options);

} // namespace qrfconvert

#endif
