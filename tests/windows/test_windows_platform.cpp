// The Windows form of the platform layer on the drives tests/windows/run.sh
// makes: the cases only Windows has (drive types, labels, network connection
// names, attributes, sharing modes, its own error codes).

#include "create/CreationJob.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/windows/WineDrives.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using platform::DriveKind;
using platform::FolderOutcome;
using namespace testsupport;
namespace wine = testsupport::wine;

namespace {

// What the system itself says when a folder is made in the root of letter.
int systemCodeOfMakingAFolderIn(char letter)
{
    // Asks the system directly by making a probe folder and removing it again, which gives 0. The
    // tests use the answer as the expected code where Windows and Wine differ.
    const fs::path probe = wine::rootOf(letter) / "Probe";
    if (::CreateDirectoryW(probe.c_str(), nullptr)) {
        ::RemoveDirectoryW(probe.c_str());
        return 0;
    }
    // Nothing may come between the failed call and this one, or the thread's last error could be
    // replaced.
    return static_cast<int>(::GetLastError());
}

// A handle another copy of the program would hold on the settings file.
HANDLE otherCopy(const fs::path& file, DWORD access)
{
    // The share mode admits other readers but no writers, and the file must already exist. The
    // caller closes the handle.
    return ::CreateFileW(file.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// Compares one reading of the table with what the fixture set up, then looks closer at three
// letters: a labelled volume, a share and a floppy drive.
TEST(WindowsDrives, TheTableGivesEachLetterItsKindLabelConnectionAndIdentity)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    const std::vector<platform::Drive> drives = platform::systemDrives();
    ASSERT_FALSE(drives.empty());
    // Checks the order of the whole table. Two equal letters side by side would still pass, as
    // is_sorted objects only to a smaller letter after a larger one.
    EXPECT_TRUE(
        std::is_sorted(drives.begin(), drives.end(), [](const auto& a, const auto& b) { return a.letter < b.letter; }));

    struct Case {
        char letter;
        DriveKind kind;
        const char* label;
    };
    // The label pointers stay valid because labelledName is a constant at namespace scope; the
    // c_str() of a temporary string would dangle here.
    const Case cases[] = {
        {'c', DriveKind::Fixed, ""},
        {wine::plainLetter, DriveKind::Fixed, ""},
        {wine::labelledLetter, DriveKind::Fixed, wine::labelledName.c_str()},
        {wine::readOnlyLetter, DriveKind::Fixed, ""},
        {wine::networkLetter, DriveKind::Remote, ""},
        {wine::cdLetter, DriveKind::CdRom, ""},
        {wine::floppyLetter, DriveKind::Removable, ""},
    };
    for (const Case& c : cases) {
        // Searches by letter and not by position, so the table may hold drives that are not listed
        // here.
        const auto drive =
            std::find_if(drives.begin(), drives.end(), [&c](const auto& d) { return d.letter == c.letter; });
        ASSERT_NE(drive, drives.end()) << c.letter;
        EXPECT_EQ(drive->kind, c.kind) << c.letter;
        EXPECT_EQ(drive->label, c.label) << c.letter;
        // std::toupper returns an int, hence the cast: the table's 'l' becomes 'L', and the
        // expected mount point is L:\.
        EXPECT_EQ(drive->mountPoint, wine::rootOf(static_cast<char>(std::toupper(c.letter)))) << c.letter;
    }

    const auto labelled = wine::systemDrive(wine::labelledLetter);
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->identity.source, "4D4B-0001");
    // No particular file system is required, only that its name was read.
    EXPECT_FALSE(labelled->identity.fsType.empty());
    EXPECT_TRUE(labelled->remoteHost.empty());

    // The connection name comes from the system's own record, as "\\server\share".
    const auto network = wine::systemDrive(wine::networkLetter);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->remoteHost, "nas");
    EXPECT_EQ(network->remoteShare, "projects");
    // Unescaped, this is \\nas\projects: the host and share of the two fields above, joined in one
    // string.
    EXPECT_EQ(network->identity.source, "\\\\nas\\projects");

    // A floppy drive is not asked anything: it would spin up.
    const auto floppy = wine::systemDrive(wine::floppyLetter);
    ASSERT_TRUE(floppy);
    EXPECT_TRUE(floppy->identity.source.empty());
}

