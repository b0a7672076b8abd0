#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One mount as the probe sees it. The views live as long as the call that
// hands them out; copy what must be kept.
struct MountedVolume {
    std::string_view mountPoint; // unescaped, "/media/x y"
    std::string_view source;     // "/dev/sdb1", "server:/export", "" when none
    std::string_view fsType;     // "ext4", "fuse.sshfs"
    dev_t device = 0;            // major:minor of the mountinfo line
    std::string_view root;       // the volume's folder mounted there, "/" for its whole
};

// What the mount table needs from the live system. It is only ever asked
// about local mounts: a network mount is taken from the table alone, so a
// dead server cannot stall the caller.
class MountProbe {
public:
    virtual ~MountProbe() = default;
    // Whether the mount point is a folder (bind mounts of files are not drives).
    virtual bool isFolder(const MountedVolume& volume) const = 0;
    // The volume label as stored, any case; empty when none or unreadable.
    // Asked only for drives that show it (fixed and CD-ROM).
    virtual std::string volumeLabel(const MountedVolume& volume) const = 0;
    // The labels of several volumes, in their order. The table asks for all
    // its labels at once, so a probe can bound the time they take together.
    virtual std::vector<std::string> volumeLabels(const std::vector<MountedVolume>& volumes) const;
    // Whether the whole disk under a block-device-backed mount is removable.
    virtual bool isRemovable(const MountedVolume& volume) const = 0;
};

} // namespace platform
