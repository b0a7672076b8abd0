// Folder roots and the creation run's folder step, where Linux and Windows
// behave alike; each system's own cases are in its own test files.

#include "create/CreationRun.h"
#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FolderOutcome;
using testsupport::ioCode;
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

TEST(FolderRoot, MakeFolderSaysWhatBecameOfIt)
{
    TempDir scratch;
    const fs::path& r = scratch.path();
    makeFile(r / "Taken");
    fs::create_directory(r / "Here");
    fs::create_directory(r / ".hidden");

    struct Case {
        std::string name;
        FolderOutcome outcome;
        int code;
    };
    // Made first, so the root starts out making before looking, then looks
    // first once something turned out to be there: both ways give the same.
    const Case cases[] = {
        {"New", FolderOutcome::Made, 0},
        {"Taken/Below", FolderOutcome::Failed, 3},
        {"Taken", FolderOutcome::Failed, 183},
        {"Here", FolderOutcome::AlreadyFolder, 0},
        {".hidden", FolderOutcome::AlreadyFolder, 0},
        {accented, FolderOutcome::Made, 0},
        {"Other", FolderOutcome::Made, 0},
        {"New", FolderOutcome::AlreadyFolder, 0},
        {accented, FolderOutcome::AlreadyFolder, 0},
    };
    platform::FolderRoot root(r);
    for (const Case& c : cases) {
        const platform::FolderResult result = root.makeFolder(c.name);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(platform::toInt(result.code), c.code) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(r / "Other"));
    EXPECT_TRUE(fs::is_directory(r / named(accented)));
    EXPECT_TRUE(fs::is_regular_file(r / "Taken"));
}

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

TEST(FolderRoot, AFolderThatCannotBeEnteredThrowsItsCode)
{
    TempDir scratch;
    makeFile(scratch.path() / "file");
    const std::pair<fs::path, int> cases[] = {
        {scratch.path() / "missing", 2},
        {scratch.path() / "file" / "below", 3},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(ioCode([&path = path] { platform::FolderRoot{path}; }), code) << path;
}

TEST(FolderMaker, StopsAtTheFirstFolderThatCannotBeMadeAndSaysWhy)
{
    TempDir scratch;
    const fs::path& r = scratch.path();
    fs::create_directory(r / "D1");
    makeFile(r / "D2");

    platform::FolderRoot root(r);
    platform::Progress progress;
    const create::RunResult result = create::makeFolders(root, {"SONG", "D1", "D2", "D3"}, progress);
    EXPECT_EQ(result.made, std::vector<std::string>{"SONG"});
    EXPECT_EQ(result.failed, "D2");
    EXPECT_EQ(result.failure, platform::IoCode::AlreadyExists);
    EXPECT_EQ(progress.steps(), 3u);
    EXPECT_FALSE(fs::exists(r / "D3")) << "nothing is tried after the failure";
}
