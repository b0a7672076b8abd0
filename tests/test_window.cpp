/*
 * Drives the main window through start-up, drive selection and closing while the disk misbehaves:
 * settings that cannot be written, names that are no plain files, a stopped NTFS daemon, a drive
 * that has gone. Message boxes are answered by a test runner that records them in a shown list, so
 * the tests can count them and compare their texts. Most tests use AppFixture; two build the
 * window from an Environment of their own and run the real event loop, to see that closing also
 * ends the program. What start-up needs on disk has to be in place before the window is created.
 */
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "platform/IoError.h"
#include "settings/SettingsFile.h"
#include "tests/common/WindowFixtures.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/Sshfs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

using namespace testsupport;
using platform::DriveKind;

// Optional: MOKRAN_SCREENSHOT=path.png saves a picture of the window for the README.
TEST(MainWindow, Screenshot)
{
    const QByteArray target = qgetenv("MOKRAN_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "MOKRAN_SCREENSHOT not set";
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('d', DriveKind::Fixed, "d: [music]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\nas\\projects");
    // Made on the d: drive, at index 1 of the fixture's drives, before it is clicked below and its
    // folders are shown.
    for (const char* name : {"Data", "Programs", "SONG", "D1", "D2"})
        std::filesystem::create_directory(f.drives[1].mountPoint / name);
    f.start();
    f.clickDrive(1);
    f.child<QCheckBox>("fSeriesBox")->click();
    QTest::qWait(50);
    ASSERT_TRUE(f.window().grab().save(QString::fromLocal8Bit(target)));
}

TEST(MainWindow, SettingsThatCannotBeWrittenAtCloseAreReportedOnceAndTheWindowStillCloses)
{
    LoopMount mount("ext4", 8);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    BoxAnswerer boxes;
    writeBytes(settings::settingsPath(mount.mountPoint()),
               "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n");
    // Only now, since the settings file had to be written first.
    ASSERT_TRUE(mount.remountReadOnly());

    app::Environment env;
    env.settingsFolder = mount.mountPoint();
    env.title = QStringLiteral("Mokran");
    env.dialogRunner = boxes.runner();
    MainWindow window(std::move(env));
    window.show();
    EXPECT_TRUE(boxes.shown.empty()); // reading a read-only file is fine
    // The program's event loop ends with the window; 99 would mean it did not.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erreur E/S 19.");
    // Closing again must not try the write and report it a second time.
    window.close();
    EXPECT_EQ(boxes.shown.size(), 1u);
}

namespace {

// Takes every free block of the filesystem holding dir.
void fillUp(const std::filesystem::path& dir)
{
    struct statvfs vfs {};
    // An ASSERT in a helper returns from the helper only; the calling test carries on with the
    // failure recorded.
    ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
    // With 100 MiB free, fallocate takes 92 MiB at once and the loop below writes the last 8 MiB
    // in blocks of 4096 bytes until a write fails. Should fallocate fail, the loop writes
    // everything, only more slowly.
    const off_t free = static_cast<off_t>(vfs.f_bavail) * static_cast<off_t>(vfs.f_frsize);
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    if (free > (8 << 20))
        ::fallocate(fd, 0, 0, free - (8 << 20)); // the bulk without writing it
    ::lseek(fd, 0, SEEK_END);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0)
        ;
    ::close(fd);
}

// A unix socket named p, left behind with nobody listening.
bool makeSocket(const std::filesystem::path& p)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs a terminating NUL within sun_path, so a path exactly as long as the array is
    // already refused.
    if (p.native().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, p.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Closing the socket does not remove its name, which is what the test needs.
    if (fd >= 0)
        ::close(fd);
    return made;
}

} // namespace

