#pragma once

#include "platform/DriveLane.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/MountWatch.h"

#include <array>
#include <cctype>
#include <memory>
#include <utility>

namespace drives {

// The calls made on the machine's drives: one lane per drive letter (see
// platform::DriveLane), so any drive may stop answering, a local disk too (a
// failing device, an image file on a share, a mount point reached through a
// network mount), without holding the window or another drive. The window
// owns the one set of lanes; the folder listing and the creation run go
// through it.
class DriveLanes {
public:
    DriveLanes() = default;
    DriveLanes(const DriveLanes&) = delete;
    DriveLanes& operator=(const DriveLanes&) = delete;

    // Runs work on drive's lane within the waiting's time limit and returns
    // what it returns; throws what it throws, or IoError(SemaphoreTimeout).
    template <class Work>
    auto call(const platform::Drive& drive, Work work, const platform::Waiting& waiting)
    {
        return laneOf(drive.letter).calls.run(std::move(work), waiting);
    }

    // What the last call on drive learnt of its mount (see
    // platform::MountCheck): work that opens the drive's root takes it along.
    std::shared_ptr<platform::MountCheck> mountCheck(const platform::Drive& drive);

private:
    struct Lane {
        platform::DriveLane calls;                   // starts its thread at its first call
        std::shared_ptr<platform::MountCheck> mount; // made at the first call that asks for it
    };
    Lane& laneOf(char letter);

    std::array<Lane, 26> lanes_; // 'a' .. 'z'
    // Tells every drive's calls of mount changes; started with the first
    // call that asks for a mount check, not before the window shows.
    std::shared_ptr<platform::MountWatch> mountWatch_;
};

} // namespace drives
