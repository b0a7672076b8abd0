#include "drives/DriveLanes.h"
#include "drives/DriveList.h"
#include "drives/DriveTable.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "platform/linux/LiveMountTable.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/RemoteName.h"
#include "platform/linux/SystemMountProbe.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/Sshfs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using platform::Drive;
using platform::DriveKind;
using testsupport::ioCode;

namespace {

const char* kindName(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Unknown: return "Unknown";
    case DriveKind::NoRoot: return "NoRoot";
    case DriveKind::Removable: return "Removable";
    case DriveKind::Fixed: return "Fixed";
    case DriveKind::Remote: return "Remote";
    case DriveKind::CdRom: return "CdRom";
    case DriveKind::RamDisk: return "RamDisk";
    }
    return "?";
}

// "c Fixed 'c: [root]' /" - one line per drive, so a mismatch shows whole.
std::vector<std::string> render(const std::vector<Drive>& drives)
{
    std::vector<std::string> lines;
    lines.reserve(drives.size());
    for (const Drive& d : drives)
        lines.push_back(std::string(1, d.letter) + " " + kindName(d.kind) + " '" + drives::driveCaption(d).toStdString()
                        + "' " + d.mountPoint.string());
    return lines;
}

// Answers from tables and remembers every mount point it was asked about.
class FakeProbe : public platform::MountProbe {
public:
    std::set<std::string> files;               // mount points that are not folders
    std::map<std::string, std::string> labels; // by mount point
    std::set<std::string> removableSources;

    bool isFolder(const platform::MountedVolume& v) const override
    {
        asked.insert(std::string(v.mountPoint));
        askedIfFolder.insert(std::string(v.mountPoint));
        return files.count(std::string(v.mountPoint)) == 0;
    }
    std::string volumeLabel(const platform::MountedVolume& v) const override
    {
        asked.insert(std::string(v.mountPoint));
        const auto it = labels.find(std::string(v.mountPoint));
        return it == labels.end() ? std::string() : it->second;
    }
    bool isRemovable(const platform::MountedVolume& v) const override
    {
        asked.insert(std::string(v.mountPoint));
        return removableSources.count(std::string(v.source)) != 0;
    }

    mutable std::set<std::string> asked;
    mutable std::set<std::string> askedIfFolder;
};

fs::path fixture(const std::string& name)
{
    return fs::path(MOKRAN_MOUNTINFO_FIXTURES) / name;
}

} // namespace

TEST(DriveTable, DesktopFixture)
{
    FakeProbe probe;
    probe.labels = {{"/", "fedora"},
                    {"/srv/data", "Data Disk"},
                    {"/media/anna/Windows", "Windows"},
                    {"/run/media/anna/CDROM", "ÄRCHIV 2024"},
                    {"/mnt/usb", "NEWER"}};
    probe.removableSources = {"/dev/sdb1"};

    const auto drives = platform::drivesFromMountInfo(fixture("desktop.mountinfo"), probe);

    // /home shares the btrfs device of /, /data is a later bind of /srv/data,
    // the first /mnt/usb is hidden by the mount on top of it; /boot, /run,
    // snaps, docker layers and pseudo filesystems are no drives.
    const std::vector<std::string> expected = {
        "c Fixed 'c: [fedora]' /",
        R"(d Remote 'd: \\devbox\srv\www' /home/anna/remote)",
        "e Unknown '' /home/anna/vault",
        "f Fixed 'f: []' /media/anna/My Disk",
        "g Fixed 'g: [windows]' /media/anna/Windows",
        R"(h Remote 'h: \\nas.local\export\media' /mnt/nas)",
        R"(i Remote 'i: \\fileserver\public' /mnt/share)",
        "j Fixed 'j: [newer]' /mnt/usb",
        "k Remote 'k: []' /mnt/vm",
        "l CdRom 'l: [ärchiv 2024]' /run/media/anna/CDROM",
        "m Removable 'm:' /run/media/anna/SDCARD",
        "n Removable 'n:' /run/media/anna/STICK",
        "o Fixed 'o: [data disk]' /srv/data",
    };
    EXPECT_EQ(render(drives), expected);

    // A dead server must not stall the table: network mounts are never probed.
    for (const char* network : {"/mnt/nas", "/mnt/share", "/home/anna/remote", "/mnt/vm"})
        EXPECT_EQ(probe.asked.count(network), 0u) << network;
}

TEST(DriveTable, ContainerFixture)
{
    // The file binds come first from the same disk as /workspace: being no
    // folders, they must not claim that device.
    FakeProbe probe;
    probe.files = {"/etc/resolv.conf", "/etc/hostname", "/etc/hosts"};
    probe.labels = {{"/workspace", "Projects"}};

    const auto drives = platform::drivesFromMountInfo(fixture("container.mountinfo"), probe);

    const std::vector<std::string> expected = {
        "c Fixed 'c: []' /",
        "d Fixed 'd: [projects]' /workspace",
    };
    EXPECT_EQ(render(drives), expected);
}

