/*
 * Accepts a FUSE name alone or followed by a dot: "fuse.sshfs" matches, "fusectl" does not.
 */
#include "platform/linux/FileSystemType.h"

namespace platform {

bool isFuse(std::string_view fsType) noexcept
{
    for (const std::string_view fuse : {std::string_view("fuse"), std::string_view("fuseblk")}) {
        if (fsType.substr(0, fuse.size()) == fuse && (fsType.size() == fuse.size() || fsType[fuse.size()] == '.'))
            return true;
    }
    return false;
}

} // namespace platform
