// The words of a result; see ResultText.h.
#include "ResultText.h"

namespace batch {

std::string OutcomeKey(Outcome outcome)
{
    std::string key = OutcomeName(outcome);
    // Each space becomes an underscore, so "not supported" gives "not_supported"; a name without
    // spaces comes back as it is.
    for (char& c : key)
        if (c == ' ')
            c = '_';
    return key;
}

bool IsFailure(Outcome outcome)
{
    return outcome != Outcome::Converted && outcome != Outcome::Skipped;
}

std::string ReasonForPerson(const ConvertResult& result)
{
    // Only a skip whose reason is exactly kOutputExistsReason gets the --force hint; other skips
    // and every failure keep their reason unchanged.
    if (result.outcome == Outcome::Skipped && result.reason == kOutputExistsReason)
        return result.reason + "; use --force to replace it";
    return result.reason;
}

std::string NotStartedReason(StopCause cause)
{
    if (cause == StopCause::DiskFull)
        return "not started: the destination disk was found full; free some space and run again (or use "
               "--keep-going)";
    return "the run was interrupted before this file";
}

ResultFields FieldsOf(const TaskResult& result)
{
    const ConvertResult& r = result.result;
    return {OutcomeKey(r.outcome),
            r.code,
            ReasonForPerson(r),
            r.verified,
            std::chrono::duration<double>(result.time).count(),
            true};
}

ResultFields NotStartedFields(StopCause cause)
{
    // Code -1, verified false, zero seconds and started false, since no conversion was ever called
    // for it.
    return {kNotStartedKey, -1, NotStartedReason(cause), false, 0, false};
}

} // namespace batch
