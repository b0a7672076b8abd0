// The Windows program's speed against Windows' own floor, run under Wine
// (bench/windows-run.sh), each side in turn and compared by medians:
//   start-up: the program's window and a bare Qt window of the same kinds of
//   widgets, each started as a process and leaving at its first paint;
//   creation: the creation run of 273 folders (the three sets, up to F255) in
//   an empty drive root, against a CreateDirectoryW loop over the same paths.
// Ratios, so that what Wine itself costs counts on both sides.
//
//   mokran_windows_bench <window probe.exe> <bare probe.exe> <drive letter> [runs]
// The drive's root must be empty; it is emptied again after each run.

#include "create/CreationJob.h"
#include "create/FolderSets.h"
#include "platform/DriveLane.h"
#include "platform/Drives.h"
#include "platform/Folders.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end()); // the names and paths here are ASCII
}

// One start of a probe, from CreateProcessW to its exit, in seconds.
double startOnce(const std::string& program)
{
    std::wstring commandLine = L"\"" + wide(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program);
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = secondsSince(start);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (status != 0)
        throw std::runtime_error(program + " ended with status " + std::to_string(status));
    return seconds;
}

// Runs the two sides in turn, runs times each after one untimed run of each,
// alternating which goes first; their medians.
std::pair<double, double> inTurns(int runs, const std::function<double()>& ours, const std::function<double()>& floor)
{
    ours();
    floor();
    std::vector<double> times[2];
    const std::function<double()>* sides[2] = {&ours, &floor};
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            times[which].push_back((*sides[which])());
        }
    }
    return {median(times[0]), median(times[1])};
}

void report(const char* what, const char* ours, const char* floor, std::pair<double, double> medians, double goal)
{
    const double ratio = medians.first / medians.second;
    std::printf("  %s: %s %.1f ms, %s %.1f ms, ratio %.2f (goal <= %.1f): %s\n", what, ours, medians.first * 1e3, floor,
                medians.second * 1e3, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::string(argv[3]).size() != 1) {
        std::fprintf(stderr, "usage: %s <window probe.exe> <bare probe.exe> <drive letter> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 21;
    try {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argv[3][0])));
        std::optional<platform::Drive> drive;
        for (const platform::Drive& d : platform::systemDrives()) {
            if (d.letter == letter)
                drive = d;
        }
        if (!drive)
            throw std::runtime_error(std::string("no drive ") + letter + ":");

        // Every set, as a run of the window with every box ticked makes them.
        const std::vector<std::string> names =
            create::chosenFolders([](const create::FolderSet&) { return true; }, create::FSeriesLast - 1);
        std::vector<std::wstring> paths;
        for (const std::string& name : names)
            paths.push_back(wide(std::string(1, letter) + ":\\" + name));

        // Each run starts from an empty root, emptied untimed.
        const auto emptyRoot = [&paths] {
            for (const std::wstring& path : paths) {
                if (!RemoveDirectoryW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
                    throw std::runtime_error("cannot empty the drive's root");
            }
        };
        const std::function<double()> creationRun = [&] {
            const create::CreationJob job{names};
            platform::Progress progress;
            const auto start = Clock::now();
            const create::RunResult result = job(platform::CheckedRoot{*drive, nullptr}, progress);
            const double seconds = secondsSince(start);
            if (!result.complete() || result.made.size() != names.size())
                throw std::runtime_error("the creation run made " + std::to_string(result.made.size()) + " of "
                                         + std::to_string(names.size()) + " folders, then failed with code "
                                         + std::to_string(platform::toInt(result.failure)));
            emptyRoot();
            return seconds;
        };
        const std::function<double()> loop = [&] {
            const auto start = Clock::now();
            for (const std::wstring& path : paths) {
                if (!CreateDirectoryW(path.c_str(), nullptr))
                    throw std::runtime_error("CreateDirectoryW failed");
            }
            const double seconds = secondsSince(start);
            emptyRoot();
            return seconds;
        };
        const std::string window = argv[1];
        const std::string bare = argv[2];

        std::printf("Under Wine, %d runs of each side, medians:\n", runs);
        report("start-up to first paint", "ours", "bare Qt window",
               inTurns(
                   runs, [&] { return startOnce(window); }, [&] { return startOnce(bare); }),
               1.2);
        report("creation of 273 folders", "the run", "CreateDirectoryW loop", inTurns(runs, creationRun, loop), 1.2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
