// The creation run's folder step, where Linux and Windows behave alike;
// each system's own cases are in its own test files.

#include "create/CreationJob.h"
#include "platform/Folders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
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
