// The run's summary line; see RunSummary.h.
#include "RunSummary.h"

#include "StringTable.h"

namespace klvj {

QString DurationText(std::chrono::steady_clock::duration elapsed)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Rounds up to whole seconds: 1 ms gives 1, 1000 ms gives 1, 1001 ms gives 2, and zero or
    // negative gives 0. For example, 65000 ms gives 65 s, which shows as "1 分 5 秒" through
    // `LoadStr(72)`.
    const long long seconds = ms <= 0 ? 0 : (ms + 999) / 1000;
    if (seconds < 60)
        return LoadStr(71).arg(seconds);
    return LoadStr(72).arg(seconds / 60).arg(seconds % 60);
}

QString RunSummaryText(const RunSummaryFacts& facts)
{
    return RunSummaryPhrases(facts).join(QString());
}

QStringList RunSummaryPhrases(const RunSummaryFacts& facts)
{
    const TKLVThread::RunCounts& c = facts.counts;
    // The converted and failed counts are always present; the other counts appear only when the
    // check before them holds.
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
    // A full disk takes precedence over files not started. Neither gives string 60.
    const int ending = c.diskFull ? 62 : c.notStarted > 0 ? 61 : 60;
    QStringList phrases{LoadStr(ending)};
    // Every part but the last carries string 69 after it, so a line break falls after that text
    // and never before it.
    for (qsizetype i = 0; i < parts.size(); ++i)
        phrases << parts[i] + (i + 1 < parts.size() ? LoadStr(69) : QString());
    phrases << LoadStr(70).arg(DurationText(c.elapsed));
    return phrases;
}

QStringList StoppingPhrases(int underWay, bool closing)
{
    // Two phrases: how the stop ends, then either the count still under way or string 225 when
    // none is.
    return {LoadStr(closing ? 223 : 222), underWay > 0 ? LoadStr(224).arg(underWay) : LoadStr(225)};
}

} // namespace klvj
