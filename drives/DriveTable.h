#pragma once

#include "platform/Drives.h"
#include "platform/TimeLimit.h"

#include <filesystem>
#include <vector>

namespace drives {

// The machine's drives as read once at start-up, and the calls made on each.
// The window owns the one table; the folder listing and the creation run
// use it, never a copy of their own.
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

    // Runs work on drive (one of this table's) within the waiting's time
    // limit, on the drive's own lane (see platform::DriveLane): any drive may
    // stop answering, a local disk too (a failing device, an image file on a
    // share, a mount point reached through a network mount).
    template <class Work>
    auto call(const platform::Drive& drive, Work work, const platform::Waiting& waiting) const
    {
        return lanes_[laneOf(drive)].run(std::move(work), waiting);
    }

private:
    std::size_t laneOf(const platform::Drive& drive) const;

    std::vector<platform::Drive> drives_;
    mutable std::vector<platform::DriveLane> lanes_; // one per drive, same order
};

} // namespace drives