TEST(DriveTable, LettersStopAtZ)
{
    // Listed backwards, so the letters must come from sorting, not table order.
    std::ostringstream table;
    table << "20 1 8:0 / / rw - ext4 /dev/sda rw\n";
    for (int i = 30; i >= 1; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "disk%02d", i);
        table << 100 + i << " 20 8:" << 16 * i << " / /mnt/" << name << " rw - ext4 /dev/sd" << char('a' + i)
              << " rw\n";
    }
    FakeProbe probe;
    const auto drives = platform::drivesFromMountInfoText(table.str(), probe);

    ASSERT_EQ(drives.size(), 24u);
    EXPECT_EQ(drives.front().letter, 'c');
    EXPECT_EQ(drives.front().mountPoint, fs::path("/"));
    EXPECT_EQ(drives[1].mountPoint, fs::path("/mnt/disk01"));
    EXPECT_EQ(drives.back().letter, 'z');
    EXPECT_EQ(drives::driveCaption(drives.back()), "z: []");
    EXPECT_EQ(drives.back().mountPoint, fs::path("/mnt/disk23"));
}

struct RuleCase {
    const char* name;
    std::string lines;                 // after the line of "/"
    std::vector<std::string> expected; // after "c Fixed 'c: []' /"
};

void PrintTo(const RuleCase& c, std::ostream* out)
{
    *out << c.name;
}

class DriveTableRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DriveTableRules, Case)
{
    const RuleCase& c = GetParam();
    FakeProbe probe;
    probe.removableSources = {"/dev/sdz1"};
    const auto drives = platform::drivesFromMountInfoText("20 1 8:0 / / rw - ext4 /dev/sda rw\n" + c.lines, probe);
    std::vector<std::string> expected = {"c Fixed 'c: []' /"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(render(drives), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DriveTableRules,
    ::testing::Values(
        RuleCase{"WholeComponentsOnlyForSystemFolders",
                 "21 20 8:1 / /devices rw - ext4 /dev/sdb1 rw\n"
                 "22 20 8:2 / /bootstrap rw - ext4 /dev/sdb2 rw\n"
                 "23 20 8:3 / /runner rw - ext4 /dev/sdb3 rw\n"
                 "24 20 8:4 / /run/media rw - ext4 /dev/sdb4 rw\n"
                 "25 20 8:5 / /var/run/x rw - ext4 /dev/sdb5 rw\n"
                 "26 20 8:6 / /run/mount/x rw - ext4 /dev/sdb6 rw\n"
                 "27 20 8:7 / /var/lock/x rw - ext4 /dev/sdb7 rw\n",
                 {"d Fixed 'd: []' /bootstrap", "e Fixed 'e: []' /devices", "f Fixed 'f: []' /run/media",
                  "g Fixed 'g: []' /runner"}},
        RuleCase{"ImagesAndMemoryAreNoDrives",
                 "21 20 7:1 / /opt/a ro - erofs /dev/loop1 ro\n"
                 "22 20 7:2 / /opt/b ro - cramfs /dev/loop2 ro\n"
                 "23 20 0:40 / /opt/c rw - ramfs ramfs rw\n"
                 "24 20 0:41 / /opt/d rw - tmpfs tmpfs rw\n",
                 {}},
        RuleCase{"NetworkBeyondLibmountsList",
                 "21 20 0:40 / /net/ceph rw - ceph 10.0.0.1:6789,10.0.0.2:6789:/vol rw\n"
                 "22 20 0:41 / /net/clone rw - fuse.rclone gdrive:Docs rw\n"
                 "23 20 0:42 / /net/dav rw - davfs https://dav.example.org/files rw\n"
                 "24 20 0:43 / /net/s3 rw - fuse.s3fs s3fs rw\n",
                 {R"(d Remote 'd: \\10.0.0.1\vol' /net/ceph)", R"(e Remote 'e: \\gdrive\docs' /net/clone)",
                  R"(f Remote 'f: \\dav.example.org\files' /net/dav)", "g Remote 'g: []' /net/s3"}},
        RuleCase{"KindsOfLocalMounts",
                 "21 20 11:1 / /media/cd rw - udf /dev/sr1 rw\n"
                 "22 20 11:0 / /media/cd2 rw - auto /dev/sr0 rw\n"
                 "23 20 8:1 / /media/stick rw - ext4 /dev/sdz1 rw\n"
                 "24 20 0:45 / /tank rw - zfs tank/data rw\n"
                 "25 20 0:46 / /shared rw - fuse.mergerfs mergerfs rw\n"
                 "26 20 0:47 / /pool rw - btrfs /dev/sdc rw\n",
                 {"d CdRom 'd: []' /media/cd", "e CdRom 'e: []' /media/cd2", "f Removable 'f:' /media/stick",
                  "g Fixed 'g: []' /pool", "h Unknown '' /shared", "i Fixed 'i: []' /tank"}},
        RuleCase{"RepeatedDeviceFirstMountedWins",
                 "21 20 8:1 / /zz rw - ext4 /dev/sdb1 rw\n"
                 "22 20 8:1 /sub /aa rw - ext4 /dev/sdb1 rw\n",
                 {"d Fixed 'd: []' /zz"}}),
    [](const ::testing::TestParamInfo<RuleCase>& test) { return test.param.name; });

// A btrfs subvolume mounted whole is a folder by the table alone; a file
// bound from inside one is not, and only the system can tell.
TEST(DriveTable, ABtrfsSubvolumeIsAFolderWithoutAsking)
{
    FakeProbe probe;
    probe.files = {"/home", "/srv/notes.txt", "/srv/top"};
    const auto drives = platform::drivesFromMountInfoText(
        "20 1 8:0 / / rw - ext4 /dev/sda rw\n"
        "21 20 0:40 /@home /home rw - btrfs /dev/vdb1 rw,ssd,subvol=/@home\n"
        "22 20 0:41 /@data/notes.txt /srv/notes.txt rw - btrfs /dev/vdc1 rw,subvol=/@data\n"
        "23 20 0:42 /@top /srv/top rw - btrfs /dev/vdd1 rw,subvol=/@topmost\n",
        probe);
    EXPECT_EQ(render(drives), (std::vector<std::string>{"c Fixed 'c: []' /", "d Fixed 'd: []' /home"}));
    EXPECT_EQ(probe.askedIfFolder, (std::set<std::string>{"/srv/notes.txt", "/srv/top"}));
}

TEST(DriveTable, RootOnNetworkIsRemote)
{
    FakeProbe probe;
    const auto drives = platform::drivesFromMountInfoText("20 1 0:30 / / rw - nfs4 boot.lan:/roots/ws7 rw\n", probe);
    EXPECT_EQ(render(drives), std::vector<std::string>{R"(c Remote 'c: \\boot.lan\roots\ws7' /)"});
    EXPECT_TRUE(probe.asked.empty());
}

// The drive the program starts on: the one whose mount point holds the
// working folder, the longest such, compared a whole component at a time.
TEST(DriveTable, TheDriveOfAPathIsTheLongestMountPointHoldingIt)
{
    const auto drive = [](char letter, const char* mountPoint) {
        Drive d;
        d.letter = letter;
        d.kind = DriveKind::Fixed;
        d.mountPoint = mountPoint;
        return d;
    };
    const drives::DriveTable table(
        {drive('c', "/"), drive('d', "/media/a"), drive('e', "/media/a/inner"), drive('f', "/media/ab/")});
    // clang-format off
    const std::pair<const char*, char> cases[] = {
        {"/home/user", 'c'},
        {"/media/a", 'd'},
        {"/media/a/", 'd'},
        {"/media/a/x", 'd'},
        {"/media/a/inner/y", 'e'},
        {"/media/a/x/../inner/y", 'e'}, // as written, before any link is followed
        {"/media/ab", 'f'},
        {"/media/abc", 'c'},            // not /media/ab
        {"/Media/a", 'c'},              // Linux names tell case apart
    };
    // clang-format on
    for (const auto& [path, letter] : cases) {
        const Drive* found = table.containing(path);
        ASSERT_NE(found, nullptr) << path;
        EXPECT_EQ(found->letter, letter) << path;
    }
    const drives::DriveTable noRoot({drive('d', "/media/a")});
    EXPECT_EQ(noRoot.containing("/srv/data"), nullptr);
    EXPECT_EQ(noRoot.containing("/media"), nullptr);
}

TEST(DriveTable, ATableThatCannotBeReadIsAnIoError)
{
    // A missing table here; one whose reading fails is the program's own
    // start-up test (test_program.cpp).
    FakeProbe probe;
    EXPECT_EQ(ioCode([&] { platform::drivesFromMountInfo(fixture("no-such.mountinfo"), probe); }), 2);
}

TEST(DriveTable, NetworkConnectionNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"//FileServer/Public", R"(\\fileserver\public)"},
        {"//server/share/sub/dir/", R"(\\server\share\sub\dir)"},
        {"nas:/export/x", R"(\\nas\export\x)"},
        {"anna@devbox:/srv/www", R"(\\devbox\srv\www)"},
        {"anna@devbox:", R"(\\devbox)"},
        {"gdrive:Docs/Tax", R"(\\gdrive\docs\tax)"},
        {"[fe80::1]:/export", R"(\\fe80::1\export)"},
        {"root@[::1]:/srv", R"(\\::1\srv)"},
        {"10.0.0.1:6789,10.0.0.2:6789:/volumes/a", R"(\\10.0.0.1\volumes\a)"},
        {"https://user@dav.example.org:8443/remote.php/webdav/", R"(\\dav.example.org\remote.php\webdav)"},
        {"ÄRGER:/Ölfass", R"(\\ärger\ölfass)"},
        {"hostshare", ""},
        {"", ""},
        {":/export", ""},
        {"/home/x:y", ""},
    };
    for (const auto& [source, name] : cases) {
        // The caption of a network drive on that source, without its "x: ".
        Drive drive;
        drive.letter = 'x';
        drive.kind = DriveKind::Remote;
        const platform::RemoteName remote = platform::remoteName(source);
        drive.remoteHost = remote.host;
        drive.remoteShare = remote.share;
        const std::string caption = drives::driveCaption(drive).toStdString();
        EXPECT_EQ(caption.substr(3), *name ? std::string(name) : std::string("[]")) << source;
    }
}

