#include "platform/linux/MountTable.h"
#include "platform/linux/FileSystemType.h"
#include "platform/linux/RemoteName.h"

#include <libmount.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <numeric>

namespace platform {

namespace {

struct TableUnref {
    void operator()(libmnt_table* table) const noexcept { mnt_unref_table(table); }
};
struct IterFree {
    void operator()(libmnt_iter* iter) const noexcept { mnt_free_iter(iter); }
};
struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using Table = std::unique_ptr<libmnt_table, TableUnref>;

constexpr int firstLetter = 'c';
constexpr std::size_t letterCount = 'z' - 'c' + 1;

std::string_view view(const char* s) noexcept
{
    return s != nullptr ? std::string_view(s) : std::string_view();
}

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> list) noexcept
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool startsWith(std::string_view s, std::string_view prefix) noexcept
{
    return s.substr(0, prefix.size()) == prefix;
}

// Whole components only: /devices is not under /dev.
bool isUnder(std::string_view path, std::string_view folder) noexcept
{
    return startsWith(path, folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Where the system keeps its own mounts; desktops put external disks under
// /run/media, so that one stays.
bool inSystemFolder(std::string_view mountPoint) noexcept
{
    if (isUnder(mountPoint, "/run"))
        return !isUnder(mountPoint, "/run/media");
    for (std::string_view folder : {"/proc", "/sys", "/dev", "/var/run", "/var/lock", "/boot"}) {
        if (isUnder(mountPoint, folder))
            return true;
    }
    return false;
}

// libmount's network list misses some FUSE and newer clients; any of them
// taken for local would be stat'ed, and a dead server would then hang us.
bool isNetwork(libmnt_fs* fs, std::string_view type) noexcept
{
    return mnt_fs_is_netfs(fs) != 0
        || isOneOf(type,
                   {"ceph", "fuse.ceph-fuse", "fuse.rclone", "davfs", "fuse.davfs", "fuse.s3fs", "fuse.glusterfs"});
}

bool isBlockBacked(const MountedVolume& volume) noexcept
{
    // Anonymous devices have major 0; btrfs uses one per filesystem and
    // zfs one per dataset, though both sit on disks.
    return major(volume.device) != 0 || (startsWith(volume.source, "/dev/") && !isFuse(volume.fsType))
        || isOneOf(volume.fsType, {"zfs", "fuseblk"});
}

std::string_view baseName(std::string_view path) noexcept
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

DriveKind kindOf(const MountedVolume& volume, bool network, const MountProbe& probe)
{
    if (network)
        return DriveKind::Remote;
    if (isOneOf(volume.fsType, {"iso9660", "udf"}) || startsWith(volume.source, "/dev/sr"))
        return DriveKind::CdRom;
    if (volume.mountPoint == "/")
        return DriveKind::Fixed;
    if (!isBlockBacked(volume))
        return DriveKind::Unknown;
    if (startsWith(baseName(volume.source), "mmcblk") || probe.isRemovable(volume))
        return DriveKind::Removable;
    return DriveKind::Fixed;
}

// One line of the mount table, with what the table alone says of it.
struct Mount {
    MountedVolume volume;
    bool network = false;
    bool root = false;        // mounted on "/"
    bool knownFolder = false; // its root is the filesystem's or a btrfs subvolume: a folder
};

// What the table alone says is a folder: the root of a filesystem, or a
// btrfs subvolume mounted whole (subvolumes are folders). A bind mount of
// anything inside either is for the system to tell.
bool rootIsFolder(libmnt_fs* line, const MountedVolume& volume)
{
    if (volume.root == "/")
        return true;
    char* subvolume = nullptr;
    std::size_t size = 0;
    return volume.fsType == "btrfs" && mnt_fs_get_option(line, "subvol", &subvolume, &size) == 0 && subvolume != nullptr
        && std::string_view(subvolume, size) == volume.root;
}

std::vector<libmnt_fs*> tableLines(libmnt_table* table)
{
    std::vector<libmnt_fs*> lines;
    std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!iter)
        return lines;
    lines.reserve(static_cast<std::size_t>(std::max(mnt_table_get_nents(table), 0)));
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table, iter.get(), &fs) == 0)
        lines.push_back(fs);
    return lines;
}

// A later mount on the same folder hides the earlier ones: true for each
// line that is hidden so. Sorting by folder finds them in n log n.
std::vector<bool> hiddenByLaterMounts(const std::vector<std::string_view>& targets)
{
    std::vector<std::size_t> byTarget(targets.size());
    std::iota(byTarget.begin(), byTarget.end(), std::size_t(0));
    std::sort(byTarget.begin(), byTarget.end(), [&targets](std::size_t a, std::size_t b) {
        return targets[a] != targets[b] ? targets[a] < targets[b] : a < b;
    });
    std::vector<bool> hidden(targets.size(), false);
    for (std::size_t k = 0; k + 1 < byTarget.size(); ++k) {
        if (targets[byTarget[k]] == targets[byTarget[k + 1]])
            hidden[byTarget[k]] = true;
    }
    return hidden;
}

