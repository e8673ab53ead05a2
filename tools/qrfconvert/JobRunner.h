// Runs the tasks on a fixed number of threads, each converting one whole file at a time: the runner lives in
// batch/ (RunTasks.h), where the desktop program shares it; these are its names in qrfconvert.
#ifndef QRFCONVERT_JOBRUNNER_H
#define QRFCONVERT_JOBRUNNER_H

#include "Plan.h"
#include "RunTasks.h"

namespace qrfconvert {

using batch::RunObserver;
using batch::RunTasks;
using batch::TaskResult;

} // namespace qrfconvert

#endif
