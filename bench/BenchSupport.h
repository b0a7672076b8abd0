#pragma once

#include "tests/support/TempFs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Temporary folders are the tests' own.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("mokran-bench-") {}
};

// Makes each path as a folder; throws on the first failure.
void makeFolders(const std::vector<std::string>& paths);

// The console report, keeping the median of each benchmark in seconds so the
// ratios can be printed once everything has run; also the median of each of
// its counters, as "<benchmark>/<counter>".
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override;
    std::optional<double> median(const std::string& name) const;

private:
    std::map<std::string, double> medians_;
};

// One side of a comparison timed in turns: its counter's name, and one run
// of its work, which times itself (what it readies first is not timed).
struct Side {
    const char* name;
    std::function<double()> timedRun;
};

// Times the sides in turns within each iteration, runsPerTurn runs of a side
// at a time, and gives each side's seconds per run as a counter (see
// MedianReporter), so that both sides' medians are taken over the same
// moments: the machine's speed can change by half from one moment to the
// next. The first side of a turn changes from one iteration to the next;
// turn, kept by the caller, carries that on from one repetition to the next.
// The iteration's time is the first side's.
void timeInTurns(benchmark::State& state, const std::vector<Side>& sides, int runsPerTurn, std::size_t& turn);

// One group of comparisons: registers its benchmarks, then says from the
// medians whether its goals are met.
class Area {
public:
    virtual ~Area() = default;
    virtual void registerBenchmarks() = 0;
    // Appends one line per figure; returns false when a goal is missed.
    virtual bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) = 0;
};

std::unique_ptr<Area> creationArea();
std::unique_ptr<Area> folderViewArea();
std::unique_ptr<Area> driveTableArea();
std::unique_ptr<Area> shareArea();
std::unique_ptr<Area> laneArea();

// "ours 1.23 ms, base 1.01 ms, ratio 1.22 (goal <= 1.2): met"; missing medians
// (a filtered-out or failed benchmark) give a line saying so and count as met.
// A goal of 0 prints the ratio alone.
bool ratioLine(const MedianReporter& medians, const std::string& label, const std::string& ours,
               const std::string& base, double goal, std::vector<std::string>& lines);
std::string milliseconds(double seconds);

} // namespace bench
