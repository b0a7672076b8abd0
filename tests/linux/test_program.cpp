// The real program, started as a user starts it, with the desktop tests'
// probe reporting what it shows: ended by signals, and started where the
// mount table cannot be read.
#include "platform/EndRequests.h"
#include "settings/SettingsFile.h"
#include "tests/support/FaultyFs.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/ProbedProgram.h"
#include "tests/support/Sshfs.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

bool reported(const ProbedProgram& program, const std::string& line)
{
    for (const std::string& l : program.report()) {
        if (l == line)
            return true;
    }
    return false;
}

} // namespace

TEST(EndRequests, ASignalClosesTheWindowAndKeepsTheLanguage)
{
    // A logout (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT), with
    // the language switched since start-up; and with a message box open, which
    // is answered. A temporary file of a write cut short before is gone at start.
    struct Case {
        int signal;
        const char* triggers;
    };
    const Case cases[] = {{SIGTERM, "frenchAction"},
                          {SIGHUP, "frenchAction"},
                          {SIGINT, "frenchAction"},
                          {SIGTERM, "frenchAction,createAction"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + c.triggers);
        ProbedProgram program;
        const auto file = settings::settingsPath(program.folder());
        writeBytes(file, settings::settingsBytes(text::English));
        writeBytes(program.folder() / ".MOKRAN.cfg.0badcafe.tmp", "Settings File of Qua");
        ASSERT_TRUE(program.start({std::string("MOKRAN_PROBE_TRIGGER=") + c.triggers, "MOKRAN_PROBE_KEEP_BOXES=1"}));
        ASSERT_TRUE(program.waitFor("triggered=")) << "the window did not come up";
        const bool boxOpen = std::string(c.triggers).find("createAction") != std::string::npos;
        if (boxOpen) {
            ASSERT_TRUE(program.waitFor("box=")) << "no box came up";
        }
        EXPECT_EQ(namesIn(program.folder()), (std::set<std::string>{"MOKRAN.cfg", "mokran"}));

        ASSERT_EQ(::kill(program.pid(), c.signal), 0);
        const int status = program.wait();
        ASSERT_NE(status, -1) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_EQ(readBytes(file), settings::settingsBytes(text::French));
        EXPECT_TRUE(reported(program, "quit"));
        EXPECT_EQ(namesIn(program.folder()), (std::set<std::string>{"MOKRAN.cfg", "mokran"}));
    }
}

// Only the first end signal is caught. While the close it asked for waits
// (the settings file, through a link, on a share that stopped answering), a
// second one of any kind ends the program at once, as the system ends it.
TEST(EndRequests, ASecondSignalEndsAProgramWhoseCloseIsHeld)
{
    struct Case {
        int first;
        int second;
    };
    for (const Case c : {Case{SIGTERM, SIGTERM}, Case{SIGTERM, SIGHUP}, Case{SIGHUP, SIGINT}}) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + " then " + strsignal(c.second));
        SshfsMount share;
        if (!share.ok())
            MOKRAN_FIXTURE_MISSING(share.error());
        writeBytes(share.exported() / "MOKRAN.cfg", settings::settingsBytes(text::English));
        ProbedProgram program;
        fs::create_symlink(share.mountPoint() / "MOKRAN.cfg", settings::settingsPath(program.folder()));
        ASSERT_TRUE(program.start({"MOKRAN_PROBE_TRIGGER=frenchAction"}));
        ASSERT_TRUE(program.waitFor("triggered=")) << "the window did not come up";

        share.freeze();
        ASSERT_EQ(::kill(program.pid(), c.first), 0);
        EXPECT_FALSE(program.waitFor("quit", std::chrono::seconds(1))) << "the close was not held by the share";
        ASSERT_EQ(::kill(program.pid(), c.second), 0);
        const int status = program.wait();
        share.thaw();
        ASSERT_NE(status, -1) << "the program did not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.second) << "wait status " << status;
    }
}

// A signal the program was started with ignored (nohup, a shell's trap)
// stays ignored; the others still close the window.
TEST(EndRequests, ASignalIgnoredAtStartStaysIgnored)
{
    ProbedProgram program;
    const auto file = settings::settingsPath(program.folder());
    writeBytes(file, settings::settingsBytes(text::English));
    ASSERT_TRUE(program.start({"MOKRAN_PROBE_TRIGGER=frenchAction"}, {"/bin/sh", "-c", "trap '' TERM; exec \"$0\""}));
    ASSERT_TRUE(program.waitFor("triggered=")) << "the window did not come up";
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_FALSE(program.waitFor("quit", std::chrono::seconds(1))) << "the ignored SIGTERM closed the window";
    ASSERT_EQ(::kill(program.pid(), SIGHUP), 0);
    const int status = program.wait();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(readBytes(file), settings::settingsBytes(text::French));
}

namespace {

volatile std::sig_atomic_t signalsHandled = 0;

extern "C" void countSignal(int)
{
    signalsHandled = signalsHandled + 1;
}

} // namespace

// Once the window is gone and its end requests with it, an end signal is
// handled as it was before they were caught: the handling found at start is
// put back, so the first signal after the close is not swallowed.
TEST(EndRequests, TheHandlingFoundAtStartIsPutBackAtTheEnd)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        struct sigaction counting {};
        struct sigaction before {};
        counting.sa_handler = countSignal;
        sigemptyset(&counting.sa_mask);
        ASSERT_EQ(::sigaction(signal, &counting, &before), 0);
        {
            const platform::EndRequests requests([] {});
        }
        signalsHandled = 0;
        ASSERT_EQ(::raise(signal), 0);
        const int handled = signalsHandled;
        ::sigaction(signal, &before, nullptr);
        EXPECT_EQ(handled, 1) << "the signal after the end requests were gone was swallowed";
    }
}

