// Implementation of the timing harness in Contest.h.
#include "Contest.h"

#include <cstdio>
#include <cstdlib>

namespace klvbench {

void Contest::Add(std::string name, Trial run)
{
    // Contenders keep the order of Add; a repeated name is not rejected, and Find then returns the
    // first one.
    contenders_.push_back({std::move(name), std::move(run), {}, {}, 0});
}

void Contest::Run(int rounds)
{
    const std::size_t n = contenders_.size();
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
            // Example with n = 3: round 0 calls 0, 1, 2; round 1 calls 1, 2, 0; round 2 calls 2,
            // 0, 1.
            Contender &c = contenders_[(k + static_cast<std::size_t>(round)) % n];
            const std::optional<Elapsed> elapsed = c.run();
            // A failed run is only counted, so the medians and the runs column cover successful
            // runs alone.
            if (!elapsed) {
                ++c.failedRuns;
                continue;
            }
            c.wall.Add(elapsed->wall);
            c.cpu.Add(elapsed->cpu);
        }
    }
}

void Contest::PrintTimes() const
{
    std::printf("\n%-38s %10s %8s %8s %9s %5s\n", "contender", "median ms", "min ms", "max ms", "cpu ms",
                "runs");
    for (const Contender &c : contenders_) {
        // A contender with no recorded wall time gets a dash instead of figures.
        if (c.wall.Empty()) {
            std::printf("%-38s %10s (every run failed)\n", c.name.c_str(), "-");
            continue;
        }
        // Times are kept in seconds and printed as milliseconds, multiplied by 1e3.
        std::printf("%-38s %10.2f %8.2f %8.2f %9.2f %5zu%s\n", c.name.c_str(), c.wall.Median() * 1e3,
                    c.wall.Min() * 1e3, c.wall.Max() * 1e3, c.cpu.Median() * 1e3, c.wall.Count(),
                    c.failedRuns ? "  (some runs failed)" : "");
    }
}

Elapsed Contest::Ratio(const std::string &numerator, const std::string &denominator) const
{
    const Contender &n = Find(numerator);
    const Contender &d = Find(denominator);
    auto ratio = [](const TimeSeries &a, const TimeSeries &b) {
        // Zero stands for unknown when either side has no times or the denominator's median is not
        // positive, which also avoids dividing by zero; for example, 30 ms over 20 ms gives 1.5.
        return a.Empty() || b.Empty() || b.Median() <= 0 ? 0.0 : a.Median() / b.Median();
    };
    return {ratio(n.wall, d.wall), ratio(n.cpu, d.cpu)};
}

const Contender &Contest::Find(const std::string &name) const
{
    for (const Contender &c : contenders_)
        if (c.name == name)
            return c;
    // An unknown name stops the whole program, since there is no contender to return a reference
    // to.
    std::fprintf(stderr, "klv_compare: no contender named %s\n", name.c_str());
    std::abort();
}

void Verdicts::Add(std::string what, double value, std::optional<double> cpu, double target,
                   bool higherIsBetter, std::string unit)
{
    rows_.push_back({std::move(what), value, cpu, target, higherIsBetter, std::move(unit)});
}

void Verdicts::Print() const
{
    std::printf("\n%-58s %9s %9s %9s  %s\n", "target", "measured", "(by cpu)", "target", "verdict");
    for (const Row &r : rows_) {
        // A value equal to the target passes; for example, 1.8 against a higher-is-better target
        // of 2.0 prints MISS.
        const bool pass = r.higherIsBetter ? r.value >= r.target : r.value <= r.target;
        // Stays empty when no CPU figure was given, so that column prints blank.
        char cpu[32] = "";
        if (r.cpu)
            std::snprintf(cpu, sizeof cpu, "(%.2f%s)", *r.cpu, r.unit.c_str());
        std::printf("%-58s %8.2f%-1s %9s %s%6.2f%-1s  %s\n", r.what.c_str(), r.value, r.unit.c_str(), cpu,
                    r.higherIsBetter ? ">=" : "<=", r.target, r.unit.c_str(), pass ? "PASS" : "MISS");
    }
}

} // namespace klvbench