TEST(MainWindow, AFailedWriteAtCloseKeepsThePreviousSettings)
{
    // Emptying the old file frees no block while a reflinked copy shares it,
    // so on a volume filled after start-up the new content finds no room.
    LoopMount mount("xfs", 300);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const auto file = settings::settingsPath(mount.mountPoint());
    const std::string before = "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n";
    writeBytes(file, before);

    BoxAnswerer boxes;
    app::Environment env;
    env.settingsFolder = mount.mountPoint();
    env.title = QStringLiteral("Mokran");
    env.dialogRunner = boxes.runner();
    MainWindow window(std::move(env));
    window.show();
    ASSERT_TRUE(boxes.shown.empty());
    // The copy has to come after start-up has read the file and before the volume is filled. From
    // here on both names share the same blocks.
    ASSERT_EQ(run("cp --reflink=always " + shellQuoted(file) + " " + shellQuoted(mount.mountPoint() / "copy")), 0);
    fillUp(mount.mountPoint());

    // Makes the settings to be saved differ from the old ones, so unchanged bytes at the end prove
    // that the old file was kept.
    window.findChild<QAction*>("frenchAction")->trigger();
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0); // the program still ends
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erreur E/S 112.");
    // The names are checked as well as the bytes, so a leftover temporary file would also fail the
    // test.
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(mount.mountPoint()), (std::set<std::string>{"MOKRAN.cfg", "copy", "filler"}));
}

// A settings file name that is no plain file: start-up neither hangs on it nor
// writes through it, and neither does the close.
struct NoPlainFile {
    const char* name;
    // Makes the odd file under the settings name, with dir as the folder around it for any helper
    // files. False means it cannot be made here.
    std::function<bool(const std::filesystem::path& file, const std::filesystem::path& dir)> make;
    bool folder; // counts as no file: start-up tries to write it and fails
};

// Lets gtest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const NoPlainFile& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsName : public ::testing::TestWithParam<NoPlainFile> {};

TEST_P(SettingsName, ThatIsNoPlainFileNeitherHangsNorGetsWritten)
{
    namespace fs = std::filesystem;
    const NoPlainFile& c = GetParam();
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    const fs::path dir = f.settingsDir.path();
    const fs::path file = settings::settingsPath(dir);
    if (!c.make(file, dir))
        MOKRAN_FIXTURE_MISSING(std::string("cannot make ") + c.name + " here: " + std::strerror(errno));
    // Both are taken before start-up, so the comparison at the end covers start-up and close
    // together. symlink_status does not follow links, so a link replaced by a plain file would be
    // noticed.
    const auto names = namesIn(dir);
    const auto kind = fs::symlink_status(file).type();
    {
        Deadline deadline(std::chrono::seconds(30), std::string("start-up with ") + c.name);
        f.start();
    }
    // A link to a folder is refused at start-up, with one box and no drives listed. The other
    // kinds pass quietly: French is used and the drive is listed.
    if (c.folder) {
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
        EXPECT_EQ(f.child<QListWidget>("driveList")->count(), 0);
    } else {
        EXPECT_TRUE(f.boxes.shown.empty());
        expectLanguage(f, text::French);
        EXPECT_EQ(f.child<QListWidget>("driveList")->count(), 1);
    }
    // Cleared so that the box counted below can only come from closing.
    f.boxes.shown.clear();
    {
        Deadline deadline(std::chrono::seconds(30), std::string("closing with ") + c.name);
        f.window().close();
    }
    EXPECT_FALSE(f.window().isVisible());
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(namesIn(dir), names);
    EXPECT_EQ(fs::symlink_status(file).type(), kind);
    // Nothing may have been written through the link into the folder either.
    if (c.folder) {
        EXPECT_TRUE(fs::is_empty(dir / "sub"));
    }
}

