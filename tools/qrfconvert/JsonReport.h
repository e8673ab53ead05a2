// --json: one object on standard output that lists every file with its outcome; --report: the same
// records, one JSON line per file as it finishes.
#ifndef QRFCONVERT_JSONREPORT_H
#define QRFCONVERT_JSONREPORT_H

#include "Report.h"

#include <ostream>
#include <string_view>

namespace qrfconvert {

// A JSON string literal; bytes that are not valid UTF-8 (possible in file names) become U+FFFD, so the
// report always parses.
std::string JsonString(std::string_view text);

// One file's record: {"input", "output", "outcome", "code", "reason", "verified", "seconds"} (the last two
// only for a file that was started). A file name that is not UTF-8 shows with U+FFFD in "input" or
// "output" and whole, as base64 of its bytes, in "input_base64" or "output_base64" beside it.
std::string JsonRecord(const Task& task, const batch::ResultFields& fields);

// {"files": [record...], "summary": {...}}
// outcome: batch::OutcomeKey's values, or not_started when the run was interrupted or stopped at a full
// disk first.
void WriteJsonReport(std::ostream& out, const std::vector<Task>& tasks, const Results& results,
                     std::chrono::steady_clock::duration elapsed, batch::StopCause stopped);

// The same shape for --dry-run, with outcomes would_convert, would_skip or the failure's own.
void WriteJsonDryRun(std::ostream& out, const std::vector<Task>& tasks, bool force);

} // namespace qrfconvert

#endif
