// The calls on a drive: each drive's own lane, its time limit, and what it
// leaves behind.
#include "drives/DriveLanes.h"
#include "drives/DriveTable.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/Sshfs.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// A call on a drive whose last call is stuck fails at once and never runs:
// calls do not queue behind a call that does not come back. (The calls touch
// no filesystem: the drive is a letter.)
TEST(DriveCalls, ACallOnAStuckDriveFailsAtOnceAndNeverRuns)
{
    platform::Drive drive;
    drive.letter = 'x';
    const drives::DriveTable table({drive});
    drives::DriveLanes lanes(table);
    platform::Waiting waiting(std::chrono::milliseconds(200));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto stuck = [released](const platform::CheckedRoot&, platform::Progress&) {
        released.wait();
        return 0;
    };
    ASSERT_EQ(testsupport::ioCode([&] { lanes.call('x', stuck, waiting); }), 121);

    auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto second = [ran](const platform::CheckedRoot&, platform::Progress&) {
        ran->store(true);
        return 0;
    };
    EXPECT_EQ(testsupport::ioCode([&] { lanes.call('x', second, waiting); }), 121);
    release.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran->load()) << "the second call ran once the first came back";
}

// The lanes' worker threads end with the lanes: a window that ran calls on
// several drives leaves no thread behind once it is gone. (The threads are
// told by their IDs: others of the process may come and go meanwhile.)
TEST(DriveCalls, TheLanesLeaveNoThreadBehind)
{
    const auto threadsNow = [] {
        std::set<std::string> ids;
        for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task"))
            ids.insert(task.path().filename().string());
        return ids;
    };
    const std::set<std::string> before = threadsNow();
    std::set<std::string> workers;
    {
        std::vector<platform::Drive> drives;
        for (const char letter : {'c', 'd', 'x'}) {
            drives.emplace_back();
            drives.back().letter = letter;
        }
        const drives::DriveTable table(drives);
        drives::DriveLanes lanes(table);
        for (const platform::Drive& drive : table.drives()) {
            EXPECT_EQ(lanes.call(
                          drive.letter, [](const platform::CheckedRoot&, platform::Progress&) { return 1; },
                          platform::Waiting(std::chrono::seconds(10))),
                      1);
        }
        for (const std::string& id : threadsNow()) {
            if (before.count(id) == 0)
                workers.insert(id);
        }
        EXPECT_GE(workers.size(), 3u) << "the calls did not run on threads of their own";
    }
    // A thread told to end takes a moment to go; one never told stays.
    const auto workersLeft = [&] {
        std::size_t left = 0;
        for (const std::string& id : workers)
            left += fs::exists(fs::path("/proc/self/task") / id) ? 1 : 0;
        return left;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (workersLeft() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(workersLeft(), 0u) << "a lane's worker thread stayed behind";
}

// A slow but live call (a long run on a slow share) is not cut short: the
// limit counts from its last step, not from its start.
TEST(DriveCalls, ASlowCallThatKeepsMakingProgressCompletes)
{
    platform::Drive drive;
    drive.letter = 'x';
    const drives::DriveTable table({drive});
    drives::DriveLanes lanes(table);
    // Each step well within the limit (a tenth of it), also on a busy machine.
    const platform::Waiting waiting(std::chrono::milliseconds(1000));
    const auto stepEvery100ms = [](const platform::CheckedRoot&, platform::Progress& progress) {
        for (int step = 0; step < 15; ++step) { // 1.5 s in all
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            progress.step();
        }
        return 42;
    };
    EXPECT_EQ(lanes.call('x', stepEvery100ms, waiting), 42);
}

struct CallCase {
    const char* name;
    // Mounts the drive's volume; sets its mount point, or why it could not.
    std::function<std::shared_ptr<void>(fs::path& mountPoint, std::string& error)> mount;
};

void PrintTo(const CallCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every drive's calls are given up on after the time limit, a local disk's
// too: a call that does not answer in time ends with 121.
class DriveCallLimit : public ::testing::TestWithParam<CallCase> {};

TEST_P(DriveCallLimit, ACallThatDoesNotAnswerInTimeIsGivenUpOn)
{
    const CallCase& c = GetParam();
    fs::path mountPoint;
    std::string error;
    const std::shared_ptr<void> volume = c.mount(mountPoint, error);
    if (volume == nullptr)
        MOKRAN_FIXTURE_MISSING(error);
    const drives::DriveTable table(platform::systemDrives());
    const platform::Drive* drive = table.containing(mountPoint);
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(drive->mountPoint, mountPoint);
    drives::DriveLanes lanes(table);
    // Ten times the limit: the caller gives up long before the work ends,
    // however late a busy machine lets it look.
    const platform::Waiting waiting(std::chrono::milliseconds(300));
    const auto noAnswerInTime = [](const platform::CheckedRoot&, platform::Progress&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        return 0;
    };
    int code = 0;
    try {
        lanes.call(drive->letter, noAnswerInTime, waiting);
    } catch (const platform::IoError& e) {
        code = platform::toInt(e.code());
    }
    EXPECT_EQ(code, 121);
}

namespace {

template <class Mount>
std::shared_ptr<void> mounted(std::shared_ptr<Mount> mount, fs::path& mountPoint, std::string& error)
{
    if (!mount->ok()) {
        error = mount->error();
        return nullptr;
    }
    mountPoint = mount->mountPoint();
    return mount;
}

} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P(Drives, DriveCallLimit, ::testing::Values(
    CallCase{"Ext4OnADevice", [](fs::path& m, std::string& e) {
                 return mounted(std::make_shared<testsupport::LoopMount>("ext4", 16), m, e); }},
    CallCase{"NtfsRunByADaemon", [](fs::path& m, std::string& e) {
                 return mounted(std::make_shared<testsupport::LoopMount>("ntfs", 16), m, e); }},
    CallCase{"NetworkShare", [](fs::path& m, std::string& e) {
                 return mounted(std::make_shared<testsupport::SshfsMount>(), m, e); }}),
    [](const ::testing::TestParamInfo<CallCase>& test) { return std::string(test.param.name); });
// clang-format on