// Whether a disk is removable, read from a copy of sysfs's layout: the
// number links to the device's folder, a partition sits inside its disk's
// and has no flag of its own.
struct RemovableCase {
    unsigned minor;
    bool removable;
};

void PrintTo(const RemovableCase& c, std::ostream* out)
{
    *out << "8:" << c.minor << (c.removable ? " removable" : " fixed");
}

class RemovableFlag : public ::testing::TestWithParam<RemovableCase> {};

TEST_P(RemovableFlag, ReadFromTheWholeDisk)
{
    const testsupport::TempDir sysfs;
    const fs::path devices = sysfs.path() / "devices";
    const fs::path byNumber = sysfs.path() / "block";
    for (const auto& [disk, flag] : {std::pair("sdb", "1\n"), std::pair("sdc", "0\n")}) {
        fs::create_directories(devices / disk / (std::string(disk) + "1"));
        testsupport::writeBytes(devices / disk / "removable", flag);
        testsupport::writeBytes(devices / disk / (std::string(disk) + "1") / "partition", "1\n");
    }
    fs::create_directories(byNumber);
    fs::create_directory_symlink("../devices/sdb", byNumber / "8:16");
    fs::create_directory_symlink("../devices/sdb/sdb1", byNumber / "8:17");
    fs::create_directory_symlink("../devices/sdc", byNumber / "8:32");
    fs::create_directory_symlink("../devices/sdc/sdc1", byNumber / "8:33");

    const platform::SystemMountProbe probe("/nonexistent", std::chrono::milliseconds(100), byNumber);
    const RemovableCase c = GetParam();
    EXPECT_EQ(probe.isRemovable({"/media/stick", "/dev/sdx", "ext4", makedev(8, c.minor), "/"}), c.removable);
}

INSTANTIATE_TEST_SUITE_P(Disks, RemovableFlag,
                         ::testing::Values(RemovableCase{16, true},   // a removable disk, whole
                                           RemovableCase{17, true},   // a partition of it
                                           RemovableCase{32, false},  // a fixed disk
                                           RemovableCase{33, false},  // a partition of that
                                           RemovableCase{48, false}), // no such device
                         [](const ::testing::TestParamInfo<RemovableCase>& test) {
                             return "minor" + std::to_string(test.param.minor);
                         });

// ---- Real mounts on this machine (root) ------------------------------------

namespace {

const Drive* driveAt(const std::vector<Drive>& drives, const fs::path& root)
{
    for (const Drive& d : drives) {
        if (d.mountPoint == root)
            return &d;
    }
    return nullptr;
}

// systemDrives() on another thread; a hang shows as a failure instead of a
// test that never ends.
std::vector<Drive> systemDrivesOrFail()
{
    std::packaged_task<std::vector<Drive>()> task(platform::systemDrives);
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "systemDrives() hangs";
        return {};
    }
    return result.get();
}

} // namespace

struct LabelCase {
    const char* fsType;
    int sizeMiB;
    const char* mkfsArgs;
    const char* label; // as shown, between the brackets
};

void PrintTo(const LabelCase& c, std::ostream* out)
{
    *out << c.fsType << " " << c.mkfsArgs;
}

class RealDriveLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RealDriveLabel, LabelledImageIsFixedDrive)
{
    const LabelCase& c = GetParam();
    testsupport::LoopMount mount(c.fsType, c.sizeMiB, c.mkfsArgs);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());

    const auto drives = platform::systemDrives();
    const Drive* drive = driveAt(drives, mount.mountPoint());
    if (drive == nullptr && drives.size() == 24)
        MOKRAN_FIXTURE_MISSING("this machine has more mounts than letters");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->kind, DriveKind::Fixed);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": [" + c.label + "]");
}

