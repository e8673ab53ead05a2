// Results into Python values.
#include "ResultTuple.h"

#include "ResultText.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace py = pybind11;

namespace klvpy {
namespace {

const char* RefusalKey(batch::RefusalKind kind)
{
    switch (kind) {
    case batch::RefusalKind::NotTiff:
        return "not_tiff";
    case batch::RefusalKind::NoModel:
        return "no_model";
    case batch::RefusalKind::OtherCamera:
        return "other_camera";
    case batch::RefusalKind::Damaged:
        return "damaged";
    }
    return "damaged";
}

// The batch core words a failed system call with the system's own text for its error (strerror); the
// longest such text found in the reason names the error (the longest, since one text can hold another).
int ErrorNumberInWords(const std::string& reason)
{
    int found = 0;
    size_t foundLength = 0;
    for (int e = 1; e < 200; ++e) {
        const std::string text = std::generic_category().message(e);
        if (text.rfind("Unknown error", 0) == 0)
            continue;
        if (text.size() > foundLength && reason.find(text) != std::string::npos) {
            found = e;
            foundLength = text.size();
        }
    }
    return found;
}

} // namespace

py::str FsText(const std::string& bytes)
{
    PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    if (!text)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

int ErrorNumberOf(const batch::ConvertResult& result)
{
    switch (result.outcome) {
    case batch::Outcome::NoSpace:
        return ENOSPC;
    case batch::Outcome::CannotReadInput:
    case batch::Outcome::CannotWriteOutput:
        // The system's number where the batch core kept it (on a POSIX system both categories are errno);
        // else the one its words name, as for a failure found while planning the run.
        if (result.error && (result.error.category() == std::generic_category() ||
                             result.error.category() == std::system_category()))
            return result.error.value();
        // The file-size limit is told in words of its own, without the system's text.
        if (result.reason.find("file too large for this system's limit") != std::string::npos)
            return EFBIG;
        return ErrorNumberInWords(result.reason);
    default:
        return 0;
    }
}

py::tuple ResultTuple(const batch::TaskResult& taskResult)
{
    const batch::ConvertResult& result = taskResult.result;
    const batch::ResultFields fields = batch::FieldsOf(taskResult);
    const int error = ErrorNumberOf(result);
    const bool refused = result.outcome == batch::Outcome::NotSupported ||
                         result.outcome == batch::Outcome::Damaged || result.outcome == batch::Outcome::Empty;
    const py::object refusal =
        refused ? py::object(py::str(RefusalKey(result.refusal))) : py::object(py::none());
    return py::make_tuple(fields.outcome, fields.code, FsText(fields.reason), refusal, FsText(result.model),
                          fields.verified, error ? py::object(py::int_(error)) : py::object(py::none()));
}

py::tuple ResultTuple(const batch::ConvertResult& result)
{
    return ResultTuple(batch::TaskResult{result, {}});
}

py::tuple NotStartedTuple(batch::StopCause cause)
{
    const batch::ResultFields fields = batch::NotStartedFields(cause);
    return py::make_tuple(fields.outcome, fields.code, FsText(fields.reason), py::none(), py::str(), false,
                          py::none());
}

} // namespace klvpy
