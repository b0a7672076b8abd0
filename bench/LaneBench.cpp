// Goal 6: a call handed to a drive's worker thread costs a hand-over, not a
// wait: 40 calls of 2 ms each through a drive's lane against the same work
// done in place. A caller woken late (at the next idle slice instead of when
// the work ends) shows here as a ratio far above 1.

#include "app/Environment.h"
#include "bench/BenchSupport.h"

#include "drives/DriveLanes.h"
#include "platform/DriveLane.h"

#include <chrono>
#include <thread>

namespace bench {

namespace {

constexpr int calls = 40;
constexpr auto work = std::chrono::milliseconds(2);

class LaneArea final : public Area {
public:
    void registerBenchmarks() override
    {
        const auto add = [](const char* name, auto&& body) {
            benchmark::RegisterBenchmark(name, body)
                ->UseManualTime()
                ->Iterations(3)
                ->Repetitions(15)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        };
        add("lane/calls/ours", [](benchmark::State& state) {
            platform::Drive drive;
            drive.letter = 'd';
            const drives::DriveTable table({drive});
            drives::DriveLanes lanes(table);
            const platform::Waiting waiting{app::Environment{}.driveTimeLimit}; // as the window waits
            for (auto _ : state) {
                const auto start = Clock::now();
                for (int i = 0; i < calls; ++i)
                    benchmark::DoNotOptimize(lanes.call(
                        'd',
                        [](const platform::CheckedRoot&, platform::Progress&) {
                            std::this_thread::sleep_for(work);
                            return 0;
                        },
                        waiting));
                state.SetIterationTime(secondsBetween(start, Clock::now()));
            }
        });
        add("lane/calls/in_place", [](benchmark::State& state) {
            for (auto _ : state) {
                const auto start = Clock::now();
                for (int i = 0; i < calls; ++i)
                    std::this_thread::sleep_for(work);
                state.SetIterationTime(secondsBetween(start, Clock::now()));
            }
        });
    }

    bool summarise(const MedianReporter& medians, std::vector<std::string>& lines) override
    {
        return ratioLine(medians, "6. 40 calls of 2 ms through a drive's lane vs the same work in place",
                         "lane/calls/ours", "lane/calls/in_place", 1.1, lines);
    }
};

} // namespace

std::unique_ptr<Area> laneArea()
{
    return std::make_unique<LaneArea>();
}

} // namespace bench