// The mounts that can be drives, in table order: visible ones that are not
// pseudo filesystems, system folders, images or memory.
std::vector<Mount> candidateMounts(const std::vector<libmnt_fs*>& lines)
{
    std::vector<std::string_view> targets(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        targets[i] = view(mnt_fs_get_target(lines[i]));
    const std::vector<bool> hidden = hiddenByLaterMounts(targets);

    std::vector<Mount> mounts;
    mounts.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        libmnt_fs* line = lines[i];
        const MountedVolume volume{targets[i], view(mnt_fs_get_source(line)), view(mnt_fs_get_fstype(line)),
                                   mnt_fs_get_devno(line), view(mnt_fs_get_root(line))};
        if (volume.mountPoint.empty() || hidden[i])
            continue;
        const bool root = volume.mountPoint == "/";
        if (!root
            && (mnt_fs_is_pseudofs(line) != 0 || inSystemFolder(volume.mountPoint)
                || isOneOf(volume.fsType, {"squashfs", "erofs", "cramfs", "tmpfs", "ramfs"})))
            continue;
        mounts.push_back({volume, isNetwork(line, volume.fsType), root, rootIsFolder(line, volume)});
    }
    return mounts;
}

// Whether each mount's folder is a folder, asked of the system only when the
// table cannot tell, and at most once.
class FolderCheck {
public:
    FolderCheck(const std::vector<Mount>& mounts, const MountProbe& probe)
        : mounts_(mounts),
          probe_(probe),
          answers_(mounts.size(), Answer::NotAsked)
    {}

    bool operator()(std::size_t i)
    {
        if (answers_[i] == Answer::NotAsked) {
            const Mount& m = mounts_[i];
            // Network mounts are trusted as listed: asking a dead server blocks.
            const bool folder = m.root || m.network || m.knownFolder || probe_.isFolder(m.volume);
            answers_[i] = folder ? Answer::Folder : Answer::NotFolder;
        }
        return answers_[i] == Answer::Folder;
    }

private:
    enum class Answer : unsigned char { NotAsked, Folder, NotFolder };
    const std::vector<Mount>& mounts_;
    const MountProbe& probe_;
    std::vector<Answer> answers_;
};

// Of the mounts of one device, the first in table order whose folder is a
// folder stands for it; the root always stays. Returns the indices of the
// mounts that stay, sorted by mount point, at most one per letter. The probe
// is asked only about mounts that can still get a letter.
std::vector<std::size_t> letteredMounts(const std::vector<Mount>& mounts, const MountProbe& probe)
{
    std::vector<std::size_t> byDevice(mounts.size());
    std::iota(byDevice.begin(), byDevice.end(), std::size_t(0));
    std::sort(byDevice.begin(), byDevice.end(), [&mounts](std::size_t a, std::size_t b) {
        const dev_t da = mounts[a].volume.device;
        const dev_t db = mounts[b].volume.device;
        return da != db ? da < db : a < b;
    });
    FolderCheck isFolder(mounts, probe);
    const auto standsForItsDevice = [&](std::size_t i) {
        if (mounts[i].root)
            return true;
        if (!isFolder(i))
            return false;
        const dev_t device = mounts[i].volume.device;
        auto j = std::lower_bound(byDevice.begin(), byDevice.end(), device,
                                  [&mounts](std::size_t a, dev_t d) { return mounts[a].volume.device < d; });
        for (; j != byDevice.end() && *j < i && mounts[*j].volume.device == device; ++j) {
            if (isFolder(*j))
                return false;
        }
        return true;
    };

    std::vector<std::size_t> byFolder(mounts.size());
    std::iota(byFolder.begin(), byFolder.end(), std::size_t(0));
    std::sort(byFolder.begin(), byFolder.end(), [&mounts](std::size_t a, std::size_t b) {
        return mounts[a].volume.mountPoint < mounts[b].volume.mountPoint;
    });
    std::vector<std::size_t> lettered;
    lettered.reserve(letterCount);
    for (std::size_t k = 0; k < byFolder.size() && lettered.size() < letterCount; ++k) {
        if (standsForItsDevice(byFolder[k]))
            lettered.push_back(byFolder[k]);
    }
    return lettered;
}

bool showsLabel(DriveKind kind) noexcept
{
    return kind == DriveKind::Fixed || kind == DriveKind::CdRom || kind == DriveKind::RamDisk;
}

