#include "platform/linux/MountTable.h"

#include <QString>

#include <libmount.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>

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
        || isOneOf(type, {"ceph", "fuse.ceph-fuse", "fuse.rclone", "davfs", "fuse.davfs", "fuse.s3fs",
                          "fuse.glusterfs"});
}

bool isBlockBacked(const MountedVolume& volume) noexcept
{
    // Anonymous devices have major 0; btrfs uses one per filesystem and
    // zfs one per dataset, though both sit on disks.
    return major(volume.device) != 0
        || (startsWith(volume.source, "/dev/") && !startsWith(volume.fsType, "fuse"))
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

std::string lowerCase(std::string_view s)
{
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct Candidate {
    MountedVolume volume;
    bool network = false;
};

std::vector<Drive> drivesFromTable(libmnt_table* table, const MountProbe& probe)
{
    std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!iter)
        return {};
    std::vector<libmnt_fs*> mounts;
    mounts.reserve(static_cast<std::size_t>(std::max(mnt_table_get_nents(table), 0)));
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table, iter.get(), &fs) == 0)
        mounts.push_back(fs);

    // A later mount on the same folder hides the earlier one: of the mounts
    // on one folder only the last in table order counts.
    std::vector<std::size_t> byTarget(mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i)
        byTarget[i] = i;
    std::vector<std::string_view> targets(mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i)
        targets[i] = view(mnt_fs_get_target(mounts[i]));
    std::sort(byTarget.begin(), byTarget.end(), [&targets](std::size_t a, std::size_t b) {
        return targets[a] != targets[b] ? targets[a] < targets[b] : a < b;
    });
    std::vector<bool> hidden(mounts.size(), false);
    for (std::size_t k = 0; k + 1 < byTarget.size(); ++k) {
        if (targets[byTarget[k]] == targets[byTarget[k + 1]])
            hidden[byTarget[k]] = true;
    }

    // What the table alone says, in table order; the probe is asked later,
    // only about mounts that can still get a letter.
    struct Entry {
        MountedVolume volume;
        bool network = false;
        bool root = false;
        bool wholeFilesystem = false;  // its root is the filesystem's: a folder
    };
    std::vector<Entry> entries;
    entries.reserve(mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        libmnt_fs* mount = mounts[i];
        MountedVolume volume{targets[i], view(mnt_fs_get_source(mount)), view(mnt_fs_get_fstype(mount)),
                             mnt_fs_get_devno(mount)};
        if (volume.mountPoint.empty() || hidden[i])
            continue;
        const bool root = volume.mountPoint == "/";
        if (!root
            && (mnt_fs_is_pseudofs(mount) != 0 || inSystemFolder(volume.mountPoint)
                || isOneOf(volume.fsType, {"squashfs", "erofs", "cramfs", "tmpfs", "ramfs"})))
            continue;
        entries.push_back({volume, isNetwork(mount, volume.fsType), root, view(mnt_fs_get_root(mount)) == "/"});
    }

    // Network mounts are trusted as listed: asking a dead server blocks.
    enum : signed char { unknown = -1, no = 0, yes = 1 };
    std::vector<signed char> isFolder(entries.size(), unknown);
    const auto passes = [&](std::size_t i) {
        if (isFolder[i] == unknown)
            isFolder[i] = entries[i].root || entries[i].network || entries[i].wholeFilesystem
                    || probe.isFolder(entries[i].volume)
                ? yes
                : no;
        return isFolder[i] == yes;
    };
    // Of the mounts of one device, the first in table order that is a folder
    // stands for it (the root always stays). Entries sorted by device, then
    // table order, find the earlier mounts of a device.
    std::vector<std::size_t> byDevice(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        byDevice[i] = i;
    std::sort(byDevice.begin(), byDevice.end(), [&entries](std::size_t a, std::size_t b) {
        const dev_t da = entries[a].volume.device;
        const dev_t db = entries[b].volume.device;
        return da != db ? da < db : a < b;
    });
    const auto kept = [&](std::size_t i) {
        if (entries[i].root)
            return true;
        if (!passes(i))
            return false;
        const dev_t device = entries[i].volume.device;
        auto j = std::lower_bound(byDevice.begin(), byDevice.end(), i, [&entries, device](std::size_t a, std::size_t) {
            return entries[a].volume.device < device;
        });
        for (; j != byDevice.end() && *j < i && entries[*j].volume.device == device; ++j) {
            if (passes(*j))
                return false;
        }
        return true;
    };

    std::vector<std::size_t> byFolder(entries.size());
    for (std::size_t i = 0; i < byFolder.size(); ++i)
        byFolder[i] = i;
    std::sort(byFolder.begin(), byFolder.end(), [&entries](std::size_t a, std::size_t b) {
        return entries[a].volume.mountPoint < entries[b].volume.mountPoint;
    });
    std::vector<Candidate> lettered;
    lettered.reserve(letterCount);
    for (std::size_t k = 0; k < byFolder.size() && lettered.size() < letterCount; ++k) {
        if (kept(byFolder[k]))
            lettered.push_back({entries[byFolder[k]].volume, entries[byFolder[k]].network});
    }
    std::vector<Drive> drives;
    drives.reserve(lettered.size());
    for (std::size_t i = 0; i < lettered.size(); ++i) {
        const Candidate& c = lettered[i];
        Drive drive;
        drive.letter = static_cast<char>(firstLetter + static_cast<int>(i));
        drive.kind = kindOf(c.volume, c.network, probe);
        drive.root = std::filesystem::path(std::string(c.volume.mountPoint));
        const std::string prefix{drive.letter, ':'};
        switch (drive.kind) {
        case DriveKind::Fixed:
        case DriveKind::CdRom:
        case DriveKind::RamDisk:
            drive.text = prefix + " [" + lowerCase(probe.volumeLabel(c.volume)) + "]";
            break;
        case DriveKind::Removable:
            drive.text = prefix;
            break;
        case DriveKind::Remote: {
            const std::string name = networkConnectionName(c.volume.source);
            drive.text = name.empty() ? prefix + " []" : prefix + " " + name;
            break;
        }
        case DriveKind::Unknown:
        case DriveKind::NoRoot:
            break;
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

} // namespace

std::vector<Drive> drivesFromMountInfo(const std::filesystem::path& mountInfo, const MountProbe& probe)
{
    Table table(mnt_new_table());
    if (!table || mnt_table_parse_file(table.get(), mountInfo.c_str()) != 0)
        return {};
    return drivesFromTable(table.get(), probe);
}

std::vector<Drive> drivesFromMountInfoText(const std::string& mountInfo, const MountProbe& probe)
{
    if (mountInfo.empty())
        return {};
    std::unique_ptr<std::FILE, FileClose> file(
        fmemopen(const_cast<char*>(mountInfo.data()), mountInfo.size(), "r"));
    Table table(mnt_new_table());
    if (!file || !table || mnt_table_parse_stream(table.get(), file.get(), "mountinfo") != 0)
        return {};
    return drivesFromTable(table.get(), probe);
}

std::string networkConnectionName(std::string_view source)
{
    constexpr auto npos = std::string_view::npos;
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    std::string_view host;
    std::string_view path;
    bool bracketed = false;
    const auto scheme = source.find("://");
    if (source.size() > 2 && isSeparator(source[0]) && isSeparator(source[1])) {
        // //server/share/folder (CIFS)
        const std::string_view rest = source.substr(2);
        const auto end = rest.find_first_of("/\\");
        host = rest.substr(0, end);
        path = end == npos ? std::string_view() : rest.substr(end);
    } else if (scheme != npos && scheme > 0 && source.substr(0, scheme).find('/') == npos) {
        // https://user@host:port/folder (WebDAV)
        const std::string_view rest = source.substr(scheme + 3);
        const auto end = rest.find('/');
        host = rest.substr(0, end);
        path = end == npos ? std::string_view() : rest.substr(end);
    } else if (!source.empty() && source[0] == '[') {
        // [v6 address]:/export
        const auto close = source.find(']');
        if (close == npos || close + 1 >= source.size() || source[close + 1] != ':')
            return {};
        host = source.substr(1, close - 1);
        path = source.substr(close + 2);
        bracketed = true;
    } else {
        // host:/export, user@host:path, mon1:6789,mon2:6789:/folder, remote:folder
        auto colon = source.find(":/");
        if (colon == npos)
            colon = source.find(':');
        if (colon == npos)
            return {};
        host = source.substr(0, colon);
        path = source.substr(colon + 1);
    }
    if (!bracketed) {
        if (const auto at = host.rfind('@'); at != npos)
            host = host.substr(at + 1);
        host = host.substr(0, host.find(','));
        if (!host.empty() && host[0] == '[')
            host = host.substr(1, host.find(']') == npos ? npos : host.find(']') - 1);
        else
            host = host.substr(0, host.find(':'));  // a port
    }
    if (host.empty() || host.find_first_of("/\\") != npos)
        return {};

    std::string name = "\\\\";
    name += host;
    std::size_t start = 0;
    while (start < path.size()) {
        auto end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (end > start) {
            name += '\\';
            name += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return lowerCase(name);
}

} // namespace platform
