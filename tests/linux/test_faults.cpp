// Drives that misbehave under the running window: one that stops answering,
// one whose server is gone, one unmounted or replaced after start-up. Each
// case checks the box, what is on disk, and that the window goes on working.

#include "settings/SettingsFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/FaultyFs.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/Sshfs.h"
#include "tests/support/TempFs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;
using platform::DriveKind;

namespace {

// Threads of this process: a call that is given up on stays as one.
std::size_t threadCount()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

void clickCreate(AppFixture& f)
{
    f.child<QToolButton>("createButton")->click();
}

// Selects another drive and then row again until its tree shows want (the
// call that was stuck has to come back first), for up to ten seconds.
bool reselectUntil(AppFixture& f, int other, int row, const QStringList& want)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        f.clickDrive(other);
        f.clickDrive(row);
        if (f.folderTree() == want)
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

// A share whose sshfs process is stopped: every call on it blocks until it
// goes on. Selecting it, running the creation on it and selecting it again
// end with the time-out box; the window keeps painting while it waits and
// works on the other drives; once the share answers again it works too.
TEST(DeadDrive, AShareThatStopsAnsweringIsGivenUpOnAndTakenBackLater)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    fs::create_directory(share.exported() / "Projects");
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(1500);
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
    fs::create_directory(f.drives[0].mountPoint / "Windows");
    f.start();
    f.clickDrive(0);
    share.freeze();

    PaintCounter counter;
    f.window().installEventFilter(&counter);
    // Once the wait shows its cursor, count the paints from then on.
    bool busyCursor = false;
    QTimer watcher;
    watcher.setInterval(10);
    // A click and a key made while it waits are dropped, not run later or
    // in the middle of the wait.
    auto* fSeries = f.child<QCheckBox>("fSeriesBox");
    auto* defaultFolders = f.child<QCheckBox>("defaultFoldersBox");
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor == nullptr)
            return;
        watcher.stop();
        busyCursor = cursor->shape() == Qt::WaitCursor;
        counter.paints = 0;
        f.window().update();
        QTest::mouseClick(fSeries, Qt::LeftButton);
        defaultFolders->setFocus();
        QTest::keyClick(defaultFolders, Qt::Key_Space);
        // An arrow key acts as it is pressed, a space on a check box as it is released.
        QTest::keyClick(f.child<QListWidget>("driveList"), Qt::Key_Left);
    });
    watcher.start();
    f.clickDrive(1);
    EXPECT_FALSE(fSeries->isChecked()) << "a click made during the wait went through";
    EXPECT_TRUE(defaultFolders->isChecked()) << "a key pressed during the wait went through";
    EXPECT_EQ(f.child<QListWidget>("driveList")->currentRow(), 1)
        << "an arrow key pressed during the wait went through";
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 121.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_GT(counter.paints, 0) << "the window stopped painting while it waited";
    EXPECT_TRUE(busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stays";
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_TRUE(f.folderTree().isEmpty());

    // The window works on: another drive.
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});

    // A second try, and a creation run, fail at once: no more stuck calls.
    const std::size_t threads = threadCount();
    f.clickDrive(1);
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].text, "Erreur E/S 121.");
    clickCreate(f);
    ASSERT_EQ(f.boxes.shown.size(), 4u); // the confirmation, then the error
    EXPECT_EQ(f.boxes.shown[3].text, "Erreur E/S 121.");
    EXPECT_EQ(threadCount(), threads);

    share.thaw();
    EXPECT_TRUE(reselectUntil(f, 0, 1, QStringList{"Projects"}));
    EXPECT_EQ(namesIn(share.exported()), std::set<std::string>{"Projects"});
}

// A run that is given up on makes nothing more once the share answers again.
TEST(DeadDrive, ARunGivenUpOnMakesNothingWhenTheShareComesBack)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(1500);
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
    f.start();
    f.clickDrive(1);
    // Made through the share, so that its cache of the folder knows it.
    fs::create_directory(share.mountPoint() / "D1");
    share.freeze();
    clickCreate(f);
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].text, "Erreur E/S 121.");
    EXPECT_EQ(f.window().statusText(), "x: \\\\127.0.0.1\\export");

    share.thaw();
    // Once the stuck call is back the drive can be used again; by then the
    // run had its chance to go on, and must not have.
    EXPECT_TRUE(reselectUntil(f, 0, 1, QStringList{"D1"}));
    EXPECT_EQ(namesIn(share.exported()), std::set<std::string>{"D1"});
}

