// Which files a klv.convert_files run converts and where each output goes: qrfconvert's own planning.
#ifndef KLV_PYTHON_RUNPLAN_H
#define KLV_PYTHON_RUNPLAN_H

#include "RunTasks.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <vector>

namespace klvpy {

// Sources: a list of bytes names (files or folders); output: bytes or None (beside each input). Returns
// the tasks as (input, output, preset) tuples, preset a result tuple for a file that fails before any
// conversion, and the notes a person should read (an empty folder). Output folders are made here.
pybind11::tuple PlanRun(const pybind11::list& sources, const std::optional<pybind11::bytes>& output,
                        bool recursive);

// Tasks to convert from Python: (input, output) tuples of bytes. Planned failures never come back: the
// Python layer reports them itself.
std::vector<batch::Task> TasksFromPython(const pybind11::list& tasks);

} // namespace klvpy

#endif
