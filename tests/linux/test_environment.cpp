/*
 * Checks how the program decides whether it runs installed, where it keeps its settings, how long
 * it waits on a drive and what title it shows. Most tests walk a table of cases and print the
 * case's label or path on a failure. The config folder tests change the process environment
 * through a scoped guard and work under a temporary folder, so the user's own settings are not
 * touched. Folder permissions are read back from disk and compared exactly.
 */
#include "app/Environment.h"
#include "tests/support/TempFs.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace fs = std::filesystem;
using testsupport::TempDir;

// No executable is created here, so the answer has to come from the folder paths. The containing
// folder must match exactly: /usr/bin/old/mokran lies below /usr/bin and still counts as not
// installed.
TEST(SettingsPlace, InstalledOnlyWhenRunningFromTheInstallFolder)
{
    TempDir dir;
    fs::create_directories(dir.path() / "real/bin");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const fs::path realBin = dir.path() / "real/bin";
    const fs::path linkedBin = dir.path() / "link/bin";

    struct Case {
        const char* what;
        fs::path executable;
        fs::path installedFolder;
        bool installed;
    };
    const Case cases[] = {
        {"the system copy", "/usr/bin/mokran", "/usr/bin", true},
        {"its build folder", "/home/me/mokran/build/mokran", "/usr/bin", false},
        {"a package unpacked elsewhere", "/tmp/x/usr/bin/mokran", "/usr/bin", false},
        {"a folder below the install folder", "/usr/bin/old/mokran", "/usr/bin", false},
        {"a build that installs nowhere", "/usr/bin/mokran", "", false},
        // The system reports the executable by its real path.
        {"an install folder reached through a link", realBin / "mokran", linkedBin, true},
        {"a copy beside the linked folder's target", dir.path() / "real/mokran", linkedBin, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::runsInstalled(c.executable, c.installedFolder), c.installed) << c.what;
}

namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so the set
        // check is what lets the destructor restore either state correctly.
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name).toStdString();
        if (value)
            qputenv(name, QByteArray::fromStdString(*value));
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, QByteArray::fromStdString(*old_));
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    // A failed stat gives 0, which matches none of the modes expected below.
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(SettingsPlace, ConfigFolderFollowsXdgConfigHomeAndFallsBackToDotConfig)
{
    TempDir home;
    const fs::path fallback = home.path() / ".config/mokran";
    const fs::path custom = home.path() / "elsewhere/cfg";
    struct Case {
        const char* what;
        std::optional<std::string> xdgConfigHome;
        fs::path folder;
    };
    const Case cases[] = {
        {"unset", std::nullopt, fallback},
        {"empty", std::string(), fallback},
        {"relative", std::string("relative/cfg"), fallback},
        {"absolute, missing", custom.string(), custom / "mokran"},
    };
    for (const Case& c : cases) {
        // Three cases share the fallback folder, so leftovers would hide whether the call really
        // made it with the right mode.
        fs::remove_all(home.path() / ".config");
        fs::remove_all(home.path() / "elsewhere");
        ScopedEnv homeVar("HOME", home.path().string());
        ScopedEnv config("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(app::userConfigFolder("mokran"), c.folder) << c.what;
        // Made at once, each new folder private to the user.
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.what;
        // Climbs from the result to the temporary home, so for elsewhere/cfg/mokran it checks that
        // folder, then cfg, then elsewhere. Each expected folder must lie below home, or the loop
        // would not end.
        for (fs::path p = c.folder; p != home.path(); p = p.parent_path())
            EXPECT_EQ(modeOf(p), 0700u) << c.what << ": " << p;
    }
    EXPECT_FALSE(fs::exists("relative")) << "nothing is made in the current folder";
}

TEST(SettingsPlace, AnExistingConfigFolderIsLeftAsItIs)
{
    TempDir home;
    // The modes are set by chmod because the umask affects those given at creation. Both differ
    // from 0700, so tightening either folder would show.
    fs::create_directories(home.path() / "cfg/mokran");
    ::chmod((home.path() / "cfg").c_str(), 0755);
    ::chmod((home.path() / "cfg/mokran").c_str(), 0750);
    ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "cfg").string());
    EXPECT_EQ(app::userConfigFolder("mokran"), home.path() / "cfg/mokran");
    EXPECT_EQ(modeOf(home.path() / "cfg"), 0755u);
    EXPECT_EQ(modeOf(home.path() / "cfg/mokran"), 0750u);
}

// How long the program waits on a drive that does not answer before it gives
// up on it, as the README and the docs tell users (the window tests set
// shorter limits of their own). Seconds, so a failure prints a duration.
TEST(ProgramEnvironment, ADriveIsGivenTheDocumentedTimeToAnswer)
{
    using Seconds = std::chrono::duration<double>;
    EXPECT_EQ(Seconds(app::systemEnvironment().driveTimeLimit).count(), 8.0) << "seconds";
}

// The name is cut at its first dot, not its last: My.Tool.bin gives My.
TEST(ApplicationTitle, FileNameWithoutExtensionLowerCaseAfterFirst)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/tools/MOKRAN.EXE", "Mokran"},
        {"/usr/bin/mokran", "Mokran"},
        {"/x/My.Tool.bin", "My"},
        {"/x/tEST_App", "Test_app"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(app::applicationTitle(path), QString::fromUtf8(title)) << path;
}
