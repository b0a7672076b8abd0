#include "platform/linux/SystemMountProbe.h"
#include "platform/linux/Fd.h"
#include "platform/linux/FileSystemType.h"
#include "platform/linux/Interrupted.h"

#include <blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct DirClose {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};
struct ProbeFree {
    void operator()(blkid_probe probe) const noexcept { blkid_free_probe(probe); }
};

bool startsWith(std::string_view s, std::string_view prefix) noexcept
{
    return s.substr(0, prefix.size()) == prefix;
}

// A mount as the label reader keeps it: the worker may outlive the table.
struct Volume {
    std::string mountPoint;
    std::string source;
    std::string fsType;
    dev_t device = 0;
    std::string node;         // the device's /dev node, when it has one
    bool throughPath = false; // the mount point is reached only by asking the filesystems on the way
};

// Opens a path only as far as the kernel's caches tell it: fails with
// EAGAIN where a filesystem on the way would have to be asked (FUSE, NFS),
// and with ENOSYS or EINVAL on kernels before 5.12.
int openCached(const std::string& path, int flags)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_CACHED;
    return static_cast<int>(
        retryInterrupted([&] { return ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how); }));
}

bool cacheCannotTell(int error) noexcept
{
    return error == EAGAIN || error == ENOSYS || error == EINVAL;
}

// The block device under a mount. btrfs reports an anonymous device in the
// table, and FUSE one of its own unless mounted as fuseblk, so their source
// node is asked instead (a local /dev node, never a network path).
dev_t blockDevice(dev_t device, const std::string& source)
{
    if (major(device) != 0)
        return device;
    if (!startsWith(source, "/dev/"))
        return 0;
    struct stat st {};
    if (retryInterrupted([&] { return ::stat(source.c_str(), &st); }) == 0 && S_ISBLK(st.st_mode))
        return st.st_rdev;
    return 0;
}

