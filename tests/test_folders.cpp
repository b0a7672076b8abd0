/*
 * Tests how folder names are sorted, how a drive's folders are listed, and how folders are
 * entered, found and made, all against real directories. Most listing tests build a FolderListing
 * from drives made by driveAt, change the disk, call reread or pointAt and compare the entries,
 * the first of which is the drive's root path. Loop-mounted volumes serve where the filesystem
 * itself matters: attributes, a dead server, a read-only disk. Failures are compared as numbers,
 * either IoError codes or errno values.
 */
#include "drives/FolderListing.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/support/TempFs.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::LoopMount;
using testsupport::TempDir;

namespace {

platform::Drive driveAt(char letter, const fs::path& root)
{
    platform::Drive drive;
    drive.letter = letter;
    drive.kind = platform::DriveKind::Fixed;
    drive.text = std::string(1, letter) + ":";
    drive.root = root;
    return drive;
}

void makeFolders(const fs::path& root, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        fs::create_directory(root / name);
}

void makeFile(const fs::path& p)
{
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return.
    std::ofstream(p) << "x";
}

// The name of the first of names that directory enumeration gives.
std::string firstEnumerated(const fs::path& dir, std::initializer_list<const char*> names)
{
    // Enumeration order is unspecified, so a test cannot know beforehand whether "Data" or "data"
    // comes first. It asks the disk, relying on an unchanged folder being enumerated the same way
    // again.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        for (const char* name : names) {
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

// The IoError code pointAt throws, or 0 when it does not.
int pointAtCode(drives::FolderListing& listing, char letter)
{
    // Only IoError is turned into a number; another exception passes through and fails the test.
    try {
        listing.pointAt(letter);
    } catch (const platform::IoError& e) {
        return platform::toInt(e.code());
    }
    return 0;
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

TEST(SortedFolderNames, FollowsTheUserLocale)
{
    // The default locale is shared by the whole process. A default-constructed QLocale takes the
    // current default, and the destructor puts it back however the test is left, so later tests
    // sort as before.
    struct RestoreLocale {
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    const std::vector<std::string> names = {"Zebra", "\xc3\x84rlig", "apa"};

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // In English, A-umlaut counts as an "a", so the next letters decide: "p" comes before "r", and
    // "apa" before the accented name.
    EXPECT_EQ(drives::sortedFolderNames(names), listOf({"apa", "\xc3\x84rlig", "Zebra"}));
    // Swedish puts A-umlaut after Z.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(drives::sortedFolderNames(names), listOf({"apa", "Zebra", "\xc3\x84rlig"}));
}

TEST(FolderListing, RereadShowsNewFoldersInOrder)
{
    TempDir root;
    makeFolders(root.path(), {"Programs", "Data"});
    drives::FolderListing listing({driveAt('c', root.path())}, 'c');
    EXPECT_TRUE(listing.entries().isEmpty()) << "nothing is read before asked";

    listing.reread();
    EXPECT_EQ(listing.entries(), listOf({"c:\\", "Data", "Programs"}));

    // Digits sort before letters, so D7 is expected ahead of Data although the two share their
    // first letter.
    makeFolders(root.path(), {"SONG", "D5", "D3", "D1", "D7", "IN", "D2", "D6", "D4"});
    listing.reread();
    EXPECT_EQ(listing.entries(), listOf({"c:\\", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "Data", "IN",
                                         "Programs", "SONG"}));
}

TEST(FolderListing, ListsOnlyVisibleFoldersAndLinksToFolders)
{
    TempDir root;
    const fs::path r = root.path();
    // Having both "Data" and "data" needs a case-sensitive filesystem under the temporary folder.
    makeFolders(r, {"Data", "data", ".hidden", "Music"});
    makeFile(r / "notes.txt");
    fs::create_directory_symlink(r / "Music", r / "Sounds");
    // A link is judged by what it leads to: this one reaches a file and the next one nothing, so
    // neither is listed, while "Sounds" above reaches a folder and is.
    fs::create_symlink(r / "notes.txt", r / "NotesLink");
    fs::create_symlink(r / "nowhere", r / "Dangling");
    fs::create_directory_symlink(r / ".hidden", r / ".linkToHidden");

    // Of "Data" and "data" the one enumerated first is listed.
    const QString data = QString::fromStdString(firstEnumerated(r, {"Data", "data"}));
    drives::FolderListing listing({driveAt('d', r)}, 'd');
    listing.reread();
    EXPECT_EQ(listing.entries(), (QStringList{"d:\\", data, "Music", "Sounds"}));
}

TEST(FolderListing, RootWithOnlyHiddenFoldersGivesItsPathOnly)
{
    TempDir root;
    makeFolders(root.path(), {".x", ".config"});
    makeFile(root.path() / "file");
    drives::FolderListing listing({driveAt('e', root.path())}, 'e');
    listing.reread();
    EXPECT_EQ(listing.entries(), listOf({"e:\\"}));
}

TEST(FolderListing, LeavesOutHiddenAndSystemFoldersOfAnNtfsVolume)
{
    LoopMount volume("ntfs", 16);
    if (!volume.ok())
        GTEST_SKIP() << volume.error();
    const fs::path r = volume.mountPoint();
    makeFolders(r, {"$RECYCLE.BIN", "System Volume Information", "Music", "Secret", "Tools"});
    makeFile(r / "readme.txt");

    // Sets a folder's NTFS attributes through the extended attribute that ntfs-3g offers. The
    // value is four bytes, lowest first: 0x16 is stored as 16 00 00 00. Returns false with errno
    // set when that fails.
    const auto mark = [&r](const char* name, std::uint32_t attributes) {
        const unsigned char value[4] = {static_cast<unsigned char>(attributes),
                                        static_cast<unsigned char>(attributes >> 8),
                                        static_cast<unsigned char>(attributes >> 16),
                                        static_cast<unsigned char>(attributes >> 24)};
        return ::setxattr((r / name).c_str(), "system.ntfs_attrib", value, sizeof value, 0) == 0;
    };
    // 0x16 is 0x12 | 0x14, so these two folders are both hidden and system; the two after them
    // show that either mark alone is enough to leave a folder out.
    ASSERT_TRUE(mark("$RECYCLE.BIN", 0x16)) << std::strerror(errno);
    ASSERT_TRUE(mark("System Volume Information", 0x16));
    ASSERT_TRUE(mark("Secret", 0x12));  // hidden only
    ASSERT_TRUE(mark("Tools", 0x14));   // system only

    drives::FolderListing listing({driveAt('f', r)}, 'f');
    listing.reread();
    EXPECT_EQ(listing.entries(), listOf({"f:\\", "Music"}));
}

TEST(FolderListing, PointAtMovesToAnotherDriveAndIgnoresTheSameInOtherCase)
{
    TempDir first;
    TempDir second;
    makeFolders(first.path(), {"One"});
    makeFolders(second.path(), {"Two", "Three"});
    drives::FolderListing listing({driveAt('c', first.path()), driveAt('d', second.path())}, 'c');
    listing.reread();

    listing.pointAt('d');
    EXPECT_EQ(listing.listedDrive(), 'd');
    EXPECT_EQ(listing.entries(), listOf({"d:\\", "Three", "Two"}));

    // The same drive: what was read last stays, even though the root changed.
    makeFolders(second.path(), {"Four"});
    // Drive letters are compared without regard to case, so 'D' is the drive already listed:
    // nothing is read, "Four" stays unseen and the listed letter remains 'd'.
    listing.pointAt('D');
    EXPECT_EQ(listing.listedDrive(), 'd');
    EXPECT_EQ(listing.entries(), listOf({"d:\\", "Three", "Two"}));

    // A real move takes the letter as passed, so the root path reads "C:\" although the table has
    // 'c'.
    listing.pointAt('C');
    EXPECT_EQ(listing.entries(), listOf({"C:\\", "One"}));
    // Coming back from another drive reads the root anew, which is when "Four" appears.
    listing.pointAt('d');
    EXPECT_EQ(listing.entries(), listOf({"d:\\", "Four", "Three", "Two"}));
}

TEST(FolderListing, PointAtADriveThatCannotBeEnteredKeepsTheListing)
{
    TempDir good;
    makeFolders(good.path(), {"Stay"});
    TempDir scratch;
    const fs::path removed = scratch.path() / "removed";
    fs::create_directory(removed);
    fs::remove(removed);
    const fs::path file = scratch.path() / "file";
    makeFile(file);

    LoopMount volume("ext4", 8);
    const bool mounted = volume.ok();
    fs::path unmounted;
    // The folder is made inside the volume, so detaching the volume takes it away and leaves its
    // path leading nowhere. Without a mount the path stays empty and its case is not run.
    if (mounted) {
        unmounted = volume.mountPoint() / "Share";
        fs::create_directory(unmounted);
        volume.detach();
    }

    drives::FolderListing listing({driveAt('c', good.path()), driveAt('g', removed), driveAt('h', file),
                                   driveAt('i', unmounted), driveAt('j', file / "below")},
                                  'c');
    listing.reread();
    const QStringList before = listing.entries();

    struct Case {
        char letter;
        int code;
        const char* what;
    };
    // A root that is missing gives 2, one that is a file or lies below a file gives 3, and a
    // letter without a drive gives 15.
    const Case cases[] = {
        {'g', 2, "root removed"},
        {'h', 3, "root is a file"},
        {'j', 3, "root below a file"},
        {'i', 2, "volume unmounted since"},
        {'q', 15, "letter not in the table"},
    };
    for (const Case& c : cases) {
        // A missing mount fails the test here instead of skipping it, and the remaining cases
        // still run.
        if (c.letter == 'i' && !mounted) {
            ADD_FAILURE() << "no ext4 loop mount: " << volume.error();
            continue;
        }
        EXPECT_EQ(pointAtCode(listing, c.letter), c.code) << c.what;
        // A failed move must change nothing: both the listed drive and its entries are checked
        // after each case, so one failure cannot leak into the next.
        EXPECT_EQ(listing.listedDrive(), 'c') << c.what;
        EXPECT_EQ(listing.entries(), before) << c.what;
    }
}

// The ntfs-3g process serving the mount on mountPoint, or -1.
pid_t ntfsServerOf(const fs::path& mountPoint)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Only the all-digit names in /proc are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline");
        std::vector<std::string> args;
        // The arguments in cmdline are separated by NUL bytes. Kernel threads have an empty
        // cmdline and so give no arguments, which is checked before args[0] is used.
        for (std::string arg; std::getline(file, arg, '\0');)
            args.push_back(arg);
        if (args.empty() || args[0].find("ntfs-3g") == std::string::npos)
            continue;
        // The mount point has to be a whole argument, so a server of another mount whose path
        // merely contains this one is not taken.
        if (std::find(args.begin() + 1, args.end(), mountPoint.string()) != args.end())
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

TEST(FolderListing, PointAtANetworkLikeDriveWhoseServerIsGoneGivesCode53)
{
    TempDir good;
    makeFolders(good.path(), {"Stay"});
    LoopMount volume("ntfs", 16);
    if (!volume.ok())
        GTEST_SKIP() << volume.error();
    makeFolders(volume.mountPoint(), {"Music"});
    const pid_t server = ntfsServerOf(volume.mountPoint());
    // This has to come before the kill: given -1 as the process, kill would signal every process
    // the test is allowed to signal.
    if (server < 0)
        GTEST_SKIP() << "the ntfs-3g process of the mount was not found";
    // A FUSE mount whose server died answers ENOTCONN, as a share whose
    // server has gone does.
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    // errno means something only after stat has failed, hence the order of the two conditions.
    const auto gone = [&volume] {
        struct stat st {};
        return ::stat(volume.mountPoint().c_str(), &st) != 0 && errno == ENOTCONN;
    };
    // The kill takes effect some time after the call, so this polls up to 200 times, 10 ms apart,
    // about two seconds in all. If the mount still answers then, the expectations below fail.
    for (int i = 0; i < 200 && !gone(); ++i)
        ::usleep(10000);

    drives::FolderListing listing({driveAt('c', good.path()), driveAt('n', volume.mountPoint())}, 'c');
    listing.reread();
    EXPECT_EQ(pointAtCode(listing, 'n'), 53);
    EXPECT_EQ(listing.listedDrive(), 'c');
    EXPECT_EQ(listing.entries(), listOf({"c:\\", "Stay"}));
}

TEST(FolderListing, RereadOfAnUnreadableRootGivesItsPathOnly)
{
    TempDir scratch;
    const fs::path root = scratch.path() / "root";
    makeFolders(scratch.path(), {"root"});
    makeFolders(root, {"A", "B"});
    drives::FolderListing listing({driveAt('k', root)}, 'k');
    listing.reread();
    ASSERT_EQ(listing.entries(), listOf({"k:\\", "A", "B"}));

    // Unlike pointAt, reread does not throw when the root cannot be read: the old folders go and
    // the root path alone remains, whether the root is missing or, as further down, has become a
    // file.
    fs::remove_all(root);
    listing.reread();
    EXPECT_EQ(listing.entries(), listOf({"k:\\"}));

    makeFile(root);
    listing.reread();
    EXPECT_EQ(listing.entries(), listOf({"k:\\"}));
}

TEST(Folders, EnterFolderThrowsTheMappedCode)
{
    TempDir scratch;
    makeFile(scratch.path() / "file");
    EXPECT_NO_THROW(platform::enterFolder(scratch.path()));
    // The first part of a path that fails decides the code: below a missing folder it is still 2,
    // the same as for the missing folder itself.
    const std::pair<fs::path, int> cases[] = {
        {scratch.path() / "missing", 2},
        {scratch.path() / "file", 3},
        {scratch.path() / "missing" / "deeper", 2},
    };
    for (const auto& [path, code] : cases) {
        try {
            platform::enterFolder(path);
            // Reached only when nothing was thrown; the failure is recorded and the next path is
            // tried.
            ADD_FAILURE() << path << " was entered";
        } catch (const platform::IoError& e) {
            EXPECT_EQ(platform::toInt(e.code()), code) << path;
        }
    }
}

TEST(Folders, FolderExistsAndMakeFolder)
{
    TempDir scratch;
    const fs::path r = scratch.path();
    makeFile(r / "Taken");
    makeFolders(r, {"Here", ".hidden"});
    fs::create_directory_symlink(r / "Here", r / "LinkToHere");
    fs::create_symlink(r / "Taken", r / "LinkToFile");

    struct Case {
        const char* name;
        bool exists;
        int makeResult;
    };
    // Links are followed when asking whether a folder exists, but a taken name gives EEXIST
    // whatever it belongs to. So "LinkToFile" is no folder and yet cannot be made.
    const Case cases[] = {
        {"Taken", false, EEXIST},
        {"LinkToFile", false, EEXIST},
        {"Here", true, EEXIST},
        {".hidden", true, EEXIST},
        {"LinkToHere", true, EEXIST},
        {"Missing/Deeper", false, ENOENT},
        {"Taken/Below", false, ENOTDIR},
        {"New", false, 0},
    };
    platform::FolderRoot root(r);
    for (const Case& c : cases) {
        // Asked before makeFolder, because making "New" changes the answer: it is false here and
        // true after the loop, as the same root object knows the folders it made itself.
        EXPECT_EQ(root.hasFolder(c.name), c.exists) << c.name;
        EXPECT_EQ(root.makeFolder(c.name), c.makeResult) << c.name;
    }
    EXPECT_TRUE(root.hasFolder("New"));
    EXPECT_FALSE(fs::exists(r / "Missing")) << "no intermediate folders";
}

TEST(Folders, MakeFolderOnAReadOnlyVolumeGivesErofs)
{
    LoopMount volume("ext4", 8);
    if (!volume.ok())
        GTEST_SKIP() << volume.error();
    // Remounted before the FolderRoot is opened, so reading the root works and only making a
    // folder fails.
    ASSERT_TRUE(volume.remountReadOnly());
    platform::FolderRoot root(volume.mountPoint());
    EXPECT_EQ(root.makeFolder("Music"), EROFS);
    EXPECT_FALSE(root.hasFolder("Music"));

    // A root that cannot be opened fails every call with its own error.
    platform::FolderRoot gone(volume.mountPoint() / "gone");
    EXPECT_EQ(gone.makeFolder("Music"), ENOENT);
    EXPECT_FALSE(gone.hasFolder("Music"));
}

TEST(Folders, FolderRootAnswersFromTheNamesReadWhenOpened)
{
    // A small root is read once; a big one is asked name by name.
    for (const int extra : {0, 5000}) {
        SCOPED_TRACE(extra);
        TempDir scratch;
        const fs::path& r = scratch.path();
        for (int i = 0; i < extra; ++i)
            std::ofstream(r / ("file" + std::to_string(i)));
        fs::create_directory(r / "Early");
        platform::FolderRoot root(r);
        fs::create_directory(r / "Later");  // made by someone else meanwhile

        EXPECT_TRUE(root.hasFolder("Early"));
        // With extra 0 the answer comes from the names read at opening, so "Later" is unknown.
        // With 5000 files the disk is asked and "Later" is found.
        EXPECT_EQ(root.hasFolder("Later"), extra > 0);
        // hasFolderNow finds it in both cases, and makeFolder below gives EEXIST even where
        // hasFolder just said no. A false from hasFolder is therefore no promise that the name is
        // free.
        EXPECT_TRUE(root.hasFolderNow("Later"));
        EXPECT_EQ(root.makeFolder("Later"), EEXIST);
        EXPECT_EQ(root.makeFolder("Mine"), 0);
        EXPECT_TRUE(root.hasFolder("Mine"));
    }
}
