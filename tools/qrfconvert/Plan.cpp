// The command line's request to batch's planner.
#include "Plan.h"

namespace qrfconvert {

Plan BuildPlan(const Options& options)
{
    batch::PlanRequest request;
    request.sources = options.sources;
    request.output = options.output;
    request.base = options.base;
    request.recursive = options.recursive;
    request.shard = options.shard;
    return batch::PlanBatch(request);
}

} // namespace qrfconvert
