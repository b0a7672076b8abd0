// Local disks that stop answering: an ext4 volume whose image file is on a
// share whose server hangs (a disk image kept on a NAS), and one mounted at
// a folder beneath such a share (the path to its root passes through it).
// Selecting the disk, a run on it and the first read with the working
// folder on it each end with the time-out box, and the disk works again
// once the share answers.

#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/Sshfs.h"
#include "tests/support/TempFs.h"

#include "platform/Folders.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;
using platform::DriveKind;

namespace {

// An ext4 volume whose reads go through an sshfs share.
class DiskBehindShare {
public:
    enum class Way { ImageOnShare, MountedBeneathShare };

    explicit DiskBehindShare(Way way)
    {
        if (!share_.ok()) {
            error_ = share_.error();
            return;
        }
        // The volume's folders are put in when it is made: a folder made on
        // the mounted volume would keep its root's block in memory (held by
        // the journal) for good.
        fs::create_directory(content_.path() / "Music");
        const std::string content = "-d " + shellQuoted(content_.path());
        if (way == Way::ImageOnShare)
            disk_ = std::make_unique<LoopMount>("ext4", 8, content, "", fs::path(), share_.mountPoint() / "disk.img");
        else
            disk_ = std::make_unique<LoopMount>("ext4", 8, content, "", share_.mountPoint() / "disk");
        if (!disk_->ok())
            error_ = disk_->error();
    }
    // The share answers again before the volume is unmounted, which writes to it.
    ~DiskBehindShare() { share_.thaw(); }
    DiskBehindShare(const DiskBehindShare&) = delete;
    DiskBehindShare& operator=(const DiskBehindShare&) = delete;

    bool ok() const noexcept { return error_.empty(); }
    const std::string& error() const noexcept { return error_; }
    const fs::path& root() const { return disk_->mountPoint(); }

    // The share's server stops answering. What the volume holds is written
    // out and let go from memory first, so that the next look at it has to
    // read its device, and the path to its root is looked up anew.
    void freeze()
    {
        {
            const int rootFd = ::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (rootFd >= 0) {
                ::syncfs(rootFd);
                ::close(rootFd);
            }
            const auto identity = platform::mountIdentityAt(root());
            const int device = identity ? ::open(identity->source.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            if (device >= 0) {
                ::ioctl(device, BLKFLSBUF, 0);
                ::close(device);
            }
            const int image = ::open(disk_->image().c_str(), O_RDONLY | O_CLOEXEC);
            if (image >= 0) {
                ::posix_fadvise(image, 0, 0, POSIX_FADV_DONTNEED);
                ::close(image);
            }
            // What the volume's own caches still hold.
            run("sync; echo 3 > /proc/sys/vm/drop_caches");
        }
        share_.freeze();
        // The share's entries are taken on trust for a second; after that a
        // path through it is looked up on the server.
        QTest::qWait(1200);
    }
    void thaw() { share_.thaw(); }
    // Mounted afresh: what was made on it is in memory no more.
    bool remount()
    {
        disk_->unmount();
        return disk_->mountAgain();
    }

private:
    SshfsMount share_;
    TempDir content_;
    std::unique_ptr<LoopMount> disk_;
    std::string error_;
};

// Once the wait shows its busy cursor (the window is waiting, not frozen).
class BusyCursorSeen {
public:
    BusyCursorSeen()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            if (cursor != nullptr && cursor->shape() == Qt::WaitCursor)
                seen_ = true;
        });
        timer_.start();
    }
    bool seen() const noexcept { return seen_; }

private:
    QTimer timer_;
    bool seen_ = false;
};

// Selects the other drive and then row again until the box count stops
// growing (the stuck call came back and the disk answered), for up to ten seconds.
bool answersAgain(AppFixture& f, int other, int row)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::size_t boxes = f.boxes.shown.size();
        f.clickDrive(other);
        f.clickDrive(row);
        if (f.boxes.shown.size() == boxes)
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Selects row, alone, until no box comes (the stuck call came back and the
// disk answered), for up to ten seconds; the selection is let go after each box.
bool readsWhenSelected(AppFixture& f, int row)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::size_t boxes = f.boxes.shown.size();
        f.clickDrive(row);
        if (f.boxes.shown.size() == boxes)
            return true;
        f.child<QListWidget>("driveList")->clearSelection();
        QTest::qWait(100);
    }
    return false;
}

void stallsAreGivenUpOn(DiskBehindShare::Way way)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    DiskBehindShare disk(way);
    if (!disk.ok())
        MOKRAN_FIXTURE_MISSING(disk.error());
    // Rescued rather than ended, so that the mounts are cleaned up.
    const Watchdog watchdog(std::chrono::seconds(60), [&disk] { disk.thaw(); });

    {
        SCOPED_TRACE("selecting the disk");
        AppFixture f;
        f.driveTimeLimit = std::chrono::milliseconds(1500);
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        f.addDrive('d', DriveKind::Fixed, "d: [disk]", disk.root());
        f.start();
        disk.freeze();
        const BusyCursorSeen cursor;
        f.clickDrive(1);
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 121.");
        EXPECT_TRUE(cursor.seen()) << "the window did not wait";
        EXPECT_TRUE(f.folderTree().isEmpty());
        disk.thaw();
        ASSERT_TRUE(answersAgain(f, 0, 1));
        EXPECT_EQ(f.folderTree(), (QStringList{"lost+found", "Music"}));

        SCOPED_TRACE("a run on it");
        disk.freeze();
        const std::size_t before = f.boxes.shown.size();
        f.child<QToolButton>("createButton")->click();
        ASSERT_EQ(f.boxes.shown.size(), before + 2); // the confirmation, then the error
        EXPECT_EQ(f.boxes.shown.back().text, "Erreur E/S 121.");
        disk.thaw();
        ASSERT_TRUE(answersAgain(f, 0, 1));
        // Given up on, the run made nothing more once the disk answered.
        EXPECT_FALSE(fs::exists(disk.root() / "D1"));
    }
    {
        SCOPED_TRACE("the first read, the working folder on the disk");
        ASSERT_TRUE(disk.remount());
        AppFixture f;
        f.driveTimeLimit = std::chrono::milliseconds(1500);
        f.addDrive('d', DriveKind::Fixed, "d: [disk]", disk.root());
        disk.freeze();
        f.start();
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 121.");
        EXPECT_TRUE(f.window().isVisible());
        disk.thaw();
        // The reading given up on is not taken for the drive's folders:
        // selecting the drive once it answers reads it.
        // (SONG may be there too: the folder in hand of the run given up on.)
        ASSERT_TRUE(readsWhenSelected(f, 0));
        const QStringList tree = f.folderTree();
        EXPECT_TRUE(tree.contains("lost+found") && tree.contains("Music")) << tree.join(", ").toStdString();
    }
    EXPECT_FALSE(watchdog.fired()) << "a call on the stalled disk was not given up on";
}

} // namespace

TEST(StalledDisk, ADiskWhoseImageIsOnAShareThatStopsAnswering)
{
    stallsAreGivenUpOn(DiskBehindShare::Way::ImageOnShare);
}

TEST(StalledDisk, ADiskMountedBeneathAShareThatStopsAnswering)
{
    stallsAreGivenUpOn(DiskBehindShare::Way::MountedBeneathShare);
}