// Goes from table entry to open root for a share and a local volume, then tries an entry whose
// letter has no drive.
TEST(WindowsDrives, EachDriveOfTheTableOpensAsItsOwnRoot)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    const auto network = wine::systemDrive(wine::networkLetter);
    ASSERT_TRUE(network);
    // The listing must match in full, so one more visible folder in the share's root would fail
    // the test.
    EXPECT_EQ(platform::openDriveRoot(*network).visibleSubfolders(), std::vector<std::string>{"Shared"});

    const auto readOnly = wine::systemDrive(wine::readOnlyLetter);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(platform::openDriveRoot(*readOnly).visibleSubfolders(), std::vector<std::string>{"There"});
    // Both sides are read separately, one at the mount point and one through the table, and must
    // agree while the disk is unchanged.
    EXPECT_EQ(platform::mountIdentityAt(readOnly->mountPoint), readOnly->identity);

    // A letter with no drive behind it.
    platform::Drive missing = *readOnly;
    // Letter and path are changed together, in the table's own form: lower case for the letter,
    // upper case in the path.
    missing.letter = 'q';
    missing.mountPoint = wine::rootOf('Q');
    // Opening throws 3, ERROR_PATH_NOT_FOUND, while reading the identity just comes back empty.
    EXPECT_EQ(ioCode([&] { platform::openDriveRoot(missing); }), 3);
    EXPECT_FALSE(platform::mountIdentityAt(missing.mountPoint));
}

// Follows one table entry through a change of disk: it opens, is refused while another volume has
// its letter, and opens again afterwards. The serial tells the two volumes apart.
TEST(WindowsDrives, AnotherDiskInTheSameLetterIsNotThatDrive)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    const auto before = wine::systemDrive(wine::swapLetter);
    ASSERT_TRUE(before);
    // Stops at once if the letter does not start on the first volume, since the checks below
    // depend on which serial was recorded.
    ASSERT_EQ(before->identity.source, "5A5A-000A");
    EXPECT_NO_THROW(platform::openDriveRoot(*before));
    {
        // The swap lasts as long as this object. Making and destroying it each wait over a second
        // for Wine to notice, so the test is slow by design.
        const wine::OtherDiskIn other(wine::swapLetter);
        ASSERT_TRUE(other.ok());
        // Read from the same path as before, so a different serial proves that the letter now
        // leads to the second volume.
        const auto now = platform::mountIdentityAt(before->mountPoint);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->source, "5A5A-000B");
        // 15 is ERROR_INVALID_DRIVE. The path exists and could be entered; it is the recorded
        // 5A5A-000A against the present 5A5A-000B that makes the open fail.
        EXPECT_EQ(ioCode([&] { platform::openDriveRoot(*before); }), 15);

        // The creation run makes nothing on the other disk.
        platform::Progress progress;
        // The job is built from the old entry and must meet the same refusal, given back as the
        // failure of its result, not as an exception.
        EXPECT_EQ(platform::toInt(create::CreationJob{*before, {"SONG"}, nullptr}(progress).failure), 15);
        // Looks at the second disk itself, which is still mapped here, to see that the refusal
        // came before any folder was made.
        EXPECT_FALSE(fs::exists(before->mountPoint / "SONG"));

        // A table read now knows the other disk and opens it.
        const auto after = wine::systemDrive(wine::swapLetter);
        // The new entry carries the second serial, so it opens where the old one was refused.
        ASSERT_TRUE(after);
        EXPECT_EQ(after->identity.source, "5A5A-000B");
        EXPECT_NO_THROW(platform::openDriveRoot(*after));
    }
    // The same entry as at the start, with no new reading of the table: the match depends on the
    // disk and not on how old the entry is.
    EXPECT_NO_THROW(platform::openDriveRoot(*before)) << "the first disk is back";
}