INSTANTIATE_TEST_SUITE_P(Labels, RealDriveLabel,
                         ::testing::Values(LabelCase{"ext4", 16, "-L Music", "music"}, LabelCase{"ext4", 16, "", ""},
                                           LabelCase{"ext4", 16, "-L ÄRGER", "ärger"},
                                           LabelCase{"xfs", 320, "-L BACKUP", "backup"},
                                           // btrfs lists an anonymous device, not the loop device
                                           LabelCase{"btrfs", 128, "-L Photos", "photos"}),
                         [](const ::testing::TestParamInfo<LabelCase>& test) {
                             return std::string(test.param.fsType) + (test.param.label[0] ? "Labelled" : "Bare")
                                 + std::to_string(test.index);
                         });

namespace {

// The mount on a folder as the live table lists it first, or empty.
struct MountLine {
    std::string source; // "/dev/loop3"
    std::string fsType;
    dev_t device = 0;
};

MountLine mountLineOf(const fs::path& mountPoint)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, target;
        fields >> id >> parent >> device >> root >> target;
        const auto dash = line.find(" - ");
        const auto colon = device.find(':');
        if (target != mountPoint.string() || dash == std::string::npos || colon == std::string::npos)
            continue;
        MountLine mount;
        std::istringstream tail(line.substr(dash + 3));
        tail >> mount.fsType >> mount.source;
        mount.device = makedev(static_cast<unsigned>(std::stoul(device.substr(0, colon))),
                               static_cast<unsigned>(std::stoul(device.substr(colon + 1))));
        return mount;
    }
    return {};
}

std::string sourceOf(const fs::path& mountPoint)
{
    return mountLineOf(mountPoint).source;
}

// The daemon behind a FUSE mount, stopped: any request to the mount waits.
std::unique_ptr<testsupport::StoppedProcess> stopDaemonOf(const testsupport::LoopMount& mount)
{
    return std::make_unique<testsupport::StoppedProcess>(testsupport::fuseDaemonOf(mount.mountPoint()));
}

} // namespace

// What start-up does with an NTFS volume whose ntfs-3g daemon hangs: the
// table comes back with the label, read from the device (FUSE has no label
// ioctl), and asks nothing that waits on the daemon.
TEST(RealDrive, StoppedNtfsDaemonAtStartUp)
{
    testsupport::LoopMount mount("ntfs", 16, "-L NtfsVol");
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const auto stopped = stopDaemonOf(mount);
    ASSERT_TRUE(stopped->ok()) << "no daemon found for " << mount.mountPoint();

    const MountLine line = mountLineOf(mount.mountPoint());
    const std::string mountPoint = mount.mountPoint().string();

    std::vector<Drive> drives;
    {
        const testsupport::Watchdog guard(std::chrono::seconds(20), [&] { stopped->resume(); });
        drives = platform::systemDrives();
        // The table passes over it for a mount of a whole filesystem; asked
        // anyway, it answers from cached attributes.
        EXPECT_TRUE(platform::SystemMountProbe().isFolder({mountPoint, line.source, line.fsType, line.device, "/"}));
        EXPECT_FALSE(guard.fired()) << "the drive table waited on the stopped daemon";
    }
    const Drive* drive = driveAt(drives, mount.mountPoint());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->kind, DriveKind::Fixed);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": [ntfsvol]");
}

// Without udev there are no by-label links: the label comes from the device,
// whether the daemon runs or not.
class RealNtfsLabel : public ::testing::TestWithParam<bool> {};

TEST_P(RealNtfsLabel, ReadFromTheDeviceWithoutUdev)
{
    testsupport::LoopMount mount("ntfs", 16, "-L NtfsVol");
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    std::unique_ptr<testsupport::StoppedProcess> stopped;
    if (GetParam()) {
        stopped = stopDaemonOf(mount);
        ASSERT_TRUE(stopped->ok()) << "no daemon found for " << mount.mountPoint();
    }
    const testsupport::TempDir noUdev;
    const platform::SystemMountProbe probe(noUdev.path());

    std::vector<Drive> drives;
    {
        const testsupport::Watchdog guard(std::chrono::seconds(20), [&] {
            if (stopped)
                stopped->resume();
        });
        drives = platform::drivesFromMountInfo("/proc/self/mountinfo", probe);
        EXPECT_FALSE(guard.fired()) << "the drive table waited on the stopped daemon";
    }
    const Drive* drive = driveAt(drives, mount.mountPoint());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->kind, DriveKind::Fixed);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": [ntfsvol]");
}

INSTANTIATE_TEST_SUITE_P(Daemon, RealNtfsLabel, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test) { return test.param ? "Stopped" : "Running"; });

struct DeviceLabelCase {
    const char* fsType;
    int sizeMiB;
    const char* mkfsArgs;
    const char* label;            // as stored
    const char* source = nullptr; // what the table names as the source, when not the device's node
};

void PrintTo(const DeviceLabelCase& c, std::ostream* out)
{
    *out << c.fsType << " " << c.mkfsArgs;
}

