/*
 * Finds the lane of a drive letter and prepares the root its work will open. The watch is created
 * once and shared by the mount checks, each of which stays in its lane for later calls.
 */
#include "drives/DriveLanes.h"

#include "platform/IoError.h"

#include <cctype>
#include <stdexcept>

namespace drives {

platform::CheckedRoot DriveLanes::checkedRoot(char letter)
{
    const platform::Drive* drive = drives_.ofLetter(letter);
    if (drive == nullptr)
        throw platform::IoError(platform::IoCode::NoSuchDrive);
    Lane& lane = laneOf(letter);
    if (!mountWatch_)
        mountWatch_ = std::make_shared<platform::MountWatch>();
    if (!lane.mount)
        lane.mount = std::make_shared<platform::MountCheck>(mountWatch_);
    return {*drive, lane.mount};
}

DriveLanes::Lane& DriveLanes::laneOf(char letter)
{
    const int lower = std::tolower(static_cast<unsigned char>(letter));
    // Keeps the index within the 26 lanes; 'C' and 'c' both give 2.
    if (lower < 'a' || lower > 'z')
        throw std::logic_error("a drive letter is a letter");
    return lanes_[static_cast<std::size_t>(lower - 'a')];
}

} // namespace drives
