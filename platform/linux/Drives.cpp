#include "platform/Drives.h"
#include "platform/linux/Fd.h"
#include "platform/linux/MountTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

struct DirClose {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};

// The block device under a mount. btrfs reports an anonymous device in the
// table, so its source node is asked instead (a local /dev node, never a
// network path).
dev_t blockDevice(const MountedVolume& volume)
{
    if (major(volume.device) != 0)
        return volume.device;
    if (volume.source.substr(0, 5) != "/dev/")
        return 0;
    struct stat st {};
    if (::stat(std::string(volume.source).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return st.st_rdev;
    return 0;
}

int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// udev writes unsafe bytes of a label as \xHH.
std::string unescapeUdev(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigit(name[i + 2]) >= 0
            && hexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(name[i + 2]) * 16 + hexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace

SystemMountProbe::SystemMountProbe(std::filesystem::path byLabel) : byLabel_(std::move(byLabel)) {}

// Read at most once per probe.
const std::vector<std::pair<dev_t, std::string>>& SystemMountProbe::udevLabels() const
{
    if (udevLabels_)
        return *udevLabels_;
    udevLabels_.emplace();
    const std::string folder = byLabel_.string() + "/";
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr)
            break;
        const std::string_view name = entry->d_name;
        struct stat st {};
        if (name != "." && name != ".." && ::stat((folder + entry->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            udevLabels_->emplace_back(st.st_rdev, unescapeUdev(name));
    }
    return *udevLabels_;
}

bool SystemMountProbe::isFolder(const MountedVolume& volume) const
{
    // Cached attributes are enough to tell a folder, and a stuck FUSE
    // daemon is not asked.
    struct statx stx {};
    return ::statx(AT_FDCWD, std::string(volume.mountPoint).c_str(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT,
                   STATX_TYPE, &stx) == 0
        && S_ISDIR(stx.stx_mode);
}

std::string SystemMountProbe::volumeLabel(const MountedVolume& volume) const
{
    const Fd fd(::open(std::string(volume.mountPoint).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() >= 0) {
        char label[FSLABEL_MAX + 1] = {};
        if (::ioctl(fd.get(), FS_IOC_GETFSLABEL, label) == 0)
            return std::string(label);
    }
    const dev_t device = blockDevice(volume);
    for (const auto& [node, label] : udevLabels()) {
        if (device != 0 && node == device)
            return label;
    }
    return {};
}

bool SystemMountProbe::isRemovable(const MountedVolume& volume) const
{
    const dev_t device = blockDevice(volume);
    if (device == 0)
        return false;
    std::string node = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // The flag sits on the whole disk, the parent of a partition.
    if (::access((node + "/partition").c_str(), F_OK) == 0)
        node += "/..";
    const Fd fd(::open((node + "/removable").c_str(), O_RDONLY | O_CLOEXEC));
    char value = '0';
    return fd.get() >= 0 && ::read(fd.get(), &value, 1) == 1 && value == '1';
}

std::vector<Drive> systemDrives()
{
    return drivesFromMountInfo("/proc/self/mountinfo", SystemMountProbe());
}

} // namespace platform