// The device's folder in sysfs, a link to where the kernel keeps it.
std::string sysfsFolder(const std::filesystem::path& blockDevices, dev_t device)
{
    return blockDevices.string() + "/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

bool isNodeOf(const std::string& path, dev_t device)
{
    struct stat st {};
    return retryInterrupted([&] { return ::stat(path.c_str(), &st); }) == 0 && S_ISBLK(st.st_mode)
        && st.st_rdev == device;
}

// A /dev node of the device: the mount's source when it is one, else the
// name the kernel gives it in sysfs. No search through /dev.
std::string deviceNode(dev_t device, const std::string& source, const std::filesystem::path& blockDevices)
{
    if (startsWith(source, "/dev/") && isNodeOf(source, device))
        return source;
    const std::string uevent = sysfsFolder(blockDevices, device) + "/uevent";
    const Fd fd(retryInterrupted([&] { return ::open(uevent.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (fd.get() < 0)
        return {};
    char text[512];
    const ssize_t size = retryInterrupted([&] { return ::read(fd.get(), text, sizeof text); });
    std::string_view lines(text, size > 0 ? static_cast<std::size_t>(size) : 0);
    std::string node;
    while (!lines.empty() && node.empty()) {
        const std::string_view line = lines.substr(0, lines.find('\n'));
        lines.remove_prefix(std::min(lines.size(), line.size() + 1));
        if (startsWith(line, "DEVNAME="))
            node = "/dev/" + std::string(line.substr(8));
    }
    return isNodeOf(node, device) ? node : std::string();
}

// The label in the filesystem's superblock, read from the device. Needs
// read access to the device node (root, or the disk group).
std::string blkidLabel(const std::string& node)
{
    std::unique_ptr<blkid_struct_probe, ProbeFree> probe(blkid_new_probe_from_filename(node.c_str()));
    if (!probe)
        return {};
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL);
    const char* label = nullptr;
    if (blkid_do_safeprobe(probe.get()) != 0 || blkid_probe_lookup_value(probe.get(), "LABEL", &label, nullptr) != 0
        || label == nullptr)
        return {};
    return label;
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

// Reads the labels of one batch in two rounds. The first, on the caller's
// thread, asks only what cannot wait: the filesystem's label ioctl through
// a cached path (a local filesystem answers from memory), udev's links and
// the device's node. The second, on the worker, reads what may wait: the
// devices, then the mount points that only an uncached walk reaches.
class LabelReader {
public:
    LabelReader(std::filesystem::path byLabel, std::filesystem::path blockDevices)
        : byLabel_(std::move(byLabel)),
          blockDevices_(std::move(blockDevices))
    {}

    // Empty when only the second round can tell.
    std::optional<std::string> quickLabel(Volume& volume)
    {
        if (!isFuse(volume.fsType)) {
            const Fd fd(openCached(volume.mountPoint, O_RDONLY | O_DIRECTORY | O_NONBLOCK));
            if (fd.get() >= 0) {
                if (std::optional<std::string> label = ioctlLabel(fd.get()))
                    return label;
            } else {
                volume.throughPath = cacheCannotTell(errno);
            }
        }
        const dev_t device = blockDevice(volume.device, volume.source);
        if (device != 0) {
            for (const auto& [node, label] : udevLabels()) {
                if (node == device)
                    return label;
            }
            volume.node = deviceNode(device, volume.source, blockDevices_);
        }
        if (volume.node.empty() && !volume.throughPath)
            return std::string();
        return std::nullopt;
    }

    // Read from the device itself; needs read access to its node (root, or
    // the disk group).
    static std::string deviceLabel(const Volume& volume)
    {
        return volume.node.empty() ? std::string() : blkidLabel(volume.node);
    }

    // Through the mount point by a walk that may wait on the filesystems on
    // the way. Never for FUSE: opening its mount point waits on the daemon.
    static std::string mountPointLabel(const Volume& volume)
    {
        if (!volume.throughPath || isFuse(volume.fsType))
            return {};
        const Fd fd(retryInterrupted(
            [&] { return ::open(volume.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); }));
        return fd.get() >= 0 ? ioctlLabel(fd.get()).value_or(std::string()) : std::string();
    }

private:
    // Empty when the filesystem has no label ioctl.
    static std::optional<std::string> ioctlLabel(int fd)
    {
        char label[FSLABEL_MAX + 1] = {};
        if (retryInterrupted([&] { return ::ioctl(fd, FS_IOC_GETFSLABEL, label); }) != 0)
            return std::nullopt;
        return std::string(label);
    }

    const std::vector<std::pair<dev_t, std::string>>& udevLabels()
    {
        if (udevLabels_)
            return *udevLabels_;
        udevLabels_.emplace();
        const std::string folder = byLabel_.string() + "/";
        std::unique_ptr<DIR, DirClose> dir(retryInterrupted([&] { return ::opendir(folder.c_str()); }));
        while (dir) {
            const dirent* entry = retryInterrupted([&] {
                errno = 0;
                return ::readdir(dir.get());
            });
            if (entry == nullptr)
                break;
            const std::string_view name = entry->d_name;
            const std::string node = folder + entry->d_name;
            struct stat st {};
            if (name != "." && name != ".." && retryInterrupted([&] { return ::stat(node.c_str(), &st); }) == 0
                && S_ISBLK(st.st_mode))
                udevLabels_->emplace_back(st.st_rdev, unescapeUdev(name));
        }
        return *udevLabels_;
    }

    std::filesystem::path byLabel_;
    std::filesystem::path blockDevices_;
    std::optional<std::vector<std::pair<dev_t, std::string>>> udevLabels_;
};

// What the caller and the label worker share; the worker may hold it long
// after the caller has gone on.
struct LabelBatch {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::string> labels; // of the volumes sent to the worker
    bool done = false;
};

} // namespace

SystemMountProbe::SystemMountProbe(std::filesystem::path byLabel, std::chrono::milliseconds labelTime,
                                   std::filesystem::path blockDevices)
    : byLabel_(std::move(byLabel)),
      labelTime_(labelTime),
      blockDevices_(std::move(blockDevices))
{}

bool SystemMountProbe::isFolder(const MountedVolume& volume) const
{
    // Only what the caches know: an O_PATH open calls no filesystem's open,
    // and a walk that would have to ask a filesystem on the way fails. The
    // mount point's type is checked on its cached inode (O_DIRECTORY), so a
    // stopped FUSE daemon is not asked either.
    const std::string mountPoint(volume.mountPoint);
    const Fd fd(openCached(mountPoint, O_PATH | O_DIRECTORY));
    if (fd.get() >= 0)
        return true;
    // Reached only through a filesystem that must be asked: taken for the
    // folder a mount nearly always is, rather than waiting on it.
    if (errno == EAGAIN)
        return true;
    if (!cacheCannotTell(errno))
        return false;
    struct statx stx {};
    return retryInterrupted([&] {
               return ::statx(AT_FDCWD, mountPoint.c_str(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE, &stx);
           })
        == 0
        && S_ISDIR(stx.stx_mode);
}

std::string SystemMountProbe::volumeLabel(const MountedVolume& volume) const
{
    return volumeLabels({volume}).front();
}

std::vector<std::string> SystemMountProbe::volumeLabels(const std::vector<MountedVolume>& volumes) const
{
    std::vector<std::string> labels(volumes.size());
    LabelReader reader(byLabel_, blockDevices_);
    std::vector<std::size_t> waiting;
    std::vector<Volume> slow;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const MountedVolume& v = volumes[i];
        Volume volume{std::string(v.mountPoint), std::string(v.source), std::string(v.fsType), v.device, {}, false};
        if (std::optional<std::string> label = reader.quickLabel(volume)) {
            labels[i] = std::move(*label);
        } else {
            waiting.push_back(i);
            slow.push_back(std::move(volume));
        }
    }
    if (slow.empty())
        return labels;

    // One thread for the rest of the batch, left behind if a read never
    // returns. Devices first: a mount point reached through a stopped FUSE
    // daemon or a lost server then holds no device's label back.
    auto batch = std::make_shared<LabelBatch>();
    batch->labels.resize(slow.size());
    try {
        std::thread([batch, slow = std::move(slow)] {
            const auto publish = [&batch](std::size_t i, std::string label) {
                const std::lock_guard<std::mutex> lock(batch->mutex);
                batch->labels[i] = std::move(label);
            };
            std::vector<bool> found(slow.size(), false);
            for (std::size_t i = 0; i < slow.size(); ++i) {
                std::string label = LabelReader::deviceLabel(slow[i]);
                found[i] = !label.empty();
                publish(i, std::move(label));
            }
            for (std::size_t i = 0; i < slow.size(); ++i) {
                if (!found[i])
                    publish(i, LabelReader::mountPointLabel(slow[i]));
            }
            const std::lock_guard<std::mutex> lock(batch->mutex);
            batch->done = true;
            batch->finished.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return labels;
    }
    std::unique_lock<std::mutex> lock(batch->mutex);
    batch->finished.wait_for(lock, labelTime_, [&batch] { return batch->done; });
    // Those read in time; the others stay empty.
    for (std::size_t k = 0; k < waiting.size(); ++k)
        labels[waiting[k]] = batch->labels[k];
    return labels;
}

bool SystemMountProbe::isRemovable(const MountedVolume& volume) const
{
    const dev_t device = blockDevice(volume.device, std::string(volume.source));
    if (device == 0)
        return false;
    const std::string node = sysfsFolder(blockDevices_, device);
    // The flag sits on the whole disk; a partition has none of its own and
    // takes its parent's. Every disk has one, so a missing flag means a
    // partition (or no such device, where the parent's is missing too).
    const auto openFlag = [](const std::string& path) {
        return retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    };
    Fd fd(openFlag(node + "/removable"));
    if (fd.get() < 0 && errno == ENOENT)
        fd = Fd(openFlag(node + "/../removable"));
    char value = '0';
    return fd.get() >= 0 && retryInterrupted([&] { return ::read(fd.get(), &value, 1); }) == 1 && value == '1';
}

} // namespace platform
