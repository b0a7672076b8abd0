// Folder roots, where Linux and Windows behave alike; each system's own
// cases are in its own test files.

#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/common/MakeFolderTable.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FolderOutcome;
using testsupport::ioCode;
using testsupport::MakeFolder;
using testsupport::TempDir;

namespace {

void makeFile(const fs::path& p)
{
    std::ofstream(p) << "x";
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// A name of the program's (UTF-8) as the system's path type takes it.
fs::path named(const std::string& utf8)
{
    return fs::u8path(utf8);
}

const std::string accented = "\xc3\x89t\xc3\xa9 \xe2\x9c\x93"; // "Été ✓"

} // namespace

namespace {

using testsupport::MakeFolderCase;

// Lays out the root with a folder or a file of that name.
std::function<std::shared_ptr<void>(const fs::path&, std::string&)> withFolder(const std::string& name)
{
    return [name](const fs::path& root, std::string&) {
        fs::create_directory(root / named(name));
        return nullptr;
    };
}

std::function<std::shared_ptr<void>(const fs::path&, std::string&)> withFile(const std::string& name)
{
    return [name](const fs::path& root, std::string&) {
        makeFile(root / named(name));
        return nullptr;
    };
}

// clang-format off
const MakeFolderCase sharedCases[] = {
    {"ANewFolder", {}, {}, "New", FolderOutcome::Made, 0},
    {"ANewAccentedName", {}, {}, accented, FolderOutcome::Made, 0},
    {"AFolderThere", withFolder("Here"), {}, "Here", FolderOutcome::AlreadyFolder, 0},
    {"AHiddenFolderThere", withFolder(".hidden"), {}, ".hidden", FolderOutcome::AlreadyFolder, 0},
    {"AnAccentedFolderThere", withFolder(accented), {}, accented, FolderOutcome::AlreadyFolder, 0},
    {"AFileThere", withFile("Taken"), {}, "Taken", FolderOutcome::Failed, 183},
    {"AFileInThePath", withFile("Taken"), {}, "Taken/Below", FolderOutcome::Failed, 3},
    // What another program does once the root is open counts at the folder's turn.
    {"AFolderMadeMeanwhile", {}, [](const fs::path& r) { fs::create_directory(r / "D3"); },
     "D3", FolderOutcome::AlreadyFolder, 0},
    {"AFolderRemovedMeanwhile", withFolder("D1"), [](const fs::path& r) { fs::remove(r / "D1"); },
     "D1", FolderOutcome::Made, 0},
    {"AFolderReplacedByAFileMeanwhile", withFolder("D2"),
     [](const fs::path& r) { fs::remove(r / "D2"); makeFile(r / "D2"); },
     "D2", FolderOutcome::Failed, 183},
};
// clang-format on

} // namespace

// Every row of the table, the shared ones here and each system's own in its
// own test files.
TEST_P(MakeFolder, SaysWhatBecameOfTheFolder)
{
    const auto& [c, looksFirst] = GetParam();
    const TempDir scratch;
    const fs::path& r = scratch.path();
    fs::create_directory(r / "Seen");
    std::string unmade;
    const std::shared_ptr<void> held = c.before ? c.before(r, unmade) : nullptr;
    if (!unmade.empty())
        MOKRAN_FIXTURE_MISSING(unmade);
    platform::FolderRoot root(r);
    if (looksFirst) {
        ASSERT_EQ(root.makeFolder("Seen").outcome, platform::FolderOutcome::AlreadyFolder);
    }
    if (c.meanwhile)
        c.meanwhile(r);
    const fs::path target = r / fs::u8path(c.folder);
    const fs::path first = r / *fs::u8path(c.folder).begin();
    const auto before = testsupport::whatIsAt(target);
    const auto firstBefore = testsupport::whatIsAt(first);

    const platform::FolderResult result = root.makeFolder(c.folder);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(platform::toInt(result.code), c.code);
    if (c.outcome == platform::FolderOutcome::Failed) {
        // Whatever was in the way, or missing on the way, is as it was.
        EXPECT_EQ(testsupport::whatIsAt(target), before);
        EXPECT_EQ(testsupport::whatIsAt(first), firstBefore);
    } else {
        EXPECT_TRUE(fs::is_directory(target));
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, MakeFolder, ::testing::Combine(::testing::ValuesIn(sharedCases), ::testing::Bool()),
                         testsupport::makeFolderRowName);

TEST(FolderRoot, ListsTheSubfoldersByTheirStoredNames)
{
    TempDir scratch;
    const fs::path& r = scratch.path();
    for (const std::string& name : {std::string("Data"), std::string("data2"), accented})
        fs::create_directory(r / named(name));
    makeFile(r / "notes.txt");
    fs::create_directory(r / "Data" / "Inner");

    const platform::FolderRoot root(r);
    EXPECT_EQ(sorted(root.visibleSubfolders()), sorted({"Data", "data2", accented}));

    TempDir empty;
    makeFile(empty.path() / "only-a-file");
    EXPECT_TRUE(platform::FolderRoot(empty.path()).visibleSubfolders().empty());
}

// Each system's own codes (a file opened as a folder, a folder below a
// missing one) are in its own test files.
TEST(FolderRoot, AFolderThatCannotBeEnteredThrowsItsCode)
{
    TempDir scratch;
    makeFile(scratch.path() / "file");
    const std::pair<fs::path, int> cases[] = {
        {scratch.path(), 0},
        {scratch.path() / "missing", 2},
        {scratch.path() / "file" / "below", 3},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(ioCode([&path = path] { platform::FolderRoot{path}; }), code) << path;
}
