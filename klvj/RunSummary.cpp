// The run's summary line; see RunSummary.h.
#include "RunSummary.h"

#include "StringTable.h"

namespace klvj {

QString DurationText(std::chrono::steady_clock::duration elapsed)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    const long long seconds = ms <= 0 ? 0 : (ms + 999) / 1000;
    if (seconds < 60)
        return LoadStr(71).arg(seconds);
    return LoadStr(72).arg(seconds / 60).arg(seconds % 60);
}

QString RunSummaryText(const RunSummaryFacts& facts)
{
    const TKLVThread::RunCounts& c = facts.counts;
    QStringList parts{LoadStr(63).arg(c.converted)};
    if (c.skipped > 0)
        parts << LoadStr(64).arg(c.skipped);
    parts << LoadStr(65).arg(c.failed);
    if (c.notStarted > 0)
        parts << LoadStr(66).arg(c.notStarted);
    if (facts.verify)
        parts << LoadStr(67).arg(c.verified);
    if (facts.leftInSubfolders > 0)
        parts << LoadStr(68).arg(facts.leftInSubfolders);
    const int ending = c.diskFull ? 62 : c.notStarted > 0 ? 61 : 60;
    return LoadStr(ending) + parts.join(LoadStr(69)) + LoadStr(70).arg(DurationText(c.elapsed));
}

} // namespace klvj
