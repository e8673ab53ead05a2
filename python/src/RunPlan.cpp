// Planning as qrfconvert plans: the same order, the same duplicate rule, the same failures.
#include "RunPlan.h"

#include "Paths.h"
#include "Plan.h"
#include "ResultTuple.h"

namespace py = pybind11;

namespace klvpy {

py::tuple PlanRun(const py::list& sources, const std::optional<py::bytes>& output, bool recursive)
{
    qrfconvert::Options options;
    for (const py::handle source : sources)
        options.sources.push_back(PathFromBytes(source.cast<py::bytes>()));
    if (output)
        options.output = PathFromBytes(*output);
    options.recursive = recursive;
    qrfconvert::Plan plan;
    {
        py::gil_scoped_release released; // folders are listed and made
        plan = qrfconvert::BuildPlan(options);
        qrfconvert::CreateOutputFolders(plan);
    }
    py::list tasks;
    for (const batch::Task& task : plan.tasks)
        tasks.append(py::make_tuple(BytesFromPath(task.input), BytesFromPath(task.output),
                                    task.preset ? py::object(ResultTuple(*task.preset)) : py::none()));
    py::list notes;
    for (const std::string& note : plan.notes)
        notes.append(FsText(note));
    return py::make_tuple(tasks, notes);
}

std::vector<batch::Task> TasksFromPython(const py::list& tasks)
{
    std::vector<batch::Task> result;
    result.reserve(tasks.size());
    for (const py::handle item : tasks) {
        const auto pair = item.cast<py::tuple>();
        result.push_back({PathFromBytes(pair[0].cast<py::bytes>()), PathFromBytes(pair[1].cast<py::bytes>()),
                          std::nullopt});
    }
    return result;
}

} // namespace klvpy
