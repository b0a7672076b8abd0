#pragma once

// What makeFolder does with one name in a folder root, as a table of
// (arrangement, name -> outcome, code). The test and the rows both systems
// share are in common/test_folder_root.cpp; each system's own rows are in its
// own test files. Every row runs twice: on a root that makes before it looks (a
// fresh one) and on one that looks first (once a folder turned out to be
// there): both ways give the same.

#include "platform/Folders.h"
#include "platform/IoError.h"
#include "tests/support/Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace testsupport {

struct MakeFolderCase {
    const char* name;
    // Lays out the root before it is opened. It may put a volume of its own
    // there (holding a folder "Seen", as every root of the table does at
    // first) and hands back what holds it; unmade then says why it could not.
    std::function<std::shared_ptr<void>(const std::filesystem::path& root, std::string& unmade)> before;
    // Changes the root after it was opened, as another program would meanwhile.
    std::function<void(const std::filesystem::path& root)> meanwhile;
    std::string folder;
    platform::FolderOutcome outcome;
    int code;
};

inline void PrintTo(const MakeFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

// What the file system shows at a path: itself, and where links lead.
inline std::pair<std::filesystem::file_type, std::filesystem::file_type> whatIsAt(const std::filesystem::path& p)
{
    std::error_code ec;
    return {std::filesystem::symlink_status(p, ec).type(), std::filesystem::status(p, ec).type()};
}

class MakeFolder : public ::testing::TestWithParam<std::tuple<MakeFolderCase, bool>> {};

inline std::string makeFolderRowName(const ::testing::TestParamInfo<std::tuple<MakeFolderCase, bool>>& test)
{
    return std::string(std::get<0>(test.param).name) + (std::get<1>(test.param) ? "LookingFirst" : "MakingFirst");
}

} // namespace testsupport
