// Folder roots on Windows, on the drives tests/windows/run.sh makes: the
// attributes and error codes only Windows has.

#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/windows/WineDrives.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using platform::FolderOutcome;
using namespace testsupport;
namespace wine = testsupport::wine;

// Listing and creating treat hidden folders differently: visibleSubfolders skips those marked
// hidden or system, while makeFolder still finds the name taken. Read-only and archive marks do
// not hide a folder.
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
    for (const auto& [name, attributes] : folders) {
        ASSERT_TRUE(fs::create_directory(r / name));
        ASSERT_TRUE(::SetFileAttributesW((r / name).c_str(), attributes)) << name;
    }
    // Confirms that the volume really stores the hidden attribute; without it, a wrong listing
    // below would say nothing about the filter.
    ASSERT_NE(::GetFileAttributesW((r / "Secret").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    platform::FolderRoot root(r);
    std::vector<std::string> shown = root.visibleSubfolders();
    // The order of the listing is not under test, so it is sorted before the comparison.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Kept", "Plain"}));
    for (const char* name : {"Secret", "Tools", "$RECYCLE.BIN"})
        EXPECT_EQ(root.makeFolder(name).outcome, FolderOutcome::AlreadyFolder) << name;
    // Windows does not remove a read-only folder such as Kept, so the attributes are reset before
    // scratch goes out of scope.
    for (const auto& [name, attributes] : folders)
        ::SetFileAttributesW((r / name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFolders, NamesCompareWithoutCaseAndTheSystemsOwnCodesComeBack)
{
    TempDir scratch;
    const fs::path& r = scratch.path();
    std::ofstream(r / "file") << "x";
    fs::create_directory(r / "Data");

    platform::FolderRoot root(r);
    EXPECT_EQ(root.makeFolder("DATA").outcome, FolderOutcome::AlreadyFolder);
    // makeFolder makes one level only and reports failure in its result: with Missing absent, the
    // system answers 3, path not found.
    const platform::FolderResult deeper = root.makeFolder("Missing\\Deeper");
    EXPECT_EQ(deeper.outcome, FolderOutcome::Failed);
    EXPECT_EQ(platform::toInt(deeper.code), 3);
    EXPECT_FALSE(fs::exists(r / "Missing")) << "no intermediate folders";

    // Entering a file as a folder is "the directory name is invalid"; a
    // folder below a missing one is a path not found.
    EXPECT_EQ(ioCode([&] { platform::FolderRoot{r / "file"}; }), 267);
    EXPECT_EQ(ioCode([&] { platform::FolderRoot{r / "missing" / "deeper"}; }), 3);
}

TEST(WindowsFolders, AReadOnlyOrFullVolumeRefusesNewFoldersWithTheSystemsCode)
{
    ASSERT_FALSE(wine::fixtureFolder().empty());
    struct Case {
        char letter;
        int code;
    };
    // The read-only code is found at run time by a plain CreateDirectoryW on the same volume, so
    // the test holds on Windows and Wine alike; 112 is ERROR_DISK_FULL.
    const Case cases[] = {
        // Windows says 19 (write-protected) for a read-only medium; Wine
        // says 5 for a read-only mount.
        {wine::readOnlyLetter, wine::systemCodeOfMakingAFolderIn(wine::readOnlyLetter)},
        {wine::fullLetter, 112},
    };
    // Guards the probe itself: had its folder been made, the code would be 0 and the volume not
    // read-only at all.
    EXPECT_TRUE(cases[0].code == 19 || cases[0].code == 5) << cases[0].code;
    for (const Case c : cases) {
        platform::FolderRoot root(wine::rootOf(c.letter));
        const platform::FolderResult result = root.makeFolder("SONG");
        EXPECT_EQ(result.outcome, FolderOutcome::Failed) << c.letter;
        EXPECT_EQ(platform::toInt(result.code), c.code) << c.letter;
        EXPECT_FALSE(fs::exists(wine::rootOf(c.letter) / "SONG")) << c.letter;
    }
    // A name that exists is reported as AlreadyFolder even where nothing can be written, not as
    // the volume's refusal.
    platform::FolderRoot readOnly(wine::rootOf(wine::readOnlyLetter));
    EXPECT_EQ(readOnly.makeFolder("There").outcome, FolderOutcome::AlreadyFolder);
}
