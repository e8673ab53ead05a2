// Which files a klv.convert_files run converts and where each output goes: batch's planning, as
// qrfconvert plans.
#ifndef KLV_PYTHON_RUNPLAN_H
#define KLV_PYTHON_RUNPLAN_H

#include "RunTasks.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

namespace klvpy {

// Sources: a list of bytes names (files or folders); output and base: bytes or None; shard: "I/N" or
// None (ValueError when it is not one). Returns the tasks as (input, output, preset) tuples, preset a
// result tuple for a file that fails before any conversion, the notes a person should read (an empty
// folder) and how many inputs the other shards take. Output folders are made.
pybind11::tuple PlanRun(const pybind11::list& sources, const std::optional<pybind11::bytes>& output,
                        const std::optional<pybind11::bytes>& base, bool recursive,
                        const std::optional<std::string>& shard);

// Tasks to convert from Python: (input, output) tuples of bytes. Planned failures never come back: the
// Python layer reports them itself.
std::vector<batch::Task> TasksFromPython(const pybind11::list& tasks);

} // namespace klvpy

#endif
