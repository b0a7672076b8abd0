#include "platform/Files.h"
#include "platform/IoError.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/support/Deadline.h"
#include "tests/support/FaultyFs.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace testsupport;

namespace {

// Runs before each exclusive lock the program takes on a file named
// MOKRAN.cfg, while set: what another copy of the program could do between
// this copy's opening of the file and its lock.
std::function<void()> beforeSettingsLock;

bool isSettingsFile(int fd)
{
    const std::string handle = "/proc/self/fd/" + std::to_string(fd);
    std::error_code ec;
    return std::filesystem::read_symlink(handle, ec).filename() == "MOKRAN.cfg";
}

} // namespace

// The program's flock calls come here first (this test binary's own
// definition is the one they link to), then go on to the system's.
extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const auto systemFlock = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (beforeSettingsLock && (operation & LOCK_EX) != 0 && isSettingsFile(fd))
        beforeSettingsLock();
    return systemFlock(fd, operation);
}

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
        std::filesystem::remove(file);
        std::filesystem::remove(elsewhere);
        setUps[i]();
        const bool linked = std::filesystem::is_symlink(file);
        const auto real = linked ? elsewhere : file;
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

TEST(SettingsFiles, ReplacingKeepsPermissionsTheUmaskWouldDrop)
{
    struct RestoreUmask {
        mode_t saved = ::umask(022);
        ~RestoreUmask() { ::umask(saved); }
    } umask022;
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    writeBytes(file, settings::settingsBytes(text::English));
    std::filesystem::permissions(file, std::filesystem::perms(0666));

    settings::writeLanguage(dir.path(), text::French);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0666));
    EXPECT_EQ(readBytes(file), settings::settingsBytes(text::French));
}

TEST(SettingsFiles, AnotherCopyHoldingTheFileIsASharingViolation)
{
    // A copy reading it (shared lock) and a copy replacing it (exclusive lock).
    for (const int lock : {LOCK_SH, LOCK_EX}) {
        TempDir dir;
        const auto file = settings::settingsPath(dir.path());
        writeBytes(file, settings::settingsBytes(text::English));
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, lock), 0);
        if (lock == LOCK_EX)
            EXPECT_EQ(ioCode([&] { settings::readLanguage(dir.path()); }), 32);
        else
            EXPECT_EQ(settings::readLanguage(dir.path()), text::English); // two may read at once
        EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 32);
        EXPECT_EQ(readBytes(file), settings::settingsBytes(text::English));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
        ::close(fd);
        EXPECT_EQ(settings::readLanguage(dir.path()), text::English);
    }
}

