// The words of one file's result, as the command line reports them, for every front end that reports as it
// does (qrfconvert's progress, summary, --json and --report; the Python package's results): the outcome's
// key, the reason a person reads, and the fields of one JSON record.
#ifndef KLV_BATCH_RESULTTEXT_H
#define KLV_BATCH_RESULTTEXT_H

#include "RunTasks.h"

#include <cstdint>
#include <string>

namespace batch {

// The outcome as a JSON value: OutcomeName with '_' for ' ' ("converted", "skipped", "not_supported",
// "damaged", "empty", "duplicate_output", "no_space", ...).
std::string OutcomeKey(Outcome outcome);

// The outcome key of a file that was never started.
inline constexpr const char* kNotStartedKey = "not_started";

// True for every outcome but converted and skipped.
bool IsFailure(Outcome outcome);

// The reason as the command line tells it: a skip of an output found under its own name says how to
// replace it.
std::string ReasonForPerson(const ConvertResult& result);

// Why a file was not started, in words: the run was interrupted, or the disk was found full.
std::string NotStartedReason(StopCause cause);

// One file's JSON fields besides its names.
struct ResultFields {
    std::string outcome; // OutcomeKey, or kNotStartedKey
    int32_t code = -1;   // QRFConvert's result, -1 when it was not called
    std::string reason;  // ReasonForPerson; empty when converted
    bool verified = false;
    double seconds = 0;  // from the file's start to its output in place
    bool started = true; // false: not started (no verified or seconds to tell)
};

ResultFields FieldsOf(const TaskResult& result);
ResultFields NotStartedFields(StopCause cause);

} // namespace batch

#endif
