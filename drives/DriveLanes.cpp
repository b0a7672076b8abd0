#include "drives/DriveLanes.h"

#include <stdexcept>

namespace drives {

std::shared_ptr<platform::MountCheck> DriveLanes::mountCheck(const platform::Drive& drive)
{
    Lane& lane = laneOf(drive.letter);
    if (!mountWatch_)
        mountWatch_ = std::make_shared<platform::MountWatch>();
    if (!lane.mount)
        lane.mount = std::make_shared<platform::MountCheck>(mountWatch_);
    return lane.mount;
}

DriveLanes::Lane& DriveLanes::laneOf(char letter)
{
    const int lower = std::tolower(static_cast<unsigned char>(letter));
    if (lower < 'a' || lower > 'z')
        throw std::logic_error("a drive letter is a letter");
    return lanes_[static_cast<std::size_t>(lower - 'a')];
}

} // namespace drives
