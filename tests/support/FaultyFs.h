#pragma once

#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A FUSE filesystem over a temp folder (the backing folder) that fails where
// its rules say, as a failing disk or a flaky share does (the rules are
// listed in FaultyFsDaemon.cpp: "lookup:MOKRAN.cfg:5:1", "read:mountinfo:5",
// "readdir:5"; errors by number). Whatever is put in the backing folder before
// the mount shows through it. Unmounted and its daemon ended at the end of
// its scope, also when a test fails. When it cannot be mounted, ok() is false
// and error() says why.
class FaultyFs {
public:
    explicit FaultyFs(std::vector<std::string> rules);
    ~FaultyFs();
    FaultyFs(const FaultyFs&) = delete;
    FaultyFs& operator=(const FaultyFs&) = delete;

    // Mounts it, with what the backing folder holds now (true on success).
    bool mount();
    bool ok() const noexcept { return mounted_; }
    const std::string& error() const noexcept { return error_; }
    const std::filesystem::path& backing() const noexcept { return backing_; }
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }

private:
    TempDir dir_;
    std::filesystem::path backing_;
    std::filesystem::path mountPoint_;
    std::vector<std::string> rules_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
    std::string error_;
};

} // namespace testsupport
