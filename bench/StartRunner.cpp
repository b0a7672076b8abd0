// Goal 4: starts the program's window probe and the bare window probe
// alternately, each to its first paint, and compares the median wall time
// from fork to exit and the median peak resident memory. Both run on the
// same one processor.
//
//   mokran_start_bench <window probe> <bare probe> [runs]

#include "bench/OneProcessor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample {
    double seconds = 0;
    long maxRssKiB = 0;
};

bool runOnce(const char* program, const cpu_set_t& processor, Sample& sample)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::sched_setaffinity(0, sizeof processor, &processor) != 0)
            std::_Exit(126);
        // Qt's warnings about the offscreen platform are of no interest here.
        if (!std::getenv("MOKRAN_START_SMAPS")) {
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0)
                ::dup2(null, STDERR_FILENO);
        }
        ::execl(program, program, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t done;
    do
        done = ::wait4(child, &status, 0, &usage);
    while (done < 0 && errno == EINTR);
    const auto end = std::chrono::steady_clock::now();
    if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", program, status);
        return false;
    }
    sample.seconds = std::chrono::duration<double>(end - start).count();
    sample.maxRssKiB = usage.ru_maxrss;
    return true;
}

template <class T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window probe> <bare probe> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 31;
    const char* programs[2] = {argv[1], argv[2]};
    std::vector<double> times[2];
    std::vector<long> memory[2];

    cpu_set_t processor;
    try {
        processor = bench::firstProcessor();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // One untimed start of each fills the page cache for both alike.
    Sample warm;
    for (const char* program : programs) {
        if (!runOnce(program, processor, warm))
            return 1;
    }
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            Sample sample;
            if (!runOnce(programs[which], processor, sample))
                return 1;
            times[which].push_back(sample.seconds);
            memory[which].push_back(sample.maxRssKiB);
        }
    }

    const double timeOurs = median(times[0]);
    const double timeBare = median(times[1]);
    const double rssOurs = static_cast<double>(median(memory[0]));
    const double rssBare = static_cast<double>(median(memory[1]));
    const double timeRatio = timeOurs / timeBare;
    const double rssRatio = rssOurs / rssBare;
    const bool timeMet = timeRatio <= 1.2;
    const bool rssMet = rssRatio <= 1.15;
    std::printf("Start-up to first paint, %d runs each, medians:\n", runs);
    std::printf("  4. start-up time: ours %.1f ms, bare window %.1f ms, ratio %.2f (goal <= 1.2): %s\n", timeOurs * 1e3,
                timeBare * 1e3, timeRatio, timeMet ? "met" : "MISSED");
    std::printf("  4. peak resident memory: ours %.1f MiB, bare window %.1f MiB, ratio %.2f (goal <= 1.15): %s\n",
                rssOurs / 1024, rssBare / 1024, rssRatio, rssMet ? "met" : "MISSED");
    return 0;
}
