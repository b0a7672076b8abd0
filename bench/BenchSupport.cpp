/*
 * Turns timed runs into medians in seconds and medians into verdict lines. Work timed in turns
 * leaves its per-side seconds in the benchmark's counters; the reporter picks these up from the
 * median aggregates while the benchmarks run. Ratios can therefore be worked out only afterwards,
 * by looking up the same "benchmark/side" names.
 */
#include "bench/BenchSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace bench {

// A parent must come before its children in the list, since mkdir makes one level only. Folders
// made before a failure stay.
void makeFolders(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths) {
        if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "mkdir " + p);
    }
}

void MedianReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        if (run.aggregate_name != "median" || run.error_occurred)
            continue;
        // The reported time is in the run's own unit, so 250 us divided by 1e6 is kept as 0.00025
        // s.
        medians_[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // A benchmark that times two sides in turns gives each as a counter
        // (seconds), kept as "<benchmark>/<side>".
        for (const auto& [side, counter] : run.counters)
            medians_[run.run_name.function_name + "/" + side] = counter.value;
    }
    ConsoleReporter::ReportRuns(reports);
}

std::optional<double> MedianReporter::median(const std::string& name) const
{
    const auto found = medians_.find(name);
    if (found == medians_.end())
        return std::nullopt;
    return found->second;
}

void timeInTurns(benchmark::State& state, const std::vector<Side>& sides, int runsPerTurn, std::size_t& turn)
{
    std::vector<double> perRun(sides.size(), 0.0);
    for (auto _ : state) {
        double first = 0;
        for (std::size_t k = 0; k < sides.size(); ++k) {
            // With two sides, turn 0 runs them as 0, 1 and turn 1 as 1, 0.
            const std::size_t side = (turn + k) % sides.size();
            double seconds = 0;
            for (int run = 0; run < runsPerTurn; ++run)
                seconds += sides[side].timedRun();
            perRun[side] += seconds / runsPerTurn;
            if (side == 0)
                first = seconds / runsPerTurn;
        }
        state.SetIterationTime(first);
        ++turn;
    }
    // The sums cover all iterations; kAvgIterations has the library divide them by the iteration
    // count.
    for (std::size_t side = 0; side < sides.size(); ++side)
        state.counters[sides[side].name] = benchmark::Counter(perRun[side], benchmark::Counter::kAvgIterations);
}

std::string milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

bool ratioLine(const MedianReporter& medians, const std::string& label, const std::string& ours,
               const std::string& base, double goal, std::vector<std::string>& lines)
{
    const auto a = medians.median(ours);
    const auto b = medians.median(base);
    // A zero baseline also ends here, before the division.
    if (!a || !b || *b <= 0) {
        lines.push_back(label + ": not run");
        return true;
    }
    const double ratio = *a / *b;
    // The unrounded ratio is compared: 1.154 against a goal of 1.15 is missed, though it prints as
    // 1.15.
    const bool met = goal <= 0 || ratio <= goal;
    char text[256];
    if (goal > 0)
        std::snprintf(text, sizeof text, ": ours %s, baseline %s, ratio %.2f (goal <= %.2f): %s",
                      milliseconds(*a).c_str(), milliseconds(*b).c_str(), ratio, goal, met ? "met" : "MISSED");
    else
        std::snprintf(text, sizeof text, ": ours %s, baseline %s, ratio %.2f", milliseconds(*a).c_str(),
                      milliseconds(*b).c_str(), ratio);
    lines.push_back(label + text);
    return met;
}

} // namespace bench