// Where the filesystem has no label ioctl (ext4 before Linux 5.17, for one)
// and udev keeps no links, the label is read from the device. Here a tmpfs,
// which has no such ioctl, covers the mount point.
class RealDeviceLabel : public ::testing::TestWithParam<DeviceLabelCase> {};

TEST_P(RealDeviceLabel, ReadWhenTheIoctlFails)
{
    const DeviceLabelCase& c = GetParam();
    testsupport::LoopMount mount(c.fsType, c.sizeMiB, c.mkfsArgs);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const MountLine line = mountLineOf(mount.mountPoint());
    ASSERT_EQ(line.fsType, c.fsType);
    const std::string mountPoint = mount.mountPoint().string();
    ASSERT_EQ(testsupport::run("mount -t tmpfs tmpfs " + testsupport::shellQuoted(mountPoint)), 0);
    struct Uncover {
        std::string folder;
        ~Uncover() { testsupport::run("umount " + testsupport::shellQuoted(folder)); }
    } uncover{mountPoint};

    const testsupport::TempDir noUdev;
    const platform::SystemMountProbe probe(noUdev.path());
    const std::string source = c.source != nullptr ? std::string(c.source) : line.source;
    EXPECT_EQ(probe.volumeLabel({mountPoint, source, line.fsType, line.device, "/"}), c.label);
}

INSTANTIATE_TEST_SUITE_P(Labels, RealDeviceLabel,
                         ::testing::Values(DeviceLabelCase{"ext4", 16, "-L Music", "Music"},
                                           DeviceLabelCase{"ext4", 16, "", ""},
                                           // an anonymous device in the table: its source is read
                                           DeviceLabelCase{"btrfs", 128, "-L Photos", "Photos"},
                                           // a source that is no node (the root filesystem's "/dev/root"):
                                           // the device's node is the one sysfs names
                                           DeviceLabelCase{"ext4", 16, "-L Music", "Music", "/dev/root"}),
                         [](const ::testing::TestParamInfo<DeviceLabelCase>& test) {
                             return std::string(test.param.fsType) + (test.param.label[0] ? "Labelled" : "Bare")
                                 + std::to_string(test.index);
                         });

namespace {

// Whether the walk to a path now has to ask a filesystem on the way (a FUSE
// daemon, a server): the kernel's caches alone cannot reach it.
bool walkNeedsAsking(const fs::path& path)
{
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_CACHED;
    const int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    return fd < 0 && error == EAGAIN;
}

} // namespace

// An NTFS volume with an ext4 volume and a tmpfs mounted inside it, and its
// ntfs-3g daemon stopped: once the daemon's entries are stale, walking to
// the inner mount points waits on it.
class InsideAStoppedFuseVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ntfs_.ok())
            MOKRAN_FIXTURE_MISSING(ntfs_.error());
        inner_.emplace("ext4", 16, "-L Inner", "", ntfs_.mountPoint() / "inner");
        if (!inner_->ok())
            MOKRAN_FIXTURE_MISSING(inner_->error());
        memory_ = ntfs_.mountPoint() / "memory";
        fs::create_directory(memory_);
        ASSERT_EQ(testsupport::run("mount -t tmpfs tmpfs " + testsupport::shellQuoted(memory_)), 0);
        memoryMounted_ = true;
        stopped_ = stopDaemonOf(ntfs_);
        ASSERT_TRUE(stopped_->ok()) << "no daemon found for " << ntfs_.mountPoint();
        const auto stale = [this] { return walkNeedsAsking(inner_->mountPoint()) && walkNeedsAsking(memory_); };
        for (int i = 0; i < 100 && !stale(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(stale()) << "the daemon's entries stay cached";
    }
    void TearDown() override
    {
        stopped_.reset(); // before anything inside is unmounted
        if (memoryMounted_ && testsupport::run("umount " + testsupport::shellQuoted(memory_)) != 0)
            testsupport::run("umount -l " + testsupport::shellQuoted(memory_));
        inner_.reset();
    }

    testsupport::LoopMount ntfs_{"ntfs", 16, "-L NtfsVol"};
    std::optional<testsupport::LoopMount> inner_;
    fs::path memory_;
    bool memoryMounted_ = false;
    std::unique_ptr<testsupport::StoppedProcess> stopped_;
};

