#pragma once

#include "drives/DriveTable.h"
#include "platform/DriveLane.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/MountWatch.h"

#include <array>
#include <memory>
#include <utility>

namespace drives {

// The calls made on the machine's drives: one lane per drive letter (see
// platform::DriveLane), so any drive may stop answering, a local disk too (a
// failing device, an image file on a share, a mount point reached through a
// network mount), without holding the window or another drive. The window
// owns the one set of lanes, on its one drive table; the folder listing and
// the creation run go through it.
class DriveLanes {
public:
    explicit DriveLanes(const DriveTable& drives) : drives_(drives) {}
    DriveLanes(const DriveLanes&) = delete;
    DriveLanes& operator=(const DriveLanes&) = delete;

    // Runs work(root, progress) on the lane of the drive of letter, within
    // the waiting's time limit, and returns what it returns; throws what it
    // throws, or IoError(SemaphoreTimeout). root is that drive's root with
    // what the last call on the drive learnt of its mount, for the work to
    // open (and so check) on the lane. A letter the table does not hold
    // throws IoError(NoSuchDrive) before anything runs. The work must own
    // what it uses: it may outlive the caller.
    template <class Work>
    auto call(char letter, Work work, const platform::Waiting& waiting)
    {
        return laneOf(letter).calls.run([root = checkedRoot(letter), work = std::move(work)](
                                            platform::Progress& progress) mutable { return work(root, progress); },
                                        waiting);
    }

    // Whether the table holds a drive of letter (ignoring case).
    bool knows(char letter) const { return drives_.ofLetter(letter) != nullptr; }

private:
    struct Lane {
        platform::DriveLane calls;                   // starts its thread at its first call
        std::shared_ptr<platform::MountCheck> mount; // made at its first call
    };
    Lane& laneOf(char letter);
    platform::CheckedRoot checkedRoot(char letter);

    const DriveTable& drives_;
    std::array<Lane, 26> lanes_; // 'a' .. 'z'
    // Tells every drive's calls of mount changes; started with the first
    // call, not before the window shows.
    std::shared_ptr<platform::MountWatch> mountWatch_;
};

} // namespace drives