// Two copies closing at once: the other one puts its file in place after this
// one opened the old file and before it locked it. This one then holds a file
// that is no longer named; it replaces the file now at the name, or gives way
// with a sharing violation when the other copy keeps winning, and never makes
// a file of another name.
TEST(SettingsFiles, AFileReplacedBetweenOpeningAndLockingIsNotTheOneReplaced)
{
    struct Case {
        const char* name;
        int otherCopyWins; // how many of this copy's locks the other copy gets ahead of
        int code;
        text::LanguageId left; // what the file at the name says in the end
    };
    const Case cases[] = {
        {"once", 1, 0, text::French},
        {"every time", 1000, 32, text::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = settings::settingsPath(dir.path());
        writeBytes(file, settings::settingsBytes(text::English));
        int wins = 0;
        beforeSettingsLock = [&] {
            if (wins == c.otherCopyWins)
                return;
            ++wins;
            const auto successor = dir.path() / ".other-copy";
            writeBytes(successor, settings::settingsBytes(text::English));
            std::filesystem::rename(successor, file);
        };
        const int code = ioCode([&] { settings::writeLanguage(dir.path(), text::French); });
        beforeSettingsLock = nullptr;
        EXPECT_EQ(code, c.code);
        EXPECT_GE(wins, 1) << "the other copy never came between open and lock";
        EXPECT_EQ(readBytes(file), settings::settingsBytes(c.left));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
    }
}

TEST(SettingsFiles, FailedWritesLeaveThePreviousFile)
{
    LoopMount mount("ext4", 8, "-m 0");
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const auto file = settings::settingsPath(mount.mountPoint());
    const std::string before = settings::settingsBytes(text::English);
    writeBytes(file, before);

    // Fill the disk: a content bigger than the old one finds no room.
    {
        std::ofstream filler(mount.mountPoint() / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    EXPECT_EQ(ioCode([&] { platform::replaceFile(file, std::string(1 << 20, 'x')); }), 112);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(mount.mountPoint()), (std::set<std::string>{"MOKRAN.cfg", "filler", "lost+found"}));

    ASSERT_TRUE(mount.remountReadOnly());
    EXPECT_EQ(ioCode([&] { settings::writeLanguage(mount.mountPoint(), text::French); }), 19);
    EXPECT_EQ(readBytes(file), before);
}

// The new content is written, but its disk fails before it is safely there:
// the flush fails with an I/O error and the old file stays in place.
TEST(SettingsFiles, AFailedFlushLeavesThePreviousFile)
{
    FailingDisk disk;
    if (!disk.ok())
        MOKRAN_FIXTURE_MISSING(disk.error());
    const auto file = settings::settingsPath(disk.mountPoint());
    const std::string before = settings::settingsBytes(text::English);
    writeBytes(file, before);
    ASSERT_TRUE(disk.fail());

    EXPECT_EQ(ioCode([&] { settings::writeLanguage(disk.mountPoint(), text::French); }), 1117);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(disk.mountPoint()), (std::set<std::string>{"MOKRAN.cfg", "lost+found"}));
}

TEST(SettingsFiles, AFifoIsNeitherWaitedForNorWrittenThrough)
{
    // Also when it appears between the look and the opening.
    TempDir dir;
    const auto file = settings::settingsPath(dir.path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    testsupport::Deadline deadline(std::chrono::seconds(10), "opening a FIFO");
    EXPECT_EQ(platform::fileKind(file), platform::FileKind::Other);
    EXPECT_FALSE(platform::File::openForReading(file).has_value());
    EXPECT_EQ(ioCode([&] { platform::replaceFile(file, "x"); }), 5);
    EXPECT_EQ(platform::fileKind(file), platform::FileKind::Other);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
}

namespace {

// Runs action in a child process as the user nobody; its result is the
// child's exit status (-1 when it did not end normally, 100 when the
// privileges could not be dropped).
int asNobody(const std::function<int()>& action)
{
    const passwd* nobody = ::getpwnam("nobody");
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            std::_Exit(100);
        std::_Exit(action());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(SettingsFiles, AWritableFileOfAnotherUserIsWrittenWhereItIs)
{
    // The program runs as nobody; the file is root's unless said otherwise.
    // Where nothing can be made beside it, or what would be made could not be
    // root's, the file is overwritten in place: it keeps its place, owner
    // and permissions. nobody's own file is replaced as ever.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::geteuid() != 0)
        MOKRAN_FIXTURE_MISSING("needs root and the user nobody");
    struct Case {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
        bool nobodysFile;
        int code;     // what the write throws
        bool inPlace; // the same file afterwards (else a new one took its place)
    };
    // clang-format off
    const Case cases[] = {
        {"a folder only root may write",              0755,  0666, false, 0, true},
        {"a folder anyone may write",                 0777,  0666, false, 0, true},
        {"a folder anyone may write, sticky as /tmp", 01777, 0666, false, 0, true},
        {"nobody's own file, a folder only root may write", 0755, 0644, true, 0, true},
        {"nobody's own file, a folder anyone may write", 0777, 0640, true, 0, false},
        {"a file nobody may not write",               0755,  0644, false, 5, true},
        {"a folder nobody may not enter",             0700,  0666, false, 5, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = settings::settingsPath(dir.path());
        const std::string before(5000, 'z'); // longer than the new content
        writeBytes(file, before);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        if (c.nobodysFile) {
            ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        struct stat old {};
        ASSERT_EQ(::stat(file.c_str(), &old), 0);

        EXPECT_EQ(asNobody([&] { return ioCode([&] { settings::writeLanguage(dir.path(), text::French); }); }), c.code);

        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        EXPECT_EQ(readBytes(file), c.code == 0 ? settings::settingsBytes(text::French) : before);
        EXPECT_EQ(now.st_ino == old.st_ino, c.inPlace);
        EXPECT_EQ(now.st_uid, old.st_uid);
        EXPECT_EQ(now.st_gid, old.st_gid);
        EXPECT_EQ(now.st_mode, old.st_mode);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});
        if (c.code == 0) {
            EXPECT_EQ(asNobody([&] { return settings::readLanguage(dir.path()) == text::French ? 0 : 1; }), 0);
        }
    }
}

// With no file to overwrite, a folder the user may not write is the end of
// it: access denied, and nothing made.
TEST(SettingsFiles, AMissingFileInAFolderTheUserMayNotWriteIsAccessDenied)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::geteuid() != 0)
        MOKRAN_FIXTURE_MISSING("needs root and the user nobody");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(asNobody([&] { return ioCode([&] { settings::writeLanguage(dir.path(), text::French); }); }), 5);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

namespace {

// Sets a kernel setting under /proc/sys for its scope; ok() is false when it
// cannot be set (not root).
class KernelSetting {
public:
    KernelSetting(std::string path, const std::string& value) : path_(std::move(path))
    {
        std::ifstream in(path_);
        std::getline(in, before_);
        std::ofstream out(path_);
        out << value << '\n';
        out.flush();
        ok_ = in.good() && out.good();
    }
    ~KernelSetting()
    {
        if (ok_)
            std::ofstream(path_) << before_ << '\n';
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    bool ok() const noexcept { return ok_; }

private:
    std::string path_;
    std::string before_;
    bool ok_ = false;
};

} // namespace

// With fs.protected_symlinks on (as most systems have it), the kernel does
// not follow a link in a sticky folder anyone may write (/tmp, a shared
// folder) when another user owns it: a planted link. The settings file is
// reached only as the kernel reaches it, so such a link is an access
// failure, and nothing is written where it leads.
TEST(SettingsFiles, ALinkTheKernelWouldNotFollowIsRefused)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::geteuid() != 0)
        MOKRAN_FIXTURE_MISSING("needs root and the user nobody");
    const KernelSetting protectedLinks("/proc/sys/fs/protected_symlinks", "1");
    if (!protectedLinks.ok())
        MOKRAN_FIXTURE_MISSING("cannot set fs.protected_symlinks");
    struct Case {
        const char* what;
        bool nobodysLink;
        bool targetThere;
        int code; // what reading and writing throw
    };
    const Case cases[] = {
        {"another user's link to a file", true, true, 5},
        {"another user's dangling link", true, false, 5},
        {"the user's own link", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir shared;
        TempDir elsewhere;
        ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
        const auto target = elsewhere.path() / "target.cfg";
        const std::string before = settings::settingsBytes(text::English);
        if (c.targetThere)
            writeBytes(target, before);
        const auto file = settings::settingsPath(shared.path());
        std::filesystem::create_symlink(target, file);
        if (c.nobodysLink) {
            ASSERT_EQ(::lchown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }

        EXPECT_EQ(ioCode([&] { settings::writeLanguage(shared.path(), text::French); }), c.code);
        EXPECT_EQ(ioCode([&] { (void)settings::readLanguage(shared.path()); }), c.code);

        EXPECT_TRUE(std::filesystem::is_symlink(file));
        EXPECT_EQ(namesIn(shared.path()), std::set<std::string>{"MOKRAN.cfg"});
        if (c.code != 0) {
            EXPECT_EQ(namesIn(elsewhere.path()),
                      c.targetThere ? std::set<std::string>{"target.cfg"} : std::set<std::string>{});
            if (c.targetThere) {
                EXPECT_EQ(readBytes(target), before);
            }
        } else {
            EXPECT_EQ(readBytes(target), settings::settingsBytes(text::French));
        }
    }
}

TEST(SettingsFiles, AFileThatCannotBeLookedAtIsNotMissing)
{
    // A disk or share that fails the first look at the file, and answers the
    // next ones: start-up reports the failure and writes nothing, so the
    // choice saved there is kept.
    struct Case {
        int error;
        int lookups; // failed lookups; the kernel looks once more itself after ESTALE
        int code;
    };
    const Case cases[] = {{EIO, 1, 1117}, {EACCES, 1, 5}, {ESTALE, 2, 53}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FaultyFs share({"lookup:MOKRAN.cfg:" + std::to_string(c.error) + ":" + std::to_string(c.lookups)});
        const auto saved = settings::settingsPath(share.backing());
        writeBytes(saved, settings::settingsBytes(text::French));
        if (!share.mount())
            MOKRAN_FIXTURE_MISSING(share.error());

        EXPECT_EQ(ioCode([&] { settings::readLanguage(share.mountPoint()); }), c.code);
        EXPECT_EQ(readBytes(saved), settings::settingsBytes(text::French));
        EXPECT_EQ(namesIn(share.backing()), std::set<std::string>{"MOKRAN.cfg"});
        EXPECT_EQ(settings::readLanguage(share.mountPoint()), text::French);
    }
}

TEST(SettingsFiles, TemporaryFilesLeftByAWriteCutShortAreRemovedAtStart)
{
    namespace fs = std::filesystem;
    TempDir dir, other;
    const auto file = settings::settingsPath(dir.path());
    writeBytes(file, settings::settingsBytes(text::French));
    const std::set<std::string> leftovers = {".MOKRAN.cfg.0123abcd.tmp", ".MOKRAN.cfg.ffffffff.tmp"};
    for (const std::string& name : leftovers)
        writeBytes(dir.path() / name, "Settings File of Quazel");
    // Not ours, or not left over: another copy is writing it (locked), a
    // folder, a link (its file elsewhere stays too), other names.
    const std::set<std::string> others = {
        ".MOKRAN.cfg.22222222.tmp", ".MOKRAN.cfg.00000000.tmp",  ".MOKRAN.cfg.11111111.tmp", ".MOKRAN.cfg.0123ABCD.tmp",
        ".MOKRAN.cfg.0123abc.tmp",  ".MOKRAN.cfg.0123abcd.tmp~", "MOKRAN.cfg.0123abcd.tmp",  ".OTHER.cfg.0123abcd.tmp"};
    for (const std::string& name : others)
        writeBytes(dir.path() / name, "x");
    const int writing = ::open((dir.path() / ".MOKRAN.cfg.22222222.tmp").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);
    fs::remove(dir.path() / ".MOKRAN.cfg.00000000.tmp");
    fs::create_directory(dir.path() / ".MOKRAN.cfg.00000000.tmp");
    fs::remove(dir.path() / ".MOKRAN.cfg.11111111.tmp");
    writeBytes(other.path() / "target", "kept");
    fs::create_symlink(other.path() / "target", dir.path() / ".MOKRAN.cfg.11111111.tmp");

    EXPECT_EQ(settings::readLanguage(dir.path()), text::French);

    std::set<std::string> expected = others;
    expected.insert("MOKRAN.cfg");
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(readBytes(other.path() / "target"), "kept");
    ::close(writing);
}

// A FIFO named as a left-over temporary file is not opened by the clean-up
// at start (opening one can wake whatever waits at its other end; a device
// node could act on being opened): a writer waiting for a reader still waits.
TEST(SettingsFiles, TheCleanUpAtStartOpensNothingButPlainFiles)
{
    TempDir dir;
    writeBytes(settings::settingsPath(dir.path()), settings::settingsBytes(text::French));
    const std::filesystem::path fifo = dir.path() / ".MOKRAN.cfg.0123abcd.tmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); // waits for a reader
        opened = true;
        if (fd >= 0)
            ::close(fd);
    });
    // The writer waits in its open() by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(opened);

    EXPECT_EQ(settings::readLanguage(dir.path()), text::French);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opened) << "the FIFO was opened";
    EXPECT_TRUE(std::filesystem::exists(fifo)) << "a FIFO is not a left-over file";

    // Lets the writer go.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(reader);
}

// Closing the new file fails once it is in place (a share that reports a
// failed write-back only then): its content was flushed before, so the save
// succeeded and is not reported as failed.
TEST(SettingsFiles, AFailedCloseOfTheFileInPlaceIsNoFailedSave)
{
    FaultyFs share({"flush:" + std::to_string(EIO)});
    writeBytes(share.backing() / "MOKRAN.cfg", settings::settingsBytes(text::English));
    if (!share.mount())
        MOKRAN_FIXTURE_MISSING(share.error());
    EXPECT_NO_THROW(settings::writeLanguage(share.mountPoint(), text::French));
    EXPECT_EQ(readBytes(share.mountPoint() / "MOKRAN.cfg"), settings::settingsBytes(text::French));
}
