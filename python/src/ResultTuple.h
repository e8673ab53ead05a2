// A conversion's result as the Python layer takes it: plain values in a tuple, which klv/_results.py turns
// into a FileResult or an exception. Kept plain so that results cross processes (Dask) as ordinary data.
#ifndef KLV_PYTHON_RESULTTUPLE_H
#define KLV_PYTHON_RESULTTUPLE_H

#include "RunTasks.h"

#include <pybind11/pybind11.h>

namespace klvpy {

// (outcome, code, reason, refusal, model, verified, errno): outcome, code, reason and verified as
// qrfconvert's --json gives them (batch's ResultFields), refusal one of "not_tiff", "no_model",
// "other_camera", "damaged" for a refused file and None otherwise, errno the system's error number behind a
// failed read or write, or None when no system call failed.
pybind11::tuple ResultTuple(const batch::TaskResult& result);
pybind11::tuple ResultTuple(const batch::ConvertResult& result);
// A file the run never started, and why.
pybind11::tuple NotStartedTuple(batch::StopCause cause);

// Bytes from the system (names, and reasons that quote them) as Python's os.fsdecode gives them: bytes
// that are not UTF-8 become lone surrogates, so that os.fsencode gives the same bytes back.
pybind11::str FsText(const std::string& bytes);

// The system's error number behind a failure, as far as the result tells it; 0 when it tells none.
int ErrorNumberOf(const batch::ConvertResult& result);

} // namespace klvpy

#endif
