/*
 * Tests reading and replacing the settings file on a real disk: through links, under another
 * copy's lock, on full and read-only volumes, without write permission, and with a FIFO in its
 * place. The tests follow one pattern: put a known state in place, attempt the write, then compare
 * the error code from ioCode and the file's bytes. Many also compare the folder's names, which
 * shows that no temporary file is left behind.
 */
#include "platform/Files.h"
#include "platform/IoError.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

using namespace testsupport;

TEST(SettingsFiles, AFileInAMissingFolderCannotBeWritten)
{
    TempDir dir;
    EXPECT_EQ(ioCode([&] { platform::replaceFile(dir.path() / "gone" / "MOKRAN.cfg", "x"); }), 2);
}

TEST(SettingsFiles, ReplacingKeepsLinksAndPermissions)
{
    // The file itself, a link to a file in another folder, and a dangling link.
    TempDir dir, other;
    const auto file = settings::settingsPath(dir.path());
    const auto elsewhere = other.path() / "kept.cfg";
    // The order matters: the checks below tell the set-ups apart by index. The last link is
    // relative and reaches the other folder only because both temporary folders have the same
    // parent.
    const std::function<void()> setUps[] = {
        [&] { writeBytes(file, std::string(5000, 'z')); }, // longer than the new content
        [&] {
            writeBytes(elsewhere, "old");
            std::filesystem::create_symlink(elsewhere, file);
        },
        [&] { std::filesystem::create_symlink("../" + other.path().filename().string() + "/kept.cfg", file); },
    };
    for (std::size_t i = 0; i < std::size(setUps); ++i) {
        SCOPED_TRACE(i);
        // Removing a link leaves its target, so the target is removed as well; otherwise the third
        // set-up's link would not dangle.
        std::filesystem::remove(file);
        std::filesystem::remove(elsewhere);
        setUps[i]();
        const bool linked = std::filesystem::is_symlink(file);
        const auto real = linked ? elsewhere : file;
        // exists follows links, so it is false for the dangling one, which has no permissions to
        // keep. That is why the mode is compared for the first two set-ups only.
        if (std::filesystem::exists(real))
            std::filesystem::permissions(real, std::filesystem::perms(0640));

        settings::writeLanguage(dir.path(), text::French);

        EXPECT_EQ(std::filesystem::is_symlink(file), linked);
        EXPECT_EQ(readBytes(real), settings::settingsBytes(text::French));
        if (i < 2) {
            EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
        }
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
        EXPECT_EQ(namesIn(other.path()), linked ? std::set<std::string>{"kept.cfg"} : std::set<std::string>{});
        EXPECT_EQ(settings::readLanguage(dir.path()), text::French);
    }
}

TEST(SettingsFiles, AnotherCopyHoldingTheFileIsASharingViolation)
{
    // A copy reading it (shared lock) and a copy replacing it (exclusive lock).
    for (const int lock : {LOCK_SH, LOCK_EX}) {
        TempDir dir;
        const auto file = settings::settingsPath(dir.path());
        writeBytes(file, settings::settingsBytes(text::English));
        // A flock belongs to the open file description, so this descriptor conflicts with the ones
        // the settings code opens, even though all are in one process.
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, lock), 0);
        if (lock == LOCK_EX)
            EXPECT_EQ(ioCode([&] { settings::readLanguage(dir.path()); }), 32);
        else
            EXPECT_EQ(settings::readLanguage(dir.path()), text::English); // two may read at once
        // A write needs the file to itself, so a mere reader is enough to refuse it with 32.
        EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 32);
        EXPECT_EQ(readBytes(file), settings::settingsBytes(text::English));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
        ::close(fd);
        EXPECT_EQ(settings::readLanguage(dir.path()), text::English);
    }
}

TEST(SettingsFiles, FailedWritesLeaveThePreviousFile)
{
    LoopMount mount("ext4", 8, "-m 0");
    if (!mount.ok())
        GTEST_SKIP() << mount.error();
    const auto file = settings::settingsPath(mount.mountPoint());
    const std::string before = settings::settingsBytes(text::English);
    writeBytes(file, before);

    // Fill the disk: a content bigger than the old one finds no room.
    {
        std::ofstream filler(mount.mountPoint() / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Writes until the stream fails, which is when the disk is full. The enclosing block then
        // closes the filler before the replacement is tried.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    EXPECT_EQ(ioCode([&] { platform::replaceFile(file, std::string(1 << 20, 'x')); }), 112);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(mount.mountPoint()), (std::set<std::string>{"MOKRAN.cfg", "filler", "lost+found"}));

    // The same volume, now read-only, gives 19 where the full disk gave 112.
    ASSERT_TRUE(mount.remountReadOnly());
    EXPECT_EQ(ioCode([&] { settings::writeLanguage(mount.mountPoint(), text::French); }), 19);
    EXPECT_EQ(readBytes(file), before);
}

TEST(SettingsFiles, AFolderItsUserCannotWriteRefusesTheFile)
{
    // Root writes anywhere: the write is tried as an ordinary user, whose file
    // it is, in a folder that user cannot write.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::geteuid() != 0)
        GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    const std::string before = settings::settingsBytes(text::English);
    writeBytes(file, before);
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first: once the user is changed, the process may no longer change
        // its group. Status 100 marks a failure here, apart from the expected 5.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            std::_Exit(100);
        // The error code travels to the parent as the exit status. _Exit runs no destructors, so
        // the child does not clean up the folder the parent still checks.
        std::_Exit(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
}

TEST(SettingsFiles, AFifoIsNeitherWaitedForNorWrittenThrough)
{
    // Also when it appears between the look and the opening.
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    // Opening a FIFO normally blocks until its other end is opened, which nobody does here, so the
    // calls below run under a time limit.
    testsupport::Deadline deadline(std::chrono::seconds(10), "opening a FIFO");
    EXPECT_EQ(platform::fileKind(file), platform::FileKind::Other);
    EXPECT_FALSE(platform::File::openForReading(file).has_value());
    EXPECT_EQ(ioCode([&] { platform::replaceFile(file, "x"); }), 5);
    // Still a FIFO: the refused replacement did not put a regular file in its place.
    EXPECT_EQ(platform::fileKind(file), platform::FileKind::Other);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
}