// Started with the working folder on a share that does not answer, and
// closed while the first read waits: the window closes once the read is
// given up on, without the time-out box, writing the settings, while the
// call on the share is still stuck.
TEST(DeadDrive, TheFirstReadOnADeadShareAndClosingMeanwhile)
{
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(1500);
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint()); // the working folder's
    const fs::path file = settings::settingsPath(f.settingsDir.path());
    std::ofstream(file, std::ios::binary)
        << "Settings File of Quazel Directory Creator\r\nLanguage :\r\nFrench\r\nmore\r\n";
    share.freeze();
    // The close comes while the first read waits, seen by its busy cursor;
    // a fixed delay would race the start-up on a loaded machine.
    bool closeAsked = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeWindow();
        if (window == nullptr || QGuiApplication::overrideCursor() == nullptr)
            return;
        closer.stop();
        window->close();
        closeAsked = true;
    });
    closer.start();
    f.start();
    ASSERT_TRUE(closeAsked);
    // The time-out is not shown to a user who is leaving (nobody may be
    // there to answer the box at a logout).
    EXPECT_TRUE(f.boxes.shown.empty()) << f.boxes.shown.front().text.toStdString();
    QTest::qWait(50);
    EXPECT_FALSE(f.window().isVisible()) << "the close asked for meanwhile was lost";
    EXPECT_EQ(readBytes(file), settings::settingsBytes(text::French)) << "the settings were not written at close";
}

// The first activation comes while a command waits on a dead share (the
// window shown meanwhile), and a close after it: the close wins, and the
// window it closes reads no drive, so no box comes after the close.
TEST(DeadDrive, ACloseWinsOverAHeldFirstActivation)
{
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(1500);
    f.showAtStart = false;
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint()); // the working folder's
    MainWindow& window = f.start();
    share.freeze();
    const Watchdog watchdog(std::chrono::seconds(20), [&share] { share.thaw(); });
    bool activated = false;
    bool closeAsked = false;
    QTimer steps;
    steps.setInterval(10);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (QGuiApplication::overrideCursor() == nullptr)
            return;
        if (!window.isVisible()) {
            window.show();
            window.activateWindow();
        } else if (window.isActiveWindow()) {
            activated = true;
            steps.stop();
            window.close();
            closeAsked = true;
        }
    });
    steps.start();
    f.child<QListWidget>("driveList")->setCurrentRow(0);
    steps.stop();
    QTest::qWait(50);

    EXPECT_TRUE(activated) << "the window was not activated while the command waited";
    EXPECT_TRUE(closeAsked);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_FALSE(window.isVisible()) << "the close asked for meanwhile was lost";
    for (const ShownBox& box : f.boxes.shown)
        ADD_FAILURE() << "a box after the close: " << box.text.toStdString();
    share.thaw();
}

// A share whose server is gone answers at once, with its own code: on
// selection, where the drive stays selected with an empty tree, and in a run.
TEST(DeadDrive, AShareWhoseServerIsGone)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    fs::create_directory(share.exported() / "Projects");
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
    f.start();
    f.clickDrive(1);
    EXPECT_EQ(f.folderTree(), QStringList{"Projects"});
    f.clickDrive(0);

    share.kill();
    f.clickDrive(1);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 53.");
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_TRUE(f.folderTree().isEmpty());
    clickCreate(f);
    ASSERT_EQ(f.boxes.shown.size(), 3u);
    EXPECT_EQ(f.boxes.shown[2].text, "Impossible to create x:\\SONG.");
}

// A drive that is not there any more, though its mount-point folder is, or
// another volume or a link in its place.
struct GoneCase {
    const char* name;
    std::function<bool(LoopMount& volume, const fs::path& elsewhere)> fault;
};

void PrintTo(const GoneCase& c, std::ostream* out)
{
    *out << c.name;
}

// clang-format off
const GoneCase goneCases[] = {
    {"UnmountedItsFolderLeftBehind", [](LoopMount& v, const fs::path&) { v.unmount(); return !v.ok(); }},
    {"UnmountedLazily", [](LoopMount& v, const fs::path&) { v.unmount(true); return !v.ok(); }},
    {"AnotherVolumeMountedThere",
     [](LoopMount& v, const fs::path& elsewhere) {
         v.unmount();
         return run("mount --bind " + shellQuoted(elsewhere) + " " + shellQuoted(v.mountPoint())) == 0;
     }},
    {"ALinkPutInPlaceOfItsMountPoint",
     [](LoopMount& v, const fs::path& elsewhere) {
         v.unmount();
         fs::remove(v.mountPoint());
         fs::create_directory_symlink(elsewhere, v.mountPoint());
         return fs::is_symlink(v.mountPoint());
     }},
};
// clang-format on

