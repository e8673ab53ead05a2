// klv._klv: the extension under the klv package. It only moves values between Python and the batch core;
// the Pythonic layer (exceptions, results, paths of any kind) is klv/__init__.py.
#include "ConvertBytes.h"
#include "FileRun.h"
#include "KlvVersion.h"
#include "Paths.h"
#include "ResultTuple.h"
#include "RunPlan.h"

#include <pybind11/stl.h>

#include <chrono>

namespace py = pybind11;

namespace klvpy {
namespace {

batch::ConvertOptions Options(bool overwrite, bool verify, bool keepModificationTime)
{
    batch::ConvertOptions options;
    options.overwrite = overwrite;
    options.verify = verify;
    options.keepModificationTime = keepModificationTime;
    return options;
}

py::tuple ConvertFile(const py::bytes& input, const py::bytes& output, bool overwrite, bool verify,
                      bool keepModificationTime)
{
    const std::filesystem::path in = PathFromBytes(input), out = PathFromBytes(output);
    batch::ConvertResult result;
    {
        py::gil_scoped_release released;
        result = batch::ConvertFile(in, out, Options(overwrite, verify, keepModificationTime));
    }
    return ResultTuple(result);
}

py::bytes OutputPathFor(const py::bytes& input, const py::bytes& folder)
{
    return BytesFromPath(batch::OutputPathFor(PathFromBytes(input), PathFromBytes(folder)));
}

// The next finished file as (index, result, seconds), None once every started file is reported. Waits
// without the GIL, a tenth of a second at a time, so that Ctrl-C reaches Python meanwhile.
py::object NextFinished(FileRun& run)
{
    for (;;) {
        std::optional<FileRun::FinishedFile> next;
        bool done = false;
        {
            py::gil_scoped_release released;
            next = run.Next(std::chrono::milliseconds(100));
            done = !next && run.Done();
        }
        if (next)
            return py::make_tuple(next->index, ResultTuple(next->result.result),
                                  std::chrono::duration<double>(next->result.time).count());
        if (done)
            return py::none();
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    }
}

} // namespace

PYBIND11_MODULE(_klv, m)
{
    m.doc() = "The batch core of KLV; use the klv package, not this module.";
    m.attr("version") = KLV_VERSION;
    m.def("convert", &ConvertBytes, py::arg("data"));
    m.def("convert_file", &ConvertFile, py::arg("input"), py::arg("output"), py::arg("overwrite"),
          py::arg("verify"), py::arg("keep_mtime"));
    m.def("output_path_for", &OutputPathFor, py::arg("input"), py::arg("folder"));
    m.def("plan", &PlanRun, py::arg("sources"), py::arg("output"), py::arg("base"), py::arg("recursive"),
          py::arg("shard"));

    py::class_<FileRun>(m, "Run")
        .def(py::init([](const py::list& tasks, unsigned jobs, bool keepGoing, bool overwrite, bool verify,
                         bool keepMtime) {
                 std::vector<batch::Task> planned = TasksFromPython(tasks);
                 const batch::RunSettings settings{jobs, keepGoing ? batch::DiskFullPolicy::KeepGoing
                                                                   : batch::DiskFullPolicy::StopStarting};
                 py::gil_scoped_release released;
                 return std::make_unique<FileRun>(std::move(planned), settings,
                                                  Options(overwrite, verify, keepMtime));
             }),
             py::arg("tasks"), py::arg("jobs"), py::arg("keep_going"), py::arg("overwrite"),
             py::arg("verify"), py::arg("keep_mtime"))
        .def("not_started",
             [](FileRun& run) {
                 // (index, result) of each task never started; call once next() has given None.
                 py::list files;
                 const py::tuple why = NotStartedTuple(run.Stopped());
                 for (const size_t index : run.NotStarted())
                     files.append(py::make_tuple(index, why));
                 return files;
             })
        .def("next", &NextFinished)
        .def("stop", &FileRun::Stop, py::call_guard<py::gil_scoped_release>())
        .def("close", &FileRun::Close, py::call_guard<py::gil_scoped_release>());
}

} // namespace klvpy
