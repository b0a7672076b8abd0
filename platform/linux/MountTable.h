#pragma once

// The Linux drive table: mounted filesystems shown as lettered drives.
//
// The core is a pure function from a mount table in /proc/self/mountinfo
// form plus a MountProbe (the few facts that need the live system) to the
// drives. systemDrives() is drivesFromMountInfo("/proc/self/mountinfo",
// SystemMountProbe()); tests and benchmarks feed their own tables and probes.

#include "platform/Drives.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// What a mount is, for telling later whether it still is mounted there.
MountIdentity identityOf(const MountedVolume& volume);

// A mount as the system's mount table says now (a fresh reading each time:
// mounts come and go).
struct MountNow {
    std::string mountPoint;
    MountIdentity identity;
};

// The whole text of a mountinfo file. Throws IoError when it cannot be read
// to its end.
std::string mountInfoText(const std::filesystem::path& mountInfo);

// The mount with the given mount ID (statx's stx_mnt_id), or nullopt.
// Throws IoError when the table cannot be read.
std::optional<MountNow> mountWithId(std::uint64_t id);
// The same within the text of a mountinfo file.
std::optional<MountNow> mountWithIdIn(std::string_view mountInfo, std::uint64_t id);

// The last of the mounts stacked on mountPoint, or nullopt. Throws IoError
// when the table cannot be read.
std::optional<MountNow> topMountAt(const std::string& mountPoint);

// What the table needs from the live system. It is only ever asked about
// local mounts: a network mount is taken from the table alone, so a dead
// server cannot stall the caller.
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
    explicit SystemMountProbe(std::filesystem::path byLabel = "/dev/disk/by-label",
                              std::chrono::milliseconds labelTime = std::chrono::milliseconds(1500));
    bool isFolder(const MountedVolume& volume) const override;
    std::string volumeLabel(const MountedVolume& volume) const override;
    std::vector<std::string> volumeLabels(const std::vector<MountedVolume>& volumes) const override;
    bool isRemovable(const MountedVolume& volume) const override;

private:
    std::filesystem::path byLabel_;
    std::chrono::milliseconds labelTime_;
};

// The drives of a mountinfo file (c: .. z:, letter order), parsed once with
// libmount. Work is linear in the number of lines; the probe is asked at most
// once per question per mount and never about network mounts. A file that
// cannot be read throws IoError. To time the table itself, pass a probe that answers
// from memory: SystemMountProbe costs a few system calls per local drive.
std::vector<Drive> drivesFromMountInfo(const std::filesystem::path& mountInfo, const MountProbe& probe);

// The same for mountinfo text held in memory.
std::vector<Drive> drivesFromMountInfoText(const std::string& mountInfo, const MountProbe& probe);

// The server and share a network mount source names, the share written the
// Windows way: "//srv/share" -> {"srv", "share"}, "srv:/export/x" -> {"srv",
// "export\\x"}, "user@host:/path" -> {"host", "path"}, "https://host/dav" ->
// {"host", "dav"}. Both empty when the source names no server.
struct RemoteName {
    std::string host;
    std::string share;
};
RemoteName remoteName(std::string_view source);

} // namespace platform
