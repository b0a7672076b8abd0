#include "create/CreationJob.h"
#include "drives/DriveLanes.h"
#include "drives/DriveTable.h"
#include "drives/FolderListing.h"
#include "drives/FolderNameSorter.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "platform/MountWatch.h"
#include "tests/common/MakeFolderTable.h"
#include "tests/support/FaultyFs.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::BindMount;
using testsupport::ioCode;
using testsupport::LoopMount;
using testsupport::MakeFolder;
using testsupport::TempDir;

namespace {

platform::Drive driveAt(char letter, const fs::path& root)
{
    return testsupport::driveOn(letter, platform::DriveKind::Fixed, root);
}

// A drive table of the given drives.
std::vector<platform::Drive> tableOf(std::initializer_list<platform::Drive> drives)
{
    return std::vector<platform::Drive>(drives);
}

const platform::Waiting patience(std::chrono::milliseconds(5000));

void makeFolders(const fs::path& root, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        fs::create_directory(root / name);
}

void makeFile(const fs::path& p)
{
    std::ofstream(p) << "x";
}

// The name of the first of names that directory enumeration gives.
std::string firstEnumerated(const fs::path& dir, const std::vector<std::string>& names)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        for (const std::string& name : names) {
            if (entry.path().filename() == name)
                return name;
        }
    }
    return {};
}

QStringList listOf(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// What a listing shows: the listed drive's root ("x:\\", the letter as it was
// asked for), then its folders.
QStringList shown(const drives::FolderListing& listing)
{
    QStringList all = listing.entries();
    all.prepend(QString(QChar::fromLatin1(listing.listedDrive())) + QStringLiteral(":\\"));
    return all;
}

} // namespace

// Readable failure messages for QString and QStringList.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

