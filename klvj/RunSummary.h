// The line the status bar keeps after a run: how it ended, what came of the files, and the time taken.
#ifndef KLVJ_RUNSUMMARY_H
#define KLVJ_RUNSUMMARY_H

#include "klvThread.h"

#include <QString>
#include <QStringList>

#include <cstddef>

namespace klvj {

struct RunSummaryFacts {
    TKLVThread::RunCounts counts;
    bool verify = false;              // the verify option was on: the verified count is given
    std::size_t leftInSubfolders = 0; // .tif files in subfolders, not converted (the option was off)
};

// "変換を終了しました: 変換 3 件、失敗 1 件 (所要時間 2 秒)": skipped, not started, verified and
// subfolder counts appear only when they have something to say.
QString RunSummaryText(const RunSummaryFacts& facts);
// The same sentence in the phrases between which its lines may break (each with the comma after it).
QStringList RunSummaryPhrases(const RunSummaryFacts& facts);

// While a stopped run waits for the files under way: "変換を中止しています: 変換中の 2 件が終わるのを待って
// います..." (closing: the program ends then).
QStringList StoppingPhrases(int underWay, bool closing);

// "12 秒", "1 分 5 秒": whole seconds, rounded up so that a short run never reads as 0 seconds.
QString DurationText(std::chrono::steady_clock::duration elapsed);

} // namespace klvj

#endif
