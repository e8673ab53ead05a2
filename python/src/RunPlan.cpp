// The request to batch's planner, and its plan back as Python values.
#include "RunPlan.h"

#include "BatchPlan.h"
#include "Paths.h"
#include "ResultTuple.h"

namespace py = pybind11;

namespace klvpy {

py::tuple PlanRun(const py::list& sources, const std::optional<py::bytes>& output,
                  const std::optional<py::bytes>& base, bool recursive,
                  const std::optional<std::string>& shard)
{
    batch::PlanRequest request;
    // Each source must be a bytes object; any other item makes the cast throw.
    for (const py::handle source : sources)
        request.sources.push_back(PathFromBytes(source.cast<py::bytes>()));
    if (output)
        request.output = PathFromBytes(*output);
    if (base)
        request.base = PathFromBytes(*base);
    request.recursive = recursive;
    if (shard) {
        std::string error;
        // ParseShard gives nothing and fills error when the text is no valid shard, and that text
        // goes into the ValueError after "shard: ".
        request.shard = batch::ParseShard(*shard, error);
        if (!request.shard)
            throw py::value_error("shard: " + error);
    }
    batch::BatchPlan plan;
    {
        // Only C++ values are touched inside this block, so other Python threads can run while
        // folders are listed and output folders are made.
        py::gil_scoped_release released; // folders are listed and made
        plan = batch::PlanBatch(request);
        batch::CreateOutputFolders(plan);
    }
    py::list tasks;
    // A task with a preset failed during planning and carries its result tuple; the others carry
    // None.
    for (const batch::Task& task : plan.tasks)
        tasks.append(
            py::make_tuple(BytesFromPath(task.input), BytesFromPath(task.output),
                           task.preset ? py::object(ResultTuple(*task.preset)) : py::object(py::none())));
    py::list notes;
    for (const std::string& note : plan.notes)
        notes.append(FsText(note));
    return py::make_tuple(tasks, notes, plan.inOtherShards);
}

std::vector<batch::Task> TasksFromPython(const py::list& tasks)
{
    std::vector<batch::Task> result;
    result.reserve(tasks.size());
    for (const py::handle item : tasks) {
        const auto pair = item.cast<py::tuple>();
        // Only the first two items of each tuple are read, so tuples from PlanRun can come back
        // with their preset, which is dropped here.
        result.push_back({PathFromBytes(pair[0].cast<py::bytes>()), PathFromBytes(pair[1].cast<py::bytes>()),
                          std::nullopt});
    }
    return result;
}

} // namespace klvpy