TEST(SortedFolderNames, IgnoresCaseAndKeepsTheFirstOfNamesEqualButForCase)
{
    struct Case {
        std::vector<std::string> names;
        QStringList sorted;
    };
    const Case cases[] = {
        {{}, {}},
        {{"zebra", "Apple", "mango"}, listOf({"Apple", "mango", "zebra"})},
        // Byte order would put every capital first.
        {{"b", "A", "C", "a1"}, listOf({"A", "a1", "b", "C"})},
        {{"Data", "data", "DATA"}, listOf({"Data"})},
        {{"data", "Music", "Data"}, listOf({"data", "Music"})},
        // Accented letters sort with their base letter, not after "z".
        {{"zoo", "\xc3\xa9t\xc3\xa9", "ete", "f"}, listOf({"ete", "\xc3\xa9t\xc3\xa9", "f", "zoo"})},
        // Names differing in accent are different folders and both stay.
        {{"\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "ete"}, listOf({"ete", "\xc3\x89t\xc3\xa9"})},
        {{"D2", "D10", "D1"}, listOf({"D1", "D10", "D2"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drives::sortedFolderNames(c.names), c.sorted) << c.sorted.join(',').toStdString();
    }
}

// Only names that differ in letter case alone are one folder; every other
// pair of names the collation finds equal is two folders and both show.
TEST(SortedFolderNames, NamesThatDifferByMoreThanCaseAllShow)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int shown;
    };
    // clang-format off
    const Case cases[] = {
        {"full-width letter", {"\xef\xbc\xa1", "A"}, 2},
        {"ligature", {"\xef\xac\x81le", "file"}, 2},
        {"superscript digit", {"x\xc2\xb2", "x2"}, 2},
        {"soft hyphen", {"ab", "a\xc2\xad" "b"}, 2},
        {"zero-width space", {"ab", "a\xe2\x80\x8b" "b"}, 2},
        {"decomposed and precomposed", {"\xc3\xa9t\xc3\xa9", "e\xcc\x81te\xcc\x81"}, 2},
        {"two undecodable names", {"bad\xff", "bad\xfe"}, 2},
        {"undecodable and its replacement", {"bad\xff", "bad\xef\xbf\xbd"}, 2},
        {"case alone, accented", {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"}, 1},
        {"case alone, Greek final sigma", {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x82"}, 1},
        {"case alone among others equal", {"a\xc2\xad" "b", "AB", "ab", "A\xc2\xad" "B"}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        const QStringList shown = drives::sortedFolderNames(c.names);
        EXPECT_EQ(shown.size(), c.shown) << c.what << ": " << shown.join(',').toStdString();
    }
    // An undecodable name shows with a replacement character.
    EXPECT_EQ(drives::sortedFolderNames({"bad\xff"}), QStringList{QStringLiteral("bad\ufffd")});
}

TEST(SortedFolderNames, FollowsTheUserLocale)
{
    struct RestoreLocale {
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    const std::vector<std::string> names = {"Zebra", "\xc3\x84rlig", "apa"};

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(drives::sortedFolderNames(names), listOf({"apa", "\xc3\x84rlig", "Zebra"}));
    // Swedish puts A-umlaut after Z.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(drives::sortedFolderNames(names), listOf({"apa", "Zebra", "\xc3\x84rlig"}));
}

TEST(FolderListing, RereadShowsNewFoldersInOrder)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    makeFolders(root.path(), {"Programs", "Data"});
    const drives::DriveTable table(tableOf({driveAt('c', root.path())}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'c');
    EXPECT_TRUE(listing.entries().isEmpty()) << "nothing is read before asked";

    listing.reread(patience);
    EXPECT_EQ(shown(listing), listOf({"c:\\", "Data", "Programs"}));

    makeFolders(root.path(), {"SONG", "D5", "D3", "D1", "D7", "IN", "D2", "D6", "D4"});
    listing.reread(patience);
    EXPECT_EQ(shown(listing),
              listOf({"c:\\", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Data", "IN", "Programs", "SONG"}));
}

TEST(FolderListing, ListsOnlyVisibleFoldersAndLinksToFolders)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    const fs::path& r = root.path();
    makeFolders(r, {"Data", "data", ".hidden", "Music"});
    makeFile(r / "notes.txt");
    fs::create_directory_symlink(r / "Music", r / "Sounds");
    fs::create_symlink(r / "notes.txt", r / "NotesLink");
    fs::create_symlink(r / "nowhere", r / "Dangling");
    fs::create_directory_symlink(r / ".hidden", r / ".linkToHidden");

    // Of "Data" and "data" the one enumerated first is listed.
    const QString data = QString::fromStdString(firstEnumerated(r, {"Data", "data"}));
    const drives::DriveTable table(tableOf({driveAt('d', r)}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'd');
    listing.reread(patience);
    EXPECT_EQ(shown(listing), (QStringList{"d:\\", data, "Music", "Sounds"}));
}

// Past 16 names the library's sort is no longer stable by accident: of many
// names equal but for case, the one enumerated first is still the one kept.
TEST(FolderListing, OfManyNamesEqualButForCaseTheFirstEnumeratedIsKept)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    std::vector<std::string> variants;
    for (unsigned upper = 0; variants.size() < 40; ++upper) {
        std::string name = "folder";
        for (std::size_t i = 0; i < name.size(); ++i) {
            if ((upper >> i & 1U) != 0)
                name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        }
        variants.push_back(name);
    }
    makeFolders(root.path(), variants);
    makeFolders(root.path(), {"Alpha", "Zulu"});
    const QString first = QString::fromStdString(firstEnumerated(root.path(), variants));

    const drives::DriveTable table(tableOf({driveAt('d', root.path())}));

    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'd');
    listing.reread(patience);
    EXPECT_EQ(shown(listing), (QStringList{"d:\\", "Alpha", first, "Zulu"}));
}

TEST(FolderListing, RootWithOnlyHiddenFoldersGivesItsPathOnly)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    makeFolders(root.path(), {".x", ".config"});
    makeFile(root.path() / "file");
    const drives::DriveTable table(tableOf({driveAt('e', root.path())}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'e');
    listing.reread(patience);
    EXPECT_EQ(shown(listing), listOf({"e:\\"}));
}

TEST(FolderListing, LeavesOutHiddenAndSystemFoldersOfAnNtfsVolume)
{
    LoopMount volume("ntfs", 16);
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    const fs::path& r = volume.mountPoint();
    makeFolders(r, {"$RECYCLE.BIN", "System Volume Information", "Music", "Secret", "Tools"});
    makeFile(r / "readme.txt");

    const auto mark = [&r](const char* name, std::uint32_t attributes) {
        const unsigned char value[4] = {
            static_cast<unsigned char>(attributes), static_cast<unsigned char>(attributes >> 8),
            static_cast<unsigned char>(attributes >> 16), static_cast<unsigned char>(attributes >> 24)};
        return ::setxattr((r / name).c_str(), "system.ntfs_attrib", value, sizeof value, 0) == 0;
    };
    ASSERT_TRUE(mark("$RECYCLE.BIN", 0x16)) << std::strerror(errno);
    ASSERT_TRUE(mark("System Volume Information", 0x16));
    ASSERT_TRUE(mark("Secret", 0x12)); // hidden only
    ASSERT_TRUE(mark("Tools", 0x14));  // system only

    const drives::DriveTable table(tableOf({driveAt('f', r)}));

    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'f');
    listing.reread(patience);
    EXPECT_EQ(shown(listing), listOf({"f:\\", "Music"}));
}

TEST(FolderListing, PointAtMovesToAnotherDriveAndIgnoresTheSameInOtherCase)
{
    BindMount first;
    if (!first.ok())
        MOKRAN_FIXTURE_MISSING(first.error());
    BindMount second;
    if (!second.ok())
        MOKRAN_FIXTURE_MISSING(second.error());
    makeFolders(first.path(), {"One"});
    makeFolders(second.path(), {"Two", "Three"});
    const drives::DriveTable table(tableOf({driveAt('c', first.path()), driveAt('d', second.path())}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'c');
    listing.reread(patience);

    listing.pointAt('d', patience);
    EXPECT_EQ(listing.listedDrive(), 'd');
    EXPECT_EQ(shown(listing), listOf({"d:\\", "Three", "Two"}));

    // The same drive: what was read last stays, even though the root changed.
    makeFolders(second.path(), {"Four"});
    listing.pointAt('D', patience);
    EXPECT_EQ(listing.listedDrive(), 'd');
    EXPECT_EQ(shown(listing), listOf({"d:\\", "Three", "Two"}));

    listing.pointAt('C', patience);
    EXPECT_EQ(shown(listing), listOf({"C:\\", "One"}));
    listing.pointAt('d', patience);
    EXPECT_EQ(shown(listing), listOf({"d:\\", "Four", "Three", "Two"}));
}

TEST(FolderListing, PointAtADriveThatCannotBeEnteredKeepsTheListing)
{
    BindMount good;
    if (!good.ok())
        MOKRAN_FIXTURE_MISSING(good.error());
    makeFolders(good.path(), {"Stay"});
    TempDir scratch;
    const fs::path removed = scratch.path() / "removed";
    const fs::path file = scratch.path() / "file";
    makeFile(file);

    platform::Drive gone = driveAt('g', good.path());
    gone.mountPoint = removed;
    platform::Drive isFile = gone;
    isFile.letter = 'h';
    isFile.mountPoint = file;
    platform::Drive belowFile = gone;
    belowFile.letter = 'j';
    belowFile.mountPoint = file / "below";
    const drives::DriveTable table(tableOf({driveAt('c', good.path()), gone, isFile, belowFile}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'c');
    listing.reread(patience);
    const QStringList before = shown(listing);

    struct Case {
        char letter;
        int code;
        const char* what;
    };
    const Case cases[] = {
        {'g', 2, "root removed"},
        {'h', 3, "root is a file"},
        {'j', 3, "root below a file"},
        {'q', 15, "letter not in the table"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ioCode([&] { listing.pointAt(c.letter, patience); }), c.code) << c.what;
        EXPECT_EQ(listing.listedDrive(), 'c') << c.what;
        EXPECT_EQ(shown(listing), before) << c.what;
    }
}

// The ntfs-3g process serving the mount on mountPoint, or -1.
pid_t ntfsServerOf(const fs::path& mountPoint)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline");
        std::vector<std::string> args;
        for (std::string arg; std::getline(file, arg, '\0');)
            args.push_back(arg);
        if (args.empty() || args[0].find("ntfs-3g") == std::string::npos)
            continue;
        if (std::find(args.begin() + 1, args.end(), mountPoint.string()) != args.end())
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

TEST(FolderListing, PointAtANetworkLikeDriveWhoseServerIsGoneGivesCode53)
{
    BindMount good;
    if (!good.ok())
        MOKRAN_FIXTURE_MISSING(good.error());
    makeFolders(good.path(), {"Stay"});
    LoopMount volume("ntfs", 16);
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    makeFolders(volume.mountPoint(), {"Music"});
    const platform::Drive ntfs = driveAt('n', volume.mountPoint());
    const pid_t server = ntfsServerOf(volume.mountPoint());
    if (server < 0)
        MOKRAN_FIXTURE_MISSING("the ntfs-3g process of the mount was not found");
    // A FUSE mount whose server died answers ENOTCONN, as a share whose
    // server has gone does.
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    const auto gone = [&volume] {
        struct stat st {};
        return ::stat(volume.mountPoint().c_str(), &st) != 0 && errno == ENOTCONN;
    };
    for (int i = 0; i < 200 && !gone(); ++i)
        ::usleep(10000);

    const drives::DriveTable table(tableOf({driveAt('c', good.path()), ntfs}));

    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'c');
    listing.reread(patience);
    EXPECT_EQ(ioCode([&] { listing.pointAt('n', patience); }), 53);
    EXPECT_EQ(listing.listedDrive(), 'c');
    EXPECT_EQ(shown(listing), listOf({"c:\\", "Stay"}));
}

TEST(FolderListing, RereadOfARootThatCannotBeEnteredGivesItsPathOnly)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    makeFolders(root.path(), {"A", "B"});
    const drives::DriveTable table(tableOf({driveAt('k', root.path() / "A")}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'k');

    fs::remove_all(root.path() / "A");
    listing.reread(patience);
    EXPECT_EQ(shown(listing), listOf({"k:\\"}));

    makeFile(root.path() / "A");
    listing.reread(patience);
    EXPECT_EQ(shown(listing), listOf({"k:\\"}));
}

TEST(FolderListing, AListingThatFailsPartWayFailsAsARootThatCannotBeEntered)
{
    // A disk whose listing of the root fails after the first batch of
    // entries: what was read is not the whole, and is not shown as if it were.
    testsupport::FaultyFs disk({"readdir:" + std::to_string(EIO)});
    std::vector<std::string> names;
    names.reserve(300);
    for (int i = 0; i < 300; ++i)
        names.push_back("A folder with a name long enough " + std::to_string(1000 + i));
    makeFolders(disk.backing(), names);
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    EXPECT_EQ(ioCode([&] { platform::FolderRoot(disk.mountPoint()).visibleSubfolders(); }), 1117);

    // Selected, it is reported and the listing stays as it was; read at the
    // first focus, it gives its path only, as a root that cannot be entered.
    BindMount other;
    if (!other.ok())
        MOKRAN_FIXTURE_MISSING(other.error());
    makeFolders(other.path(), {"Stay"});
    const drives::DriveTable table(tableOf({driveAt('c', other.path()), driveAt('k', disk.mountPoint())}));
    drives::DriveLanes lanes(table);
    drives::FolderListing listing(lanes, 'c');
    listing.reread(patience);
    EXPECT_EQ(ioCode([&] { listing.pointAt('k', patience); }), 1117);
    EXPECT_EQ(listing.listedDrive(), 'c');
    EXPECT_EQ(shown(listing), listOf({"c:\\", "Stay"}));
    drives::FolderListing first(lanes, 'k');
    first.reread(patience);
    EXPECT_EQ(shown(first), listOf({"k:\\"}));
}

// A root that takes longer than the time limit to list, but whose entries
// keep coming (a big root on a slow share), is read whole: each batch counts
// as the drive answering. A run on it that made its folders is complete.
// Each batch comes well within the limit (a fifth of it), also on a busy
// machine; the whole listing takes longer than the limit, as measured.
TEST(FolderListing, ARootThatListsSlowlyButSteadilyIsReadWhole)
{
    testsupport::FaultyFs disk({"readdirdelay:150"});
    std::vector<std::string> names;
    names.reserve(3000);
    // Long names, as a share's often are: a batch holds some 300 of them.
    for (int i = 0; i < 3000; ++i)
        names.push_back("A folder with a name as long as a share's often are " + std::to_string(10000 + i));
    makeFolders(disk.backing(), names);
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    BindMount other;
    if (!other.ok())
        MOKRAN_FIXTURE_MISSING(other.error());
    const drives::DriveTable table(tableOf({driveAt('c', other.path()), driveAt('k', disk.mountPoint())}));
    drives::DriveLanes lanes(table);
    // The kernel asks for the 3000 names in about ten batches.
    const platform::Waiting waiting(std::chrono::milliseconds(750));

    drives::FolderListing listing(lanes, 'c');
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_THROW(listing.pointAt('k', waiting));
    using Milliseconds = std::chrono::duration<double, std::milli>;
    EXPECT_GT(Milliseconds(std::chrono::steady_clock::now() - start).count(), Milliseconds(waiting.limit).count())
        << "ms: the listing was not slower than the limit";
    EXPECT_EQ(listing.entries().size(), 3000);

    const create::RunResult run = lanes.call('k', create::CreationJob{{"SONG"}}, waiting);
    EXPECT_EQ(platform::toInt(run.failure), 0);
    EXPECT_EQ(run.made, std::vector<std::string>{"SONG"});
    EXPECT_EQ(run.rootFolders.size(), 3001u);
}

// A mount put over a drive's root while a run is on it, even the same
// folder mounted there again, leaves the root in hand behind what the
// drive's mount point shows: nothing more is made through it. The run
// learns of it from the system (a root opened without a watch), from the
// mount table's watch, or when it asks once more at its end.
TEST(MountedDuringARun, AMountOverTheDrivesRootStopsTheRun)
{
    enum class Way { System, Watch, AtTheEnd };
    for (const Way way : {Way::System, Way::Watch, Way::AtTheEnd}) {
        SCOPED_TRACE(static_cast<int>(way));
        testsupport::BindMount volume;
        if (!volume.ok())
            MOKRAN_FIXTURE_MISSING(volume.error());
        const platform::Drive drive = driveAt('d', volume.path());
        const auto watch = std::make_shared<platform::MountWatch>();
        platform::MountCheck known(way == Way::System ? nullptr : watch);
        platform::FolderRoot root = platform::openDriveRoot(drive, &known);
        EXPECT_EQ(root.makeFolder("SONG").outcome, platform::FolderOutcome::Made);

        const std::uint64_t before = watch->changes();
        testsupport::BindMount over(volume.path(), volume.path());
        ASSERT_TRUE(over.ok()) << over.error();
        if (way == Way::AtTheEnd) {
            EXPECT_EQ(platform::toInt(root.driveGone()), 15);
            continue;
        }
        if (way == Way::Watch) {
            ASSERT_TRUE(watch->watching());
            for (int i = 0; i < 1000 && watch->changes() == before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_NE(watch->changes(), before) << "the watch never told of the new mount";
        }
        const platform::FolderResult next = root.makeFolder("D1");
        EXPECT_EQ(next.outcome, platform::FolderOutcome::DriveGone);
        EXPECT_EQ(platform::toInt(next.code), 15);
        over.unmount();
        EXPECT_FALSE(fs::exists(volume.path() / "D1")) << "a folder was made through the root left behind";
    }
}

// The read calls this thread has made so far, as the system counts them.
long long readCallsOfThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    for (std::string line; std::getline(io, line);) {
        if (line.rfind("syscr: ", 0) == 0)
            return std::stoll(line.substr(7));
    }
    return -1;
}

// A mount that comes and goes elsewhere during a run (a stick plugged in):
// the next folder looks at the drive's mount once, and the folders after it
// do not read the mount table again, as the read calls show.
TEST(MountedDuringARun, AMountChangeElsewhereIsLookedAtOnce)
{
    testsupport::BindMount volume;
    if (!volume.ok())
        MOKRAN_FIXTURE_MISSING(volume.error());
    const platform::Drive drive = driveAt('d', volume.path());
    const auto watch = std::make_shared<platform::MountWatch>();
    ASSERT_TRUE(watch->watching());
    platform::MountCheck known(watch);
    platform::FolderRoot root = platform::openDriveRoot(drive, &known);
    EXPECT_EQ(root.makeFolder("SONG").outcome, platform::FolderOutcome::Made);

    long long before = readCallsOfThisThread();
    ASSERT_TRUE(platform::mountIdentityAt(volume.path()));
    const long long oneTableRead = readCallsOfThisThread() - before - 1; // less the count's own
    ASSERT_GT(oneTableRead, 0);

    const std::uint64_t changes = watch->changes();
    {
        const testsupport::BindMount passing;
        ASSERT_TRUE(passing.ok()) << passing.error();
    }
    for (int i = 0; i < 1000 && watch->changes() == changes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(watch->changes(), changes) << "the watch never told of the mount";

    before = readCallsOfThisThread();
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(root.makeFolder("F" + std::to_string(100 + i)).outcome, platform::FolderOutcome::Made);
    const long long reads = readCallsOfThisThread() - before - 1;
    EXPECT_LE(reads, oneTableRead) << "20 folders read the mount table " << reads / oneTableRead << " times";
}

// A drive unmounted while the run's last folder is being made (umount -l
// of a busy disk): the folder was made through the root in hand, before
// anything could tell, and the run asks the system once more at its end
// instead of reporting the drive complete. (A mount put over the root has to
// wait for the folder's making, which holds the root's lock in the kernel.)
TEST(MountedDuringARun, ADriveUnmountedDuringTheLastFolderFailsTheRun)
{
    testsupport::FaultyFs disk({"mkdirhold:D1:gate"});
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    const platform::Drive drive = driveAt('d', disk.mountPoint());
    // What the lanes give a drive's calls: a mount check told by the watch.
    const auto known = std::make_shared<platform::MountCheck>(std::make_shared<platform::MountWatch>());
    platform::Progress progress;
    create::RunResult result;
    // The run ends once the gate is there, whatever this test found.
    struct Run {
        fs::path gate;
        std::thread thread;
        void finish()
        {
            testsupport::writeBytes(gate, "");
            if (thread.joinable())
                thread.join();
        }
        ~Run() { finish(); }
    } run{disk.backing() / "gate", std::thread([&] {
              result = create::CreationJob{{"SONG", "D1"}}(platform::CheckedRoot{drive, known}, progress);
          })};

    bool holding = false;
    for (int i = 0; i < 10000 && !holding; ++i) {
        holding = fs::exists(disk.backing() / "D1");
        if (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(holding) << "the run never reached its last folder";
    // With the system call itself: the umount command would look at the
    // mount point, which waits on the filesystem's daemon, busy with D1.
    ASSERT_EQ(::umount2(disk.mountPoint().c_str(), MNT_DETACH), 0) << std::strerror(errno);
    run.finish();

    EXPECT_EQ(result.made, (std::vector<std::string>{"SONG", "D1"}));
    EXPECT_EQ(platform::toInt(result.failure), 15) << "a run whose drive went was reported complete";
}

// The watch sleeps until the kernel marks the table changed: kept while
// nothing is mounted, as for as long as a window is open, it takes next to no
// processor time. (A thread that spins takes a whole processor; on a machine
// busy with eight others, still a fifth of one.)
TEST(MountWatch, TakesNoProcessorTimeWhileNoMountChanges)
{
    const auto processorTime = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    const platform::MountWatch watch;
    ASSERT_TRUE(watch.watching());
    const auto before = processorTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(processorTime() - before);
    EXPECT_LT(used.count(), 100) << "the watch kept a processor busy for " << used.count() << " ms in 1.5 s";
}

// A filesystem that answers nothing but "interrupted" (EINTR) for a name:
// each call on it is made again a bounded number of times, then fails, so
// that a run stops there instead of keeping a processor busy for good.
TEST(Folders, ACallInterruptedTimeAfterTimeFailsInsteadOfSpinning)
{
    testsupport::FaultyFs disk({"lookup:SONG:" + std::to_string(EINTR) + ":0"});
    if (!disk.mount())
        MOKRAN_FIXTURE_MISSING(disk.error());
    platform::FolderRoot root(disk.mountPoint());
    const platform::FolderResult made = root.makeFolder("SONG");
    EXPECT_EQ(made.outcome, platform::FolderOutcome::Failed);
    EXPECT_NE(made.code, platform::IoCode::None);
    EXPECT_FALSE(fs::exists(disk.backing() / "SONG"));
    EXPECT_EQ(root.makeFolder("D1").outcome, platform::FolderOutcome::Made) << "another name is not held up";
}

// The cases both systems share are in common/test_folder_root.cpp; these
// are Linux's own codes (Windows gives 267 and 3).
TEST(Folders, OpeningAFolderThatCannotBeEnteredThrowsTheMappedCode)
{
    TempDir scratch;
    makeFile(scratch.path() / "file");
    const std::pair<fs::path, int> cases[] = {
        {scratch.path() / "file", 3},
        {scratch.path() / "missing" / "deeper", 2},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(ioCode([&path = path] { platform::FolderRoot{path}; }), code) << path;
}

namespace {

using testsupport::MakeFolderCase;

std::function<std::shared_ptr<void>(const fs::path&, std::string&)> withLink(const char* name, const char* to)
{
    return [name, to](const fs::path& root, std::string&) {
        fs::create_directory(root / "Here");
        makeFile(root / "Taken");
        fs::create_symlink(root / to, root / name);
        return nullptr;
    };
}

// A read-only volume in place of the root, holding the folder There.
std::shared_ptr<void> readOnlyVolume(const fs::path& root, std::string& unmade)
{
    auto volume = std::make_shared<LoopMount>("ext4", 8, "", "", root);
    if (volume->ok()) {
        makeFolders(root, {"Seen", "There"});
        if (volume->remountReadOnly())
            return volume;
        unmade = "cannot remount a volume read-only";
    } else {
        unmade = volume->error();
    }
    return nullptr;
}

// clang-format off
const MakeFolderCase linuxCases[] = {
    {"AMissingFolderInThePath", {}, {}, "Missing/Deeper", platform::FolderOutcome::Failed, 2},
    {"ADanglingLink", withLink("Dangling", "nowhere"), {}, "Dangling", platform::FolderOutcome::Failed, 183},
    {"ALinkToAFile", withLink("LinkToFile", "Taken"), {}, "LinkToFile", platform::FolderOutcome::Failed, 183},
    {"ALinkToAFolder", withLink("LinkToHere", "Here"), {}, "LinkToHere", platform::FolderOutcome::AlreadyFolder, 0},
    {"AReadOnlyVolume", readOnlyVolume, {}, "Music", platform::FolderOutcome::Failed, 19},
    {"AFolderOnAReadOnlyVolume", readOnlyVolume, {}, "There", platform::FolderOutcome::AlreadyFolder, 0},
};
// clang-format on

} // namespace

INSTANTIATE_TEST_SUITE_P(Linux, MakeFolder, ::testing::Combine(::testing::ValuesIn(linuxCases), ::testing::Bool()),
                         testsupport::makeFolderRowName);

// A drive's root is only used while it is the drive the table read: the
// table of faults a drive meets after start-up.
struct DriveRootCase {
    const char* name;
    // Puts the fault in place; spare is an empty folder to mount on.
    std::function<bool(LoopMount& volume, LoopMount& other, const fs::path& spare)> fault;
    int code; // 0: opens
};

void PrintTo(const DriveRootCase& c, std::ostream* out)
{
    *out << c.name;
}

class DriveRoot : public ::testing::TestWithParam<DriveRootCase> {};

// The mount ID of what is mounted on a folder now, as the system gives it;
// 0 when it cannot tell.
std::uint64_t mountIdOf(const fs::path& folder)
{
    struct statx stx {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &stx) != 0 || (stx.stx_mask & STATX_MNT_ID) == 0)
        return 0;
    return stx.stx_mnt_id;
}

TEST_P(DriveRoot, OpensOnlyTheDriveTheTableRead)
{
    const DriveRootCase& c = GetParam();
    LoopMount volume("ext4", 8);
    LoopMount other("ext4", 8);
    if (!volume.ok() || !other.ok())
        MOKRAN_FIXTURE_MISSING(volume.error() + other.error());
    const TempDir spare;
    // Undoes what the fault mounted or linked, before the volumes go.
    struct Tidy {
        fs::path mountPoint, spare;
        ~Tidy()
        {
            testsupport::unbind(spare);
            // A fault may stack several mounts there.
            for (int i = 0; i < 100 && testsupport::run("umount " + testsupport::shellQuoted(mountPoint)) == 0; ++i) {}
            if (fs::is_symlink(mountPoint))
                fs::remove(mountPoint);
        }
    } tidy{volume.mountPoint(), spare.path()};
    makeFolders(volume.mountPoint(), {"OnTheDrive"});
    const platform::Drive drive = driveAt('d', volume.mountPoint());
    ASSERT_FALSE(drive.identity.source.empty());
    // Opened once before, as the drive's earlier calls do: what that learnt
    // of the mount is not taken on trust after the change.
    platform::MountCheck known;
    ASSERT_NO_THROW(platform::openDriveRoot(drive, &known));
    ASSERT_TRUE(c.fault(volume, other, spare.path()));

    int code = 0;
    std::vector<std::string> names;
    try {
        names = platform::openDriveRoot(drive, &known).visibleSubfolders();
    } catch (const platform::IoError& e) {
        code = platform::toInt(e.code());
    }
    EXPECT_EQ(code, c.code);
    if (code == 0) {
        EXPECT_NE(std::find(names.begin(), names.end(), "OnTheDrive"), names.end());
    }

    // A run on it makes nothing anywhere.
    platform::Progress progress;
    const auto before = fs::exists(volume.mountPoint())
        ? std::distance(fs::directory_iterator(volume.mountPoint()), fs::directory_iterator())
        : 0;
    EXPECT_EQ(platform::toInt(create::CreationJob{{"SONG"}}(platform::CheckedRoot{drive, nullptr}, progress).failure),
              c.code);
    // With no folder set chosen too: the box of a drive that is gone, not the completion.
    EXPECT_EQ(platform::toInt(create::CreationJob{{}}(platform::CheckedRoot{drive, nullptr}, progress).failure), c.code)
        << "a run with nothing to make";
    if (c.code != 0) {
        EXPECT_FALSE(fs::exists(other.mountPoint() / "SONG"));
        EXPECT_FALSE(fs::exists(volume.mountPoint() / "SONG"));
        EXPECT_FALSE(fs::exists(spare.path() / "SONG"));
        const auto after = fs::exists(volume.mountPoint())
            ? std::distance(fs::directory_iterator(volume.mountPoint()), fs::directory_iterator())
            : 0;
        EXPECT_EQ(after, before);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, DriveRoot, ::testing::Values(
    DriveRootCase{"StillMounted", [](LoopMount&, LoopMount&, const fs::path&) { return true; }, 0},
    DriveRootCase{"UnmountedFolderLeft",
                  [](LoopMount& v, LoopMount&, const fs::path&) { v.unmount(); return !v.ok(); }, 15},
    DriveRootCase{"UnmountedLazily",
                  [](LoopMount& v, LoopMount&, const fs::path&) { v.unmount(true); return !v.ok(); }, 15},
    DriveRootCase{"MountedAgain",
                  [](LoopMount& v, LoopMount&, const fs::path&) { v.unmount(); return v.mountAgain(); }, 0},
    DriveRootCase{"AnotherVolumeThere",
                  [](LoopMount& v, LoopMount& o, const fs::path&) {
                      v.unmount();
                      return testsupport::run("mount --bind " + testsupport::shellQuoted(o.mountPoint()) + " " +
                                              testsupport::shellQuoted(v.mountPoint())) == 0;
                  },
                  15},
    // Mount IDs are reused: the next mount made after an unmount takes the
    // lowest free one. Another volume under the very ID the drive's mount
    // had (mounts stacked there take the free IDs below it first).
    DriveRootCase{"AnotherVolumeThereUnderItsMountId",
                  [](LoopMount& v, LoopMount& o, const fs::path&) {
                      const std::uint64_t id = mountIdOf(v.mountPoint());
                      v.unmount();
                      // With the system call itself, at once: another test's mount could take the ID meanwhile.
                      for (int i = 0; i < 200; ++i) {
                          if (::mount(o.mountPoint().c_str(), v.mountPoint().c_str(), nullptr, MS_BIND, nullptr) != 0)
                              return false;
                          if (mountIdOf(v.mountPoint()) == id)
                              return true;
                      }
                      return false;
                  },
                  15},
    DriveRootCase{"ALinkToAnotherVolumeInItsPlace",
                  [](LoopMount& v, LoopMount& o, const fs::path&) {
                      v.unmount();
                      fs::remove(v.mountPoint());
                      fs::create_directory_symlink(o.mountPoint(), v.mountPoint());
                      return true;
                  },
                  15},
    // The same volume, but not at the drive's mount point: the check of the
    // volume alone would take it.
    DriveRootCase{"ALinkToTheSameVolumeMountedElsewhere",
                  [](LoopMount& v, LoopMount&, const fs::path& spare) {
                      if (testsupport::run("mount --bind " + testsupport::shellQuoted(v.mountPoint()) + " " +
                                           testsupport::shellQuoted(spare)) != 0)
                          return false;
                      v.unmount();
                      fs::remove(v.mountPoint());
                      fs::create_directory_symlink(spare, v.mountPoint());
                      return true;
                  },
                  15},
    // The same volume mounted again over itself, whole: still the drive.
    DriveRootCase{"TheSameVolumeStackedOnItself",
                  [](LoopMount& v, LoopMount&, const fs::path&) {
                      return testsupport::run("mount --bind " + testsupport::shellQuoted(v.mountPoint()) + " " +
                                              testsupport::shellQuoted(v.mountPoint())) == 0;
                  },
                  0},
    // A folder of the same volume mounted over it: same source, type and
    // device, but what is there is not the drive's root.
    DriveRootCase{"ASubfolderOfItBoundOverIt",
                  [](LoopMount& v, LoopMount&, const fs::path&) {
                      fs::create_directory(v.mountPoint() / "Inner");
                      return testsupport::run("mount --bind " + testsupport::shellQuoted(v.mountPoint() / "Inner") +
                                              " " + testsupport::shellQuoted(v.mountPoint())) == 0;
                  },
                  15}),
    [](const ::testing::TestParamInfo<DriveRootCase>& test) { return std::string(test.param.name); });
// clang-format on
