// Runs every comparison in one process, then prints the ratios of the
// medians and whether each goal is met.

#include "bench/BenchSupport.h"
#include "bench/OneProcessor.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Every comparison runs on one processor, with the threads and processes
    // it starts: pinned before any is started.
    std::optional<bench::OneProcessor> pinned;
    try {
        pinned.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The window is real but never seen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // Repetitions of all benchmarks are shuffled together, so a slow spell
    // of the machine falls on both sides of a ratio alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool asked = false;
    for (char* arg : args)
        asked |= std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
    if (!asked)
        args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    std::vector<std::unique_ptr<bench::Area>> areas;
    areas.push_back(bench::creationArea());
    areas.push_back(bench::folderViewArea());
    areas.push_back(bench::driveTableArea());
    areas.push_back(bench::shareArea());
    areas.push_back(bench::laneArea());
    for (const auto& area : areas)
        area->registerBenchmarks();

    bench::MedianReporter reporter;
    // The machine's description first, with the rest of the report.
    reporter.SetErrorStream(&std::cout);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::vector<std::string> lines;
    bool met = true;
    for (const auto& area : areas)
        met &= area->summarise(reporter, lines);
    std::printf("\nRatios (ours / baseline, medians):\n");
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
    std::printf("%s\n", met ? "All goals above met." : "Some goals above MISSED.");
    std::fflush(stdout);
    // Left to the caller to judge: a noisy machine can miss a goal once.
    return 0;
}