// Undoes what a fault mounted or linked at a mount point.
struct TidyMountPoint {
    fs::path mountPoint;
    ~TidyMountPoint()
    {
        if (fs::is_symlink(mountPoint))
            fs::remove(mountPoint);
        else
            run("umount " + shellQuoted(mountPoint));
    }
};

// Selecting it and running the creation on it fail with the code of a drive
// that cannot be found, and nothing is made anywhere.
class DriveGoneSinceStartUp : public ::testing::TestWithParam<GoneCase> {};

TEST_P(DriveGoneSinceStartUp, IsNeverWrittenThrough)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    const GoneCase& c = GetParam();
    LoopMount volume("ext4", 8);
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    TempDir elsewhere;
    const TidyMountPoint tidy{volume.mountPoint()};
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('d', DriveKind::Fixed, "d: [data]", volume.mountPoint());
    fs::create_directory(f.drives[0].mountPoint / "Windows");
    f.start();
    ASSERT_TRUE(c.fault(volume, elsewhere.path()));
    const std::set<std::string> left = namesIn(volume.mountPoint());

    f.clickDrive(1);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 15.");
    EXPECT_TRUE(f.folderTree().isEmpty());
    clickCreate(f);
    ASSERT_EQ(f.boxes.shown.size(), 3u);
    EXPECT_EQ(f.boxes.shown[2].text, "Erreur E/S 15.");
    EXPECT_EQ(namesIn(volume.mountPoint()), left);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // The window works on.
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
}

// Gone after the drive table was read at start-up, before the window first
// got the focus: the first reading of the working folder's drive says so.
TEST_P(DriveGoneSinceStartUp, IsReportedAtTheFirstFocus)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    const GoneCase& c = GetParam();
    LoopMount volume("ext4", 8);
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    TempDir elsewhere;
    const TidyMountPoint tidy{volume.mountPoint()};
    AppFixture f;
    f.addDrive('d', DriveKind::Fixed, "d: [data]", volume.mountPoint()); // the working folder's
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    fs::create_directory(f.drives[1].mountPoint / "Windows");
    bool faulted = false;
    f.readDrives = [&] {
        std::vector<platform::Drive> table = f.drives;
        faulted = c.fault(volume, elsewhere.path());
        return table;
    };
    f.start();
    ASSERT_TRUE(faulted);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 15.");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // The window works on.
    f.clickDrive(1);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
}

INSTANTIATE_TEST_SUITE_P(Faults, DriveGoneSinceStartUp, ::testing::ValuesIn(goneCases),
                         [](const ::testing::TestParamInfo<GoneCase>& test) { return std::string(test.param.name); });

// The same disk mounted again at the same place is the same drive.
TEST(RemountedDrive, TheSameDiskMountedAgainWorks)
{
    LoopMount volume("ext4", 8);
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    AppFixture f;
    f.addDrive('d', DriveKind::Fixed, "d: [data]", volume.mountPoint());
    f.start();
    volume.unmount();
    ASSERT_TRUE(volume.mountAgain());
    f.clickDrive(0);
    clickCreate(f);
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].text, "Creation of directories complete.");
    EXPECT_TRUE(fs::is_directory(volume.mountPoint() / "SONG"));
}

