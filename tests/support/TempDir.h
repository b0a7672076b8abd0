#pragma once

#include <filesystem>

namespace testsupport {

// A fresh folder under the system temp folder (or in parent: a drive's
// root, say), removed with all its content at the end of its scope. Shared
// by the tests and the benchmarks, on Linux and on Windows.
class TempDir {
public:
    explicit TempDir(const char* prefix = "mokran-test-");
    TempDir(const std::filesystem::path& parent, const char* prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
