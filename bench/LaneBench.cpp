// Goal 6: a call handed to a drive's worker thread costs a hand-over, not a
// wait: calls of 2 ms and of 10 ms each through a drive's lane against the
// same work done in place. A caller woken late (at the next idle slice
// instead of when the work ends) shows here as a ratio far above 1: the
// 10 ms calls outlast the caller's first look without sleeping, so only the
// worker's wake-up ends their wait in time.

#include "app/Environment.h"
#include "bench/BenchSupport.h"

#include "drives/DriveLanes.h"
#include "platform/DriveLane.h"

#include <chrono>
#include <string>
#include <thread>

namespace bench {

namespace {

struct CallKind {
    const char* name;
    int calls;
    std::chrono::milliseconds work;
};

constexpr CallKind kinds[] = {{"quick", 40, std::chrono::milliseconds(2)},
                              {"longer", 20, std::chrono::milliseconds(10)}};

class LaneArea final : public Area {
public:
    void registerBenchmarks() override
    {
        const auto add = [](const std::string& name, auto&& body) {
            benchmark::RegisterBenchmark(name.c_str(), body)
                ->UseManualTime()
                ->Iterations(3)
                ->Repetitions(15)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        };
        for (const CallKind& kind : kinds) {
            add(std::string("lane/") + kind.name + "/ours", [kind](benchmark::State& state) {
                platform::Drive drive;
                drive.letter = 'd';
                const drives::DriveTable table({drive});
                drives::DriveLanes lanes(table);
                const platform::Waiting waiting{app::Environment{}.driveTimeLimit}; // as the window waits
                for (auto _ : state) {
                    const auto start = Clock::now();
                    for (int i = 0; i < kind.calls; ++i)
                        benchmark::DoNotOptimize(lanes.call(
                            'd',
                            [work = kind.work](const platform::CheckedRoot&, platform::Progress&) {
                                std::this_thread::sleep_for(work);
                                return 0;
                            },
                            waiting));
                    state.SetIterationTime(secondsBetween(start, Clock::now()));
                }
            });
            add(std::string("lane/") + kind.name + "/in_place", [kind](benchmark::State& state) {
                for (auto _ : state) {
                    const auto start = Clock::now();
                    for (int i = 0; i < kind.calls; ++i)
                        std::this_thread::sleep_for(kind.work);
                    state.SetIterationTime(secondsBetween(start, Clock::now()));
                }
            });
        }
    }

    bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) override
    {
        bool met = true;
        for (const CallKind& kind : kinds) {
            const std::string label = "6. " + std::to_string(kind.calls) + " calls of "
                + std::to_string(kind.work.count()) + " ms through a drive's lane vs the same work in place";
            met &= ratioLine(medians, label, std::string("lane/") + kind.name + "/ours",
                             std::string("lane/") + kind.name + "/in_place", 1.1, lines);
        }
        return met;
    }
};

} // namespace

std::unique_ptr<Area> laneArea()
{
    return std::make_unique<LaneArea>();
}

} // namespace bench