namespace {

using Path = std::filesystem::path;

} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P(MainWindow, SettingsName, ::testing::Values(
    NoPlainFile{"AFifo", [](const Path& file, const Path&) { return ::mkfifo(file.c_str(), 0644) == 0; }, false},
    NoPlainFile{"ACharacterDeviceLikeDevNull",
                [](const Path& file, const Path&) { return ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
                false},
    // Major 240: local use, nothing behind it.
    NoPlainFile{"ABlockDeviceWithNoDriver",
                [](const Path& file, const Path&) { return ::mknod(file.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0; },
                false},
    NoPlainFile{"ALinkToDevZero", [](const Path& file, const Path&) { return ::symlink("/dev/zero", file.c_str()) == 0; },
                false},
    NoPlainFile{"AUnixSocket", [](const Path& file, const Path&) { return makeSocket(file); }, false},
    NoPlainFile{"ALinkToAFifo",
                [](const Path& file, const Path& dir) {
                    // The link's target is relative, so it is looked up in the folder holding the
                    // link, where the pipe was just made.
                    return ::mkfifo((dir / "pipe").c_str(), 0644) == 0 && ::symlink("pipe", file.c_str()) == 0;
                },
                false},
    NoPlainFile{"ALinkToAFolder",
                [](const Path& file, const Path& dir) {
                    return std::filesystem::create_directory(dir / "sub") && ::symlink("sub", file.c_str()) == 0;
                },
                true}),
    [](const ::testing::TestParamInfo<NoPlainFile>& test) { return std::string(test.param.name); });
// clang-format on

TEST(MainWindow, AStoppedNtfsDaemonDoesNotHoldStartUp)
{
    LoopMount ntfs("ntfs", 16, "-L NtfsVol");
    if (!ntfs.ok())
        MOKRAN_FIXTURE_MISSING(ntfs.error());
    const StoppedProcess stopped(fuseDaemonOf(ntfs.mountPoint()));
    ASSERT_TRUE(stopped.ok()) << "no daemon found for " << ntfs.mountPoint();
    AppFixture f;
    // Reads the machine's real drives, as the mounted volume is not among those the fixture adds.
    f.readDrives = &platform::systemDrives;
    {
        // If start-up blocks on the daemon, the watchdog resumes it after 30 seconds, so the test
        // fails through fired() instead of hanging.
        const Watchdog guard(std::chrono::seconds(30), [&] { stopped.resume(); });
        f.start();
        EXPECT_FALSE(guard.fired()) << "start-up waited on the stopped daemon";
    }
    EXPECT_TRUE(f.boxes.shown.empty());
    auto* list = f.child<QListWidget>("driveList");
    QString caption;
    for (int row = 0; row < list->count(); ++row) {
        // The row is found by its tooltip, the mount point. If no row matches, the caption stays
        // empty and the expectation below fails.
        if (list->item(row)->toolTip() == QString::fromStdString(ntfs.mountPoint().string()))
            caption = list->item(row)->text();
    }
    // The drive letter depends on the machine, so mid(1) drops it; "NtfsVol" is shown in lower
    // case.
    EXPECT_EQ(caption.mid(1), ": [ntfsvol]");

    // The window still answers, and closes as ever.
    f.child<QCheckBox>("userFoldersBox")->click();
    EXPECT_TRUE(f.child<QCheckBox>("userFoldersBox")->isChecked());
    f.window().close();
    EXPECT_FALSE(f.window().isVisible());
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST_F(DriveSelection, ADriveThatCannotBeEnteredIsReported)
{
    f.clickDrive(0);
    // Unmounted first, so that remove_all deletes the mount point and not the contents of a
    // mounted drive.
    f.unmountDrive('f');
    std::filesystem::remove_all(f.drives[3].mountPoint);
    // Row 1 of the list is f:, though its index in f.drives is 3.
    f.clickDrive(1);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Fichier introuvable.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    // The selection moves to f: despite the error, and the tree is emptied rather than left
    // showing the folders of c:.
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_EQ(f.window().statusText(), "f: [music]");
    EXPECT_TRUE(f.folderTree().isEmpty());

    // The listing stayed on c:, so selecting it shows what was read there.
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
}
