// The Windows drive table on the drives tests/windows/run.sh makes: drive
// types, labels, network connection names and identities, as only Windows
// has them.

#include "create/CreationJob.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/support/Files.h"
#include "tests/windows/WineDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;
using platform::DriveKind;
using namespace testsupport;
namespace wine = testsupport::wine;

// Reads the table once and looks up each expected letter in it, so extra drives do no harm while a
// missing one stops the test.
TEST(WindowsDrives, TheTableGivesEachLetterItsKindLabelConnectionAndIdentity)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    const std::vector<platform::Drive> drives = platform::systemDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_TRUE(
        std::is_sorted(drives.begin(), drives.end(), [](const auto& a, const auto& b) { return a.letter < b.letter; }));

    struct Case {
        char letter;
        DriveKind kind;
        const char* label;
    };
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
        const auto drive =
            std::find_if(drives.begin(), drives.end(), [&c](const auto& d) { return d.letter == c.letter; });
        // Ends the test here, because the checks below dereference the iterator.
        ASSERT_NE(drive, drives.end()) << c.letter;
        EXPECT_EQ(drive->kind, c.kind) << c.letter;
        EXPECT_EQ(drive->label, c.label) << c.letter;
        // Letters in the table are lower case but mount points are upper case: 'd' must come with
        // D:\.
        EXPECT_EQ(drive->mountPoint, wine::rootOf(static_cast<char>(std::toupper(c.letter)))) << c.letter;
    }

    const auto labelled = wine::systemDrive(wine::labelledLetter);
    ASSERT_TRUE(labelled);
    // A local volume is identified by its serial, written as two groups of four hex digits; the
    // share further down is identified by its connection name instead.
    EXPECT_EQ(labelled->identity.source, "4D4B-0001");
    EXPECT_FALSE(labelled->identity.fsType.empty());
    EXPECT_TRUE(labelled->remoteHost.empty());

    // The connection name comes from the system's own record, as "\\server\share".
    const auto network = wine::systemDrive(wine::networkLetter);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->remoteHost, "nas");
    EXPECT_EQ(network->remoteShare, "projects");
    EXPECT_EQ(network->identity.source, "\\\\nas\\projects");

    // A floppy drive is not asked anything: it would spin up.
    const auto floppy = wine::systemDrive(wine::floppyLetter);
    ASSERT_TRUE(floppy);
    EXPECT_TRUE(floppy->identity.source.empty());
}

// The subfolder listed in each root shows that the entry led to its own volume: Shared for the
// network drive, There for the read-only one.
TEST(WindowsDrives, EachDriveOfTheTableOpensAsItsOwnRoot)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    const auto network = wine::systemDrive(wine::networkLetter);
    ASSERT_TRUE(network);
    EXPECT_EQ(platform::openDriveRoot(*network).visibleSubfolders(), std::vector<std::string>{"Shared"});

    const auto readOnly = wine::systemDrive(wine::readOnlyLetter);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(platform::openDriveRoot(*readOnly).visibleSubfolders(), std::vector<std::string>{"There"});
    // A reading at the mount point alone must give the same identity as the table, or comparing
    // the two could not reveal a changed disk.
    EXPECT_EQ(platform::mountIdentityAt(readOnly->mountPoint), readOnly->identity);

    // A letter with no drive behind it.
    platform::Drive missing = *readOnly;
    missing.letter = 'q';
    missing.mountPoint = wine::rootOf('Q');
    // 3 is ERROR_PATH_NOT_FOUND. Asking for the identity gives an empty result instead of an
    // exception.
    EXPECT_EQ(ioCode([&] { platform::openDriveRoot(missing); }), 3);
    EXPECT_FALSE(platform::mountIdentityAt(missing.mountPoint));
}

// A Drive is a snapshot: it keeps the identity it was read with, and opening it must fail once its
// letter leads to a different volume.
TEST(WindowsDrives, AnotherDiskInTheSameLetterIsNotThatDrive)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    const auto before = wine::systemDrive(wine::swapLetter);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->identity.source, "5A5A-000A");
    EXPECT_NO_THROW(platform::openDriveRoot(*before));
    {
        // The destructor maps the first disk back at the closing brace, so whatever needs the
        // second disk has to stay inside this block.
        const wine::OtherDiskIn other(wine::swapLetter);
        ASSERT_TRUE(other.ok());
        const auto now = platform::mountIdentityAt(before->mountPoint);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->source, "5A5A-000B");
        // Letter and path still match, but 5A5A-000A is recorded and 5A5A-000B is found, so the
        // open fails with 15, ERROR_INVALID_DRIVE.
        EXPECT_EQ(ioCode([&] { platform::openDriveRoot(*before); }), 15);

        // The creation run makes nothing on the other disk.
        platform::Progress progress;
        // The job hands back the same code in its result's failure instead of throwing it.
        EXPECT_EQ(
            platform::toInt(create::CreationJob{{"SONG"}}(platform::CheckedRoot{*before, nullptr}, progress).failure),
            15);
        EXPECT_FALSE(fs::exists(before->mountPoint / "SONG"));

        // A table read now knows the other disk and opens it.
        const auto after = wine::systemDrive(wine::swapLetter);
        // Reading the table again is what accepts the new disk; the old entry stays tied to the
        // first one.
        ASSERT_TRUE(after);
        EXPECT_EQ(after->identity.source, "5A5A-000B");
        EXPECT_NO_THROW(platform::openDriveRoot(*after));
    }
    // The entry read at the start works again, since the serial it recorded is back behind the
    // letter.
    EXPECT_NO_THROW(platform::openDriveRoot(*before)) << "the first disk is back";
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
