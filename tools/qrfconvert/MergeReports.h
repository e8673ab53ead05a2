// qrfconvert --merge-reports: the whole run's summary from the shards' JSON Lines reports, and the listed
// inputs that no shard finished, in a form a rerun takes with --files-from.
#ifndef QRFCONVERT_MERGEREPORTS_H
#define QRFCONVERT_MERGEREPORTS_H

#include "Options.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace qrfconvert {

// What a report line tells about one input.
struct ReportRecord {
    std::string input; // the input's bytes (from input_base64 when the name is not UTF-8)
    std::string outcome;
    std::string reason;
    bool verified = false;
};

// One report line read; nothing when it is no record (a line cut short by a kill, another file).
std::optional<ReportRecord> ParseReportLine(std::string_view line);

// Each input's last record over the reports in order, and how many lines could not be read.
struct MergedReports {
    std::map<std::string, ReportRecord> last;
    std::vector<std::string> order; // inputs in the order first seen
    size_t unreadableLines = 0;
};

// Runs --merge-reports: summary on out, notes and errors on err, the --missing list on standard output
// when it is "-" (out is then best standard error); the exit status.
int MergeReports(const Options& options, std::ostream& out, std::ostream& err);

} // namespace qrfconvert

#endif
