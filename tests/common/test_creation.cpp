// The creation run's folder step, where Linux and Windows behave alike;
// each system's own cases are in its own test files.

#include "create/CreationJob.h"
#include "create/FolderSets.h"
#include "platform/Folders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;

// What another program does once the run has started counts at each
// folder's turn.
TEST(FolderMaker, StopsAtTheFirstFolderThatCannotBeMadeAndSaysWhy)
{
    TempDir scratch;
    const fs::path& r = scratch.path();
    platform::FolderRoot root(r);
    fs::create_directory(r / "D1");
    std::ofstream(r / "D2") << "x";

    platform::Progress progress;
    const create::RunResult result = create::makeFolders(root, {"SONG", "D1", "D2", "D3"}, progress);
    EXPECT_EQ(result.made, std::vector<std::string>{"SONG"});
    EXPECT_EQ(result.failed, "D2");
    EXPECT_EQ(result.failure, platform::IoCode::AlreadyExists);
    EXPECT_EQ(progress.steps(), 3u) << "one step per folder looked at";
    EXPECT_TRUE(fs::is_regular_file(r / "D2")) << "what was in the way stays";
    EXPECT_FALSE(fs::exists(r / "D3")) << "nothing is tried after the failure";
}

// The fixed folder sets, each as its check box offers it, in the order a run
// makes them.
TEST(FolderSets, EachSetItsCaptionAndNames)
{
    struct Set {
        std::string_view key;
        std::string_view caption;
        std::vector<std::string_view> names;
        bool chosenAtStart;
    };
    const Set expected[] = {
        {"defaultFolders", "SONG , D1...D7 , IN", {"SONG", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "IN"}, true},
        {"userFolders", "U1...U9", {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"}, false},
    };
    const auto& sets = create::folderSets();
    ASSERT_EQ(sets.size(), std::size(expected));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(sets[i].key, expected[i].key);
        EXPECT_EQ(sets[i].caption, expected[i].caption);
        EXPECT_EQ(sets[i].names, expected[i].names);
        EXPECT_EQ(sets[i].chosenAtStart, expected[i].chosenAtStart);
    }
    EXPECT_EQ(create::FSeriesCaption, "F001...Fxxx");
}

// A run takes the sets chosen, each by what it is, in the table's order,
// then the F-series up to the entry picked.
TEST(FolderSets, ARunTakesTheChosenSetsInOrderThenTheFSeries)
{
    const auto only = [](const std::set<std::string_view>& keys) {
        return [keys](const create::FolderSet& set) { return keys.count(set.key) > 0; };
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(create::chosenFolders(only({}), -1), Names{});
    EXPECT_EQ(create::chosenFolders(only({"userFolders"}), 1),
              (Names{"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9", "F001", "F002"}));
    const Names all = create::chosenFolders(only({"userFolders", "defaultFolders"}), create::FSeriesLast - 1);
    ASSERT_EQ(all.size(), 9u + 9u + 255u);
    EXPECT_EQ(all.front(), "SONG");
    EXPECT_EQ(all[8], "IN");
    EXPECT_EQ(all[9], "U1");
    EXPECT_EQ(all[18], "F001");
    EXPECT_EQ(all.back(), "F255");
}