// Of five folders with different attributes, the two marked neither hidden nor system are listed;
// the other three must still be reported as present.
TEST(WindowsFolders, HiddenAndSystemFoldersAreLeftOutAndStillCountAsThere)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    TempDir scratch(wine::rootOf(wine::labelledLetter), "mokran-test-");
    const fs::path& r = scratch.path();
    const std::pair<const char*, DWORD> folders[] = {
        {"Plain", FILE_ATTRIBUTE_NORMAL},
        {"Kept", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"Secret", FILE_ATTRIBUTE_HIDDEN},
        {"Tools", FILE_ATTRIBUTE_SYSTEM},
        {"$RECYCLE.BIN", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    // The attributes are set after creation because create_directory takes none.
    for (const auto& [name, attributes] : folders) {
        ASSERT_TRUE(fs::create_directory(r / name));
        ASSERT_TRUE(::SetFileAttributesW((r / name).c_str(), attributes)) << name;
    }
    // Reads one attribute back first. If the volume dropped it, the listing below would fail for a
    // reason outside the code under test.
    ASSERT_NE(::GetFileAttributesW((r / "Secret").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    platform::FolderRoot root(r);
    std::vector<std::string> shown = root.visibleSubfolders();
    // Puts the names in a fixed order, as the system may list them in another.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Kept", "Plain"}));
    for (const char* name : {"Secret", "Tools", "$RECYCLE.BIN"})
        EXPECT_EQ(root.makeFolder(name).outcome, FolderOutcome::AlreadyFolder) << name;
    // A read-only folder cannot be removed on Windows, so Kept in particular must be back to
    // normal before scratch ends.
    for (const auto& [name, attributes] : folders)
        ::SetFileAttributesW((r / name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Works in one temporary folder holding a file and a subfolder, to cover both a taken name and
// paths that cannot be entered.
TEST(WindowsFolders, NamesCompareWithoutCaseAndTheSystemsOwnCodesComeBack)
{
    TempDir scratch;
    const fs::path& r = scratch.path();
    std::ofstream(r / "file") << "x";
    fs::create_directory(r / "Data");

    platform::FolderRoot root(r);
    // Only Data was made, so AlreadyFolder shows that DATA was matched to it regardless of case.
    EXPECT_EQ(root.makeFolder("DATA").outcome, FolderOutcome::AlreadyFolder);
    // The backslash makes this a path of two levels. Missing is not there, and makeFolder must
    // fail with 3 instead of creating it on the way.
    const platform::FolderResult deeper = root.makeFolder("Missing\\Deeper");
    EXPECT_EQ(deeper.outcome, FolderOutcome::Failed);
    EXPECT_EQ(platform::toInt(deeper.code), 3);
    EXPECT_FALSE(fs::exists(r / "Missing")) << "no intermediate folders";

    // Entering a file as a folder is "the directory name is invalid"; a
    // folder below a missing one is a path not found.
    EXPECT_EQ(ioCode([&] { platform::FolderRoot{r / "file"}; }), 267);
    EXPECT_EQ(ioCode([&] { platform::FolderRoot{r / "missing" / "deeper"}; }), 3);
}

// The working folder's drive is found whatever the case it is written in.
TEST(WindowsDrives, PathComponentsCompareWithoutCaseAsTheFileSystemsDo)
{
    // clang-format off
    const struct { const wchar_t* a; const wchar_t* b; bool same; } cases[] = {
        {L"C:", L"c:", true},
        {L"Users", L"USERS", true},
        {L"\u00e9t\u00e9", L"\u00c9T\u00c9", true}, // "été", "ÉTÉ"
        {L"Users", L"User", false},
        {L"stra\u00dfe", L"STRASSE", false},         // no expansion, as the file systems
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(platform::sameComponent(c.a, c.b), c.same) << fs::path(c.a).u8string();
}

// Both volumes must refuse the folder with the system's own code carried through unchanged, and
// must stay without it afterwards.
TEST(WindowsFolders, AReadOnlyOrFullVolumeRefusesNewFoldersWithTheSystemsCode)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    struct Case {
        char letter;
        int code;
    };
    // The first code is measured on the volume before the FolderRoot is tried; the second is
    // fixed, as 112 is ERROR_DISK_FULL.
    const Case cases[] = {
        // Windows says 19 (write-protected) for a read-only medium; Wine
        // says 5 for a read-only mount.
        {wine::readOnlyLetter, systemCodeOfMakingAFolderIn(wine::readOnlyLetter)},
        {wine::fullLetter, 112},
    };
    // Keeps the measured code honest: a volume that was writable after all would give 0 and be
    // caught here.
    EXPECT_TRUE(cases[0].code == 19 || cases[0].code == 5) << cases[0].code;
    for (const Case c : cases) {
        platform::FolderRoot root(wine::rootOf(c.letter));
        const platform::FolderResult result = root.makeFolder("SONG");
        EXPECT_EQ(result.outcome, FolderOutcome::Failed) << c.letter;
        EXPECT_EQ(platform::toInt(result.code), c.code) << c.letter;
        EXPECT_FALSE(fs::exists(wine::rootOf(c.letter) / "SONG")) << c.letter;
    }
    // There already exists on the read-only volume, so the answer is AlreadyFolder: the existing
    // name counts before the ban on writing.
    platform::FolderRoot readOnly(wine::rootOf(wine::readOnlyLetter));
    EXPECT_EQ(readOnly.makeFolder("There").outcome, FolderOutcome::AlreadyFolder);
}

// Plays two copies of the program on one file, first with the other copy holding it and then with
// this one. Each handle must be closed before the next step, or its share mode would spoil the
// later results.
TEST(WindowsSettings, TwoHandlesOnTheFileFollowTheSharingRule)
{
    TempDir dir;
    const fs::path file = settings::settingsPath(dir.path());
    settings::writeLanguage(dir.path(), text::English);
    // These are the expected bytes for English, compared with the file after the three refused
    // calls.
    const std::string before = settings::settingsBytes(text::English);

    // Another copy reading it: this one may read too, but not write.
    HANDLE reader = otherCopy(file, GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(settings::readLanguage(dir.path()), text::English);
    // Asks for write access that the open reader does not share, so it fails with 32,
    // ERROR_SHARING_VIOLATION.
    EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 32);
    ::CloseHandle(reader);

    // Another copy writing it: this one may do neither.
    HANDLE writer = otherCopy(file, GENERIC_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // Refused by this side's share mode: the other handle allows readers, but readLanguage does
    // not accept a writer beside it.
    EXPECT_EQ(ioCode([&] { settings::readLanguage(dir.path()); }), 32);
    EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 32);
    ::CloseHandle(writer);

    EXPECT_EQ(readBytes(file), before);
    // The settings file must be alone in its folder, so no refused write left a second file
    // behind.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"});

    // While this copy reads it, another copy cannot write it.
    std::optional<platform::File> reading = platform::File::openForReading(file);
    ASSERT_TRUE(reading);
    EXPECT_EQ(otherCopy(file, GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Releases the file; the write below succeeds only because no reader of this program is left
    // on it.
    reading->close();
    settings::writeLanguage(dir.path(), text::French);
    EXPECT_EQ(settings::readLanguage(dir.path()), text::French);
}

// A file marked read-only, hidden or system must survive an attempted change of language with its
// content and attribute-free neighbours as before.
TEST(WindowsSettings, FilesTheSystemWouldNotOverwriteStayAsTheyWere)
{
    TempDir dir;
    const fs::path file = settings::settingsPath(dir.path());
    const std::string before = settings::settingsBytes(text::English);
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        // Starts each round from a normal file in English. It depends on the reset at the end of
        // the round before.
        settings::writeLanguage(dir.path(), text::English);
        ASSERT_TRUE(::SetFileAttributesW(file.c_str(), attributes));
        // 5 is ERROR_ACCESS_DENIED, expected for all three attributes and not for the read-only
        // one alone.
        EXPECT_EQ(ioCode([&] { settings::writeLanguage(dir.path(), text::French); }), 5) << attributes;
        EXPECT_EQ(settings::readLanguage(dir.path()), text::English) << attributes;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MOKRAN.cfg"}) << attributes;
        ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    EXPECT_EQ(readBytes(file), before);
    // Replacing a file does not make its folder: gone is missing, so the code is 3,
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(ioCode([&] { platform::replaceFile(dir.path() / "gone" / "MOKRAN.cfg", "x"); }), 3);
}

// Both volumes already hold a settings file in English. Trying to store French must fail and leave
// that file whole.
TEST(WindowsSettings, AReadOnlyOrFullVolumeKeepsThePreviousFile)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    struct Case {
        char letter;
        int code;
    };
    for (const Case c :
         {Case{wine::readOnlyLetter, systemCodeOfMakingAFolderIn(wine::readOnlyLetter)}, Case{wine::fullLetter, 112}}) {
        const fs::path root = wine::rootOf(c.letter);
        // A snapshot of the root, compared again at the end, so a temporary file left by the
        // failed write would show.
        const std::set<std::string> names = namesIn(root);
        EXPECT_EQ(settings::readLanguage(root), text::English) << c.letter;
        EXPECT_EQ(ioCode([&] { settings::writeLanguage(root, text::French); }), c.code) << c.letter;
        // Compares the whole content, since a file cut short by the full volume could still exist
        // under its name.
        EXPECT_EQ(readBytes(settings::settingsPath(root)), settings::settingsBytes(text::English)) << c.letter;
        EXPECT_EQ(namesIn(root), names) << c.letter;
    }
}

// Covers the four answers of fileKind, then applies it to the path of the running program.
TEST(WindowsFiles, KindsAndTheExecutablesPath)
{
    TempDir dir;
    std::ofstream(dir.path() / "plain") << "x";
    EXPECT_EQ(platform::fileKind(dir.path() / "plain"), platform::FileKind::Regular);
    EXPECT_EQ(platform::fileKind(dir.path()), platform::FileKind::Folder);
    EXPECT_EQ(platform::fileKind(dir.path() / "missing"), platform::FileKind::None);
    // NUL is a Windows device and not an entry in the working folder, so it must be neither None
    // nor Regular.
    EXPECT_EQ(platform::fileKind("NUL"), platform::FileKind::Other);

    // The test executable is the one file sure to exist here, so its path can be checked without
    // any setup.
    const fs::path self = platform::executablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.extension(), ".exe");
    EXPECT_EQ(platform::fileKind(self), platform::FileKind::Regular);
}
