#pragma once

#include "platform/Drives.h"

#include <filesystem>
#include <vector>

namespace drives {

// The machine's drives as read once at start-up: facts only. The window owns
// the one table; the folder listing and the creation run use it, never a
// copy of their own.
class DriveTable {
public:
    explicit DriveTable(std::vector<platform::Drive> drives = {});
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;

    const std::vector<platform::Drive>& drives() const noexcept { return drives_; }

    // The drive of a letter, ignoring case, or nullptr.
    const platform::Drive* ofLetter(char letter) const;

    // The drive whose mount point holds path (the longest that is a prefix
    // of it, whole components), or nullptr.
    const platform::Drive* containing(const std::filesystem::path& path) const;

private:
    std::vector<platform::Drive> drives_;
};

} // namespace drives