// A drive unmounted lazily in the middle of a run (umount -l of a busy
// disk, about to be pulled): the run stops before the next folder with the
// box of a drive that is gone. What was made stays, nothing more is made in
// the detached volume, and no completion is reported. While the run waits on
// its drive, the status line shows the folder in hand.
TEST(GoneDrive, ADriveUnmountedDuringARunStopsIt)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    LoopMount volume("ext4", 16);
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    // F050 is the mount point of a volume whose driver is stopped: the run
    // waits there (looking at what F050 is), and meanwhile the drive goes.
    LoopMount inner("ntfs", 8, "", "", volume.mountPoint() / "F050");
    if (!inner.ok())
        MOKRAN_FIXTURE_MISSING(inner.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(20000);
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('d', DriveKind::Fixed, "d: [data]", volume.mountPoint());
    f.start();
    f.clickDrive(1);
    f.child<QCheckBox>("fSeriesBox")->click();
    f.child<QComboBox>("lastFNumber")->setCurrentIndex(99); // F100
    // The volume as it is once detached.
    const int detached = ::open(volume.mountPoint().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(detached, 0);

    StoppedProcess driver(fuseDaemonOf(inner.mountPoint()));
    ASSERT_TRUE(driver.ok());
    const Watchdog watchdog(std::chrono::seconds(30), [&driver] { driver.resume(); });
    QTest::qWait(1200); // what the driver last told of F050 is no longer trusted
    QString shownWhileWaiting;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!f.window().statusText().startsWith("Creation of directory"))
            return;
        watcher.stop();
        shownWhileWaiting = f.window().statusText();
        volume.unmount(true);
        driver.resume();
    });
    watcher.start();
    clickCreate(f);

    EXPECT_FALSE(watchdog.fired()) << "the run never showed the folder it waited on";
    EXPECT_EQ(shownWhileWaiting, "Creation of directory d:\\F050");
    EXPECT_FALSE(volume.ok()) << "the drive was not unmounted";
    ASSERT_EQ(f.boxes.shown.size(), 2u); // the confirmation, then the error
    EXPECT_EQ(f.boxes.shown[1].text, "Erreur E/S 15.");
    EXPECT_EQ(f.window().statusText(), "Creation of directory d:\\F049");
    struct stat st {};
    EXPECT_EQ(::fstatat(detached, "F049", &st, 0), 0) << "what was made before is gone";
    EXPECT_NE(::fstatat(detached, "F051", &st, 0), 0) << "the run went on in the detached volume";
    ::close(detached);
}

// On a drive that makes each folder slowly, the status line shows the folder
// in hand from 100 ms into the run, then at most four times a second by the
// program's own clock: over the whole run, it changes no more often than the
// run's length allows, however busy the machine.
TEST(SlowDrive, TheFolderInHandIsShownAtMostFourTimesASecond)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    FaultyFs disk({"mkdirdelay:40"});
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(20000);
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('k', DriveKind::Fixed, "k: [slow]", disk.mountPoint());
    f.start();
    f.clickDrive(1);
    f.child<QCheckBox>("userFoldersBox")->click(); // 18 folders, 40 ms each at the least

    int changes = 0;
    QString last = f.window().statusText();
    QTimer watcher; // each time the wait lets events through
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (f.window().statusText() != last) {
            last = f.window().statusText();
            ++changes;
        }
    });
    watcher.start();
    const auto start = std::chrono::steady_clock::now();
    clickCreate(f);
    const auto took = std::chrono::steady_clock::now() - start;
    watcher.stop();

    ASSERT_EQ(f.boxes.shown.size(), 2u); // the confirmation, then the completion
    EXPECT_EQ(f.boxes.shown[1].text, "Creation of directories complete.");
    EXPECT_GE(changes, 1) << "a run of " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                          << " ms never showed the folder in hand";
    const auto allowed = 1 + took / std::chrono::milliseconds(250);
    EXPECT_LE(changes, allowed) << "in a run of " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                << " ms";
}

// A run whose folders are all made while the root's new listing is still
// coming in (a big root on a slow drive): while it waits for the listing,
// the status line shows no folder past the last one, then the completion.
TEST(SlowDrive, TheStatusLineWhileTheRootIsListedAfterARunShowsOnlyTheRunsFolders)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    FaultyFs disk({"readdirdelay:100"});
    for (int i = 0; i < 3000; ++i)
        fs::create_directory(disk.backing() / ("Folder" + std::to_string(10000 + i)));
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(20000);
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('k', DriveKind::Fixed, "k: [slow]", disk.mountPoint());
    f.start();
    f.clickDrive(1);
    ASSERT_EQ(f.folderTree().size(), 3000);

    std::set<QString> allowed = {"k: [slow]"};
    for (const char* name : {"SONG", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "IN"})
        allowed.insert(QStringLiteral("Creation of directory k:\\") + QString::fromLatin1(name));
    std::set<QString> shown;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] { shown.insert(f.window().statusText()); });
    watcher.start();
    clickCreate(f);
    watcher.stop();

    for (const QString& text : shown)
        EXPECT_TRUE(allowed.count(text) == 1) << "shown during the run: " << text.toStdString();
    ASSERT_EQ(f.boxes.shown.size(), 2u); // the confirmation, then the completion
    EXPECT_EQ(f.boxes.shown[1].text, "Creation of directories complete.");
    EXPECT_EQ(f.folderTree().size(), 3009);
}
