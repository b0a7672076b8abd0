#pragma once

#include "platform/linux/MountProbe.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The probe on the running system: sysfs for removable disks; for folders
// and labels, nothing that could wait on a FUSE daemon, a server or a disk
// on the caller's thread. A folder is told from cached attributes. A label
// comes from the FS_IOC_GETFSLABEL ioctl, then udev's /dev/disk/by-label
// links, then the device itself (libblkid); the mount point of a FUSE volume
// is never opened. What the kernel's caches answer is read at once; reads
// that may wait (a device, a mount point reached through a FUSE or network
// filesystem) go to one worker thread per batch, and a label that has not
// come within the probe's time is empty.
class SystemMountProbe final : public MountProbe {
public:
    // byLabel: udev's links named by label, only where udev runs.
    // labelTime: the longest the caller waits for one batch of labels.
    // blockDevices: sysfs's folder of block devices by number.
    explicit SystemMountProbe(std::filesystem::path byLabel = "/dev/disk/by-label",
                              std::chrono::milliseconds labelTime = std::chrono::milliseconds(1500),
                              std::filesystem::path blockDevices = "/sys/dev/block");
    bool isFolder(const MountedVolume& volume) const override;
    std::string volumeLabel(const MountedVolume& volume) const override;
    std::vector<std::string> volumeLabels(const std::vector<MountedVolume>& volumes) const override;
    bool isRemovable(const MountedVolume& volume) const override;

private:
    std::filesystem::path byLabel_;
    std::chrono::milliseconds labelTime_;
    std::filesystem::path blockDevices_;
};

} // namespace platform