// The lettered mounts as drives: kind, label, server and share, identity.
std::vector<Drive> drivesOf(const std::vector<Mount>& mounts, const std::vector<std::size_t>& lettered,
                            const MountProbe& probe)
{
    std::vector<Drive> drives(lettered.size());
    std::vector<MountedVolume> labelled;
    std::vector<std::size_t> labelledDrives;
    for (std::size_t i = 0; i < lettered.size(); ++i) {
        const Mount& m = mounts[lettered[i]];
        Drive& drive = drives[i];
        drive.letter = static_cast<char>(firstLetter + static_cast<int>(i));
        drive.kind = kindOf(m.volume, m.network, probe);
        drive.mountPoint = std::filesystem::path(std::string(m.volume.mountPoint));
        drive.identity = identityOf(m.volume);
        if (drive.kind == DriveKind::Remote) {
            RemoteName name = remoteName(m.volume.source);
            drive.remoteHost = std::move(name.host);
            drive.remoteShare = std::move(name.share);
        } else if (showsLabel(drive.kind)) {
            labelled.push_back(m.volume);
            labelledDrives.push_back(i);
        }
    }
    if (!labelled.empty()) {
        std::vector<std::string> labels = probe.volumeLabels(labelled);
        for (std::size_t k = 0; k < labelledDrives.size() && k < labels.size(); ++k)
            drives[labelledDrives[k]].label = std::move(labels[k]);
    }
    return drives;
}

std::vector<Drive> drivesFromTable(libmnt_table* table, const MountProbe& probe)
{
    const std::vector<Mount> mounts = candidateMounts(tableLines(table));
    return drivesOf(mounts, letteredMounts(mounts, probe), probe);
}

} // namespace

MountIdentity identityOf(const MountedVolume& volume)
{
    MountIdentity identity{std::string(volume.source), std::string(volume.fsType), {}, std::string(volume.root)};
    // Anonymous devices (major 0: btrfs, FUSE, network) are numbered anew
    // at each mount, so only a real block device says which disk it is.
    if (major(volume.device) != 0)
        identity.device = std::to_string(major(volume.device)) + ":" + std::to_string(minor(volume.device));
    return identity;
}

namespace {

// libmount wants a name for the text it parses, and reads the format from
// the text itself. Of a name under /proc it takes the process ID by
// resolving the path, a readlink per component on every parse; "/" resolves
// at once and is never looked up in the working folder (which may be on a
// volume that stopped answering).
constexpr const char* streamName = "/";

MountNow mountNowOf(libmnt_fs* fs)
{
    const MountedVolume volume{view(mnt_fs_get_target(fs)), view(mnt_fs_get_source(fs)), view(mnt_fs_get_fstype(fs)),
                               mnt_fs_get_devno(fs), view(mnt_fs_get_root(fs))};
    return {std::string(volume.mountPoint), identityOf(volume)};
}

// libmount's reading of mountinfo text.
Table parsedTable(std::string_view text)
{
    Table table(mnt_new_table());
    if (!table || text.empty())
        return table;
    std::unique_ptr<std::FILE, FileClose> file(fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
    if (!file || mnt_table_parse_stream(table.get(), file.get(), streamName) != 0)
        table.reset();
    return table;
}

} // namespace

std::vector<Drive> drivesFromMountInfoText(const std::string& mountInfo, const MountProbe& probe)
{
    const Table table = parsedTable(mountInfo);
    if (!table || mountInfo.empty())
        return {};
    return drivesFromTable(table.get(), probe);
}

std::optional<MountNow> mountWithIdIn(std::string_view mountInfo, std::uint64_t id)
{
    // Only the one line is handed to libmount: the check runs before every
    // listing and every creation run, and the whole table can be long. The
    // ID is the line's first field, so it is matched with its blank.
    const std::string prefix = std::to_string(id) + ' ';
    for (std::size_t start = 0; start < mountInfo.size();) {
        std::size_t end = mountInfo.find('\n', start);
        if (end == std::string::npos)
            end = mountInfo.size();
        if (mountInfo.compare(start, prefix.size(), prefix) == 0) {
            const Table table = parsedTable(mountInfo.substr(start, end - start + 1));
            libmnt_fs* fs = nullptr;
            std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
            if (table && iter && mnt_table_next_fs(table.get(), iter.get(), &fs) == 0)
                return mountNowOf(fs);
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<MountNow> topMountIn(std::string_view mountInfo, const std::string& mountPoint)
{
    const Table table = parsedTable(mountInfo);
    if (!table)
        return std::nullopt;
    libmnt_fs* fs = mnt_table_find_target(table.get(), mountPoint.c_str(), MNT_ITER_BACKWARD);
    if (fs == nullptr)
        return std::nullopt;
    return mountNowOf(fs);
}

} // namespace platform