// Started from a folder on a FUSE volume whose driver hangs (stopped once
// the program's shell is in it): what the program reads by itself does not
// go through its working folder, so the window comes up with its drives and
// closes on a signal, writing its settings.
TEST(StartUp, AWorkingFolderOnAVolumeThatHangsHoldsNothingElse)
{
    FaultyFs volume({});
    if (!volume.mount())
        MOKRAN_FIXTURE_MISSING(volume.error());
    const pid_t driver = fuseDaemonOf(volume.mountPoint());
    ASSERT_GT(driver, 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } const resume{driver};
    ProbedProgram program;
    ASSERT_TRUE(program.start({"MOKRAN_PROBE_TRIGGER=frenchAction"},
                              {"/bin/sh", "-c", "cd \"$0\" && kill -STOP \"$1\" && exec \"$2\"",
                               volume.mountPoint().string(), std::to_string(driver)}));
    EXPECT_TRUE(program.waitFor("triggered=")) << "the window did not come up";
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_TRUE(program.waitFor("quit", std::chrono::seconds(20))) << "the window did not close";
    // The drive's thread stays in the stopped driver until it goes on, and a
    // leak check at exit (the sanitizers' build) stops every thread first:
    // the driver is let go once the window has closed.
    ::kill(driver, SIGCONT);
    const int status = program.wait(std::chrono::seconds(20));
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(readBytes(settings::settingsPath(program.folder())), settings::settingsBytes(text::French));
}

TEST(StartUp, AMountTableThatCannotBeReadIsReported)
{
    // The program's /proc/self/mountinfo is a file of a filesystem that fails
    // its reads, put there in a mount namespace of the program's own.
    FaultyFs disk({"read:mountinfo:" + std::to_string(EIO)});
    writeBytes(disk.backing() / "mountinfo", readBytes("/proc/self/mountinfo"));
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    ProbedProgram program;
    ASSERT_TRUE(program.start({},
                              {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                               "mount --bind \"$0\" /proc/$$/mountinfo && exec \"$1\"",
                               (disk.mountPoint() / "mountinfo").string()}));
    ASSERT_TRUE(program.waitFor("drives=")) << "the window did not come up";
    EXPECT_TRUE(reported(program, "box=Mokran|Erreur E/S 1117.|critical"));
    EXPECT_TRUE(reported(program, "drives=0"));
}

// Where the system denies what the program asks at start-up (no /proc in a
// minimal sandbox; no thread to be had under a limit on processes), the
// program still comes up and says what failed in the I/O error box, never
// aborting. Without its own path it writes its settings nowhere else; without
// a thread for the end signals it leaves them to the system.
// AddressSanitizer's runtime needs /proc itself (it finds the stacks it
// watches there): in the sanitizer build the row without /proc is left to
// the plain build.
#ifdef __SANITIZE_ADDRESS__
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

TEST(StartUp, WhatTheSystemDeniesIsReportedNeverAnAbort)
{
    const std::string cgroup = "/sys/fs/cgroup/pids/mokran-test-" + std::to_string(::getpid());
    struct Case {
        const char* name;
        std::vector<std::string> wrapper;
        const char* box;    // the box that says what failed; null for none
        bool endedBySignal; // SIGTERM left to the system
        std::set<std::string> besideIt;
        bool drivesListed; // a failure of the settings alone costs nothing else
    };
    const Case cases[] = {
        {"no /proc",
         {"unshare", "--mount", "--propagation", "private", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\""},
         "box=Mokran|Fichier introuvable.|critical",
         false,
         {"mokran"},
         false},
        {"no thread to be had",
         {"sh", "-c", "echo $$ > \"$0/cgroup.procs\" && exec \"$1\"", cgroup},
         // The settings are read on a thread of their own: wanting one is
         // the settings' failure, and nothing is written.
         "box=Mokran|Erreur E/S 8.|critical",
         true,
         {"mokran"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (underAddressSanitizer && c.wrapper.front() == "unshare") {
            std::printf("%s: left to the build without the sanitizers\n", c.name);
            continue;
        }
        // A pids cgroup of one: the program's own thread and no other.
        std::error_code ec;
        if (!fs::create_directory(cgroup, ec) && !fs::is_directory(cgroup))
            MOKRAN_FIXTURE_MISSING("no pids cgroup can be made at " + cgroup);
        writeBytes(fs::path(cgroup) / "pids.max", "1");
        ProbedProgram program;
        // Held open until the signal, and given the focus: its first
        // reading of a drive is the first call on a drive's thread.
        const std::string neverThere = (program.folder().parent_path() / "never").string();
        ASSERT_TRUE(program.start({"MOKRAN_PROBE_HOLD=" + neverThere, "MOKRAN_PROBE_ACTIVATE=1"}, c.wrapper));
        ASSERT_TRUE(program.waitFor("drives=")) << "the window did not come up";
        if (c.box != nullptr) {
            EXPECT_TRUE(program.waitFor(c.box, std::chrono::seconds(10))) << "no box saying what failed";
        }
        EXPECT_EQ(!reported(program, "drives=0"), c.drivesListed);
        ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        const int status = program.wait();
        ASSERT_NE(status, -1) << "the program did not end";
        if (c.endedBySignal)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_EQ(namesIn(program.folder()), c.besideIt);
        ::rmdir(cgroup.c_str());
    }
}