TEST_F(InsideAStoppedFuseVolume, DrivesKeepTheirLabelsAndNothingWaits)
{
    const testsupport::TempDir noUdev;
    const platform::SystemMountProbe probe(noUdev.path());
    const MountLine inner = mountLineOf(inner_->mountPoint());
    const std::string innerPoint = inner_->mountPoint().string();

    std::vector<Drive> drives;
    bool folder = false;
    {
        const testsupport::Watchdog guard(std::chrono::seconds(20), [&] { stopped_->resume(); });
        drives = platform::drivesFromMountInfo("/proc/self/mountinfo", probe);
        folder = probe.isFolder({innerPoint, inner.source, inner.fsType, inner.device, "/"});
        EXPECT_FALSE(guard.fired()) << "the drive table waited on the stopped daemon";
    }
    EXPECT_TRUE(folder);
    const std::pair<fs::path, std::string> expected[] = {{ntfs_.mountPoint(), "[ntfsvol]"},
                                                         {inner_->mountPoint(), "[inner]"}};
    for (const auto& [root, label] : expected) {
        const Drive* drive = driveAt(drives, root);
        ASSERT_NE(drive, nullptr) << root;
        EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": " + label);
    }
}

// A label that only a read through the stopped daemon could give is empty
// once the probe's time is up; the others are read all the same.
TEST_F(InsideAStoppedFuseVolume, LabelsNotReadInTimeAreEmpty)
{
    testsupport::LoopMount music("ext4", 16, "-L Music");
    if (!music.ok())
        MOKRAN_FIXTURE_MISSING(music.error());
    const MountLine musicLine = mountLineOf(music.mountPoint());
    const MountLine memoryLine = mountLineOf(memory_);
    const MountLine ntfsLine = mountLineOf(ntfs_.mountPoint());
    const std::string musicPoint = music.mountPoint().string();
    const std::string memoryPoint = memory_.string();
    const std::string ntfsPoint = ntfs_.mountPoint().string();
    const std::vector<platform::MountedVolume> volumes = {
        {musicPoint, musicLine.source, musicLine.fsType, musicLine.device, "/"},
        {memoryPoint, memoryLine.source, memoryLine.fsType, memoryLine.device, "/"},
        {ntfsPoint, ntfsLine.source, ntfsLine.fsType, ntfsLine.device, "/"},
    };
    const testsupport::TempDir noUdev;
    // Time enough for the device reads on a machine busy with other builds
    // and their disks; the stuck one never comes.
    const platform::SystemMountProbe probe(noUdev.path(), std::chrono::milliseconds(3000));

    std::vector<std::string> labels;
    {
        const testsupport::Watchdog guard(std::chrono::seconds(20), [&] { stopped_->resume(); });
        labels = probe.volumeLabels(volumes);
        EXPECT_FALSE(guard.fired()) << "the labels waited on the stopped daemon";
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Music", "", "NtfsVol"}));
}

TEST(RealDrive, LabelFromUdevLinksWhenTheFilesystemHasNoLabelIoctl)
{
    testsupport::LoopMount mount("ntfs", 16, "-L Windows");
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const std::string device = sourceOf(mount.mountPoint());
    ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;
    // Laid out as udev does: links named by label, unsafe bytes as \xHH.
    testsupport::TempDir byLabel;
    fs::create_symlink("/dev/null", byLabel.path() / "Decoy");
    fs::create_symlink(device, byLabel.path() / "Win\\x20Data");

    const platform::SystemMountProbe probe(byLabel.path());
    const auto drives = platform::drivesFromMountInfo("/proc/self/mountinfo", probe);
    const Drive* drive = driveAt(drives, mount.mountPoint());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": [win data]");
}

TEST(RealDrive, BindMountsOfFilesAndFolders)
{
    testsupport::LoopMount mount("ext4", 16, "-L Music");
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    testsupport::TempDir other;
    fs::create_directory(mount.mountPoint() / "sub");
    std::ofstream(mount.mountPoint() / "track.txt") << "la";
    std::ofstream(other.path() / "file") << "";
    fs::create_directory(other.path() / "folder");
    const testsupport::BindMount file(mount.mountPoint() / "track.txt", other.path() / "file");
    const testsupport::BindMount folder(mount.mountPoint() / "sub", other.path() / "folder");
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(folder.ok()) << folder.error();

    // Mounted later, both repeat the image's device.
    auto drives = platform::systemDrives();
    EXPECT_NE(driveAt(drives, mount.mountPoint()), nullptr);
    EXPECT_EQ(driveAt(drives, other.path() / "file"), nullptr);
    EXPECT_EQ(driveAt(drives, other.path() / "folder"), nullptr);

    // With the image's own mount gone, the binds are all that hold the
    // volume: the folder becomes its drive, the file still is none.
    mount.detach();
    drives = platform::systemDrives();
    EXPECT_EQ(driveAt(drives, other.path() / "file"), nullptr);
    const Drive* drive = driveAt(drives, other.path() / "folder");
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->kind, DriveKind::Fixed);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": [music]");
}

