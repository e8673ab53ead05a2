// Wall-clock timing and the statistics the comparison prints: medians of interleaved rounds, with the
// spread beside them so that a noisy machine shows as noise rather than as a result.
#ifndef KLV_BENCH_TIMING_H
#define KLV_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <time.h>

namespace klvbench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Wall time and the calling thread's CPU time of one measured span, in seconds. On a busy machine the
// wall time grows with every other process while the CPU time mostly does not, so the two side by side
// tell load from cost.
struct Elapsed {
    double wall = 0.0;
    double cpu = 0.0;
};

class Stopwatch {
public:
    Stopwatch() : wall_(Clock::now()), cpu_(ThreadCpuSeconds()) {}
    Elapsed Read() const { return {SecondsSince(wall_), ThreadCpuSeconds() - cpu_}; }

private:
    static double ThreadCpuSeconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

    Clock::time_point wall_;
    double cpu_;
};

// The times of one contender over all rounds, in seconds.
class TimeSeries {
public:
    void Add(double seconds) { values_.push_back(seconds); }
    bool Empty() const { return values_.empty(); }
    std::size_t Count() const { return values_.size(); }

    double Median() const { return Quantile(0.5); }
    double Min() const { return Quantile(0.0); }
    double Max() const { return Quantile(1.0); }
    // Quantile by the nearest lower rank; enough for the handful of rounds a comparison runs.
    double Quantile(double q) const
    {
        if (values_.empty())
            return 0.0;
        std::vector<double> sorted = values_;
        std::sort(sorted.begin(), sorted.end());
        if (q >= 1.0)
            return sorted.back();
        const std::size_t n = sorted.size();
        // The median of an even count is the mean of the middle two.
        if (q == 0.5 && n % 2 == 0)
            return (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        return sorted[static_cast<std::size_t>(q * static_cast<double>(n - 1) + 0.5)];
    }

private:
    std::vector<double> values_;
};

} // namespace klvbench

#endif
