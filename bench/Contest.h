// The timing harness of the comparison: contenders run in interleaved rounds, their wall and CPU times
// summarised by medians, ratios between contenders, and the verdict table against the targets.
#ifndef KLV_BENCH_CONTEST_H
#define KLV_BENCH_CONTEST_H

#include "Timing.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klvbench {

// One measured call; nothing when it failed.
using Trial = std::function<std::optional<Elapsed>()>;

struct Contender {
    std::string name;
    Trial run;
    TimeSeries wall;
    TimeSeries cpu;
    int failedRuns = 0;
};

class Contest {
public:
    void Add(std::string name, Trial run);
    // Every round calls every contender once, starting one contender later than the round before, so that
    // none always follows the same neighbour and load changes hit all of them alike.
    void Run(int rounds);
    void PrintTimes() const;
    // The median wall time of a contender in seconds; 0 when every run failed.
    double Median(const std::string &name) const { return Find(name).wall.Median(); }
    // Median of `numerator` over median of `denominator`, by wall time and by CPU time; 0 when unknown.
    Elapsed Ratio(const std::string &numerator, const std::string &denominator) const;

private:
    const Contender &Find(const std::string &name) const;
    std::vector<Contender> contenders_;
};

class Verdicts {
public:
    // `cpu` is the same figure from CPU times, printed beside it as a cross-check on a busy machine.
    void Add(std::string what, double value, std::optional<double> cpu, double target, bool higherIsBetter,
             std::string unit);
    void Print() const;

private:
    struct Row {
        std::string what;
        double value;
        std::optional<double> cpu;
        double target;
        bool higherIsBetter;
        std::string unit;
    };
    std::vector<Row> rows_;
};

} // namespace klvbench

#endif