namespace {

std::string expectedConnection(const testsupport::SshfsMount& share)
{
    std::string name = R"(\\127.0.0.1)";
    for (const auto& part : share.exported()) {
        if (part != "/")
            name += "\\" + part.string();
    }
    for (char& ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
}

} // namespace

// A network drive is taken from the mount table alone: listed with its
// server and share whether its server answers, is gone or hangs.
struct ServerCase {
    const char* name;
    void (*fault)(testsupport::SshfsMount& share);
    int statfsError; // what a look at the mount gives now; -1: it would block
};

void PrintTo(const ServerCase& c, std::ostream* out)
{
    *out << c.name;
}

class SshfsShare : public ::testing::TestWithParam<ServerCase> {};

TEST_P(SshfsShare, IsANetworkDriveWhateverItsServerDoes)
{
    const ServerCase& c = GetParam();
    testsupport::SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    c.fault(share);
    if (c.statfsError >= 0) {
        struct statfs info {};
        const int result = ::statfs(share.mountPoint().c_str(), &info);
        EXPECT_EQ(result == 0 ? 0 : errno, c.statfsError);
    }

    const auto drives = systemDrivesOrFail();
    const Drive* drive = driveAt(drives, share.mountPoint());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->kind, DriveKind::Remote);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(),
              std::string(1, drive->letter) + ": " + expectedConnection(share));
}

INSTANTIATE_TEST_SUITE_P(
    RealDrive, SshfsShare,
    ::testing::Values(ServerCase{"ServerAnswering", [](testsupport::SshfsMount&) {}, 0},
                      ServerCase{"ServerGone", [](testsupport::SshfsMount& share) { share.kill(); }, ENOTCONN},
                      ServerCase{"ServerHung", [](testsupport::SshfsMount& share) { share.freeze(); }, -1}),
    [](const ::testing::TestParamInfo<ServerCase>& test) { return std::string(test.param.name); });

namespace {

// The disk image behind a loop device ("/dev/loop3"), as the kernel tells it.
fs::path backingFileOf(const std::string& loopDevice)
{
    std::ifstream file("/sys/block/" + fs::path(loopDevice).filename().string() + "/loop/backing_file");
    std::string path;
    std::getline(file, path);
    return path;
}

} // namespace

// A volume mounted over another on the same folder hides it: the one on top
// is the drive, with its own source and identity, and its root opens.
TEST(RealDrive, OfTwoVolumesStackedOnOneFolderTheTopOneIsTheDrive)
{
    testsupport::LoopMount lower("ext4", 16, "-L Lower");
    if (!lower.ok())
        MOKRAN_FIXTURE_MISSING(lower.error());
    testsupport::LoopMount upper("ext4", 16, "-L Upper", "", lower.mountPoint());
    if (!upper.ok())
        MOKRAN_FIXTURE_MISSING(upper.error());

    const auto drives = platform::systemDrives();
    const Drive* drive = driveAt(drives, lower.mountPoint());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drives::driveCaption(*drive).toStdString(), std::string(1, drive->letter) + ": [upper]");
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(backingFileOf(drive->identity.source), upper.image(), ec)) << drive->identity.source;
    EXPECT_NO_THROW(platform::openDriveRoot(*drive));
}

// What identifies a mount: a block device's number stays from one mount to
// the next, an anonymous device's (FUSE, network, btrfs: major 0) is dealt
// anew at each mount, so it is no part of what the drive is.
TEST(MountIdentity, OnlyARealBlockDeviceNumberIsKept)
{
    struct Case {
        const char* fsType;
        dev_t device;
        const char* kept;
    };
    const Case cases[] = {{"ext4", makedev(8, 17), "8:17"},
                          {"fuse.sshfs", makedev(0, 55), ""},
                          {"cifs", makedev(0, 61), ""},
                          {"btrfs", makedev(0, 34), ""}};
    for (const Case& c : cases) {
        const platform::MountIdentity identity = platform::identityOf({"/media/x", "source", c.fsType, c.device, "/"});
        EXPECT_EQ(identity.device, c.kept) << c.fsType;
        EXPECT_EQ(identity.fsType, c.fsType);
        EXPECT_EQ(identity.root, "/");
    }
}

// The mount a drive's root is on, found by its mount ID: the ID is the
// line's whole first field, so 12 is not the 123 before it, nor 1 either.
TEST(MountIdentity, AMountIsFoundByItsWholeId)
{
    const std::string table = "123 29 8:17 / /media/other rw - ext4 /dev/sdb1 rw\n"
                              "12 29 8:33 / /media/usb rw - vfat /dev/sdc1 rw\n"
                              "29 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
    struct Case {
        std::uint64_t id;
        const char* mountPoint; // "" when none
    };
    for (const Case c : {Case{12, "/media/usb"}, Case{123, "/media/other"}, Case{1, ""}, Case{2, ""}, Case{29, "/"}}) {
        SCOPED_TRACE(c.id);
        const std::optional<platform::MountNow> mount = platform::mountWithIdIn(table, c.id);
        EXPECT_EQ(mount ? mount->mountPoint : std::string(), c.mountPoint);
    }
}
