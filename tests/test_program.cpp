// The real program, started as a user starts it, with the desktop tests'
// probe reporting what it shows: ended by signals, and started where the
// mount table cannot be read.
#include "settings/SettingsFile.h"
#include "tests/support/FaultyFs.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/ProbedProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/wait.h>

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
