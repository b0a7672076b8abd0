#include "platform/Folders.h"

#include "platform/linux/Errno.h"
#include "platform/linux/Fd.h"
#include "platform/linux/FileSystemType.h"
#include "platform/linux/Interrupted.h"
#include "platform/linux/LiveMountTable.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint32_t dosHidden = 0x2;
constexpr std::uint32_t dosSystem = 0x4;

// Filesystems that can carry DOS attributes, by statfs f_type.
constexpr long fuseMagic = 0x65735546; // ntfs-3g among others
constexpr long ntfs3Magic = 0x7366746e;
constexpr long msdosMagic = 0x4d44;
constexpr long exfatMagic = 0x2011BAB0;
constexpr long cifsMagic = 0xFF534D42;
constexpr long smb2Magic = 0xFE534D42;
constexpr long nfsMagic = 0x6969; // no DOS attributes

// How the DOS attributes of the entries of one folder are read, chosen once
// per listing so folders on ext4/xfs/btrfs pay nothing.
class DosAttributes {
public:
    // mountType: the filesystem type the mount table gives the folder's
    // mount, when known; otherwise the filesystem is asked.
    DosAttributes(int dirFd, const std::string* mountType)
        : dirFd_(dirFd),
          dir_("/proc/self/fd/" + std::to_string(dirFd))
    {
        std::optional<long> known = mountType != nullptr ? magicOfType(*mountType) : std::nullopt;
        if (!known) {
            struct statfs sfs {};
            if (retryInterrupted([&] { return ::fstatfs(dirFd, &sfs); }) != 0)
                return;
            known = static_cast<long>(sfs.f_type) & 0xffffffffL;
        }
        const long type = *known;
        if (type == fuseMagic || type == ntfs3Magic) {
            xattrName_ = "system.ntfs_attrib";
            // Most FUSE filesystems have no such attribute at all: one probe on
            // the root settles it for the whole listing.
            probe_ = type == fuseMagic;
            way_ = Way::Xattr;
        } else if (type == cifsMagic || type == smb2Magic) {
            xattrName_ = "user.cifs.dosattrib";
            way_ = Way::Xattr;
        } else if (type == msdosMagic || type == exfatMagic) {
            way_ = Way::FatIoctl;
        }
        if (!dir_.empty() && dir_.back() != '/')
            dir_ += '/';
    }

    // True when hiddenOrSystem asks the filesystem.
    bool reads() const noexcept { return way_ != Way::None; }

    // True when the entry carries the hidden or the system attribute.
    bool hiddenOrSystem(const char* name)
    {
        switch (way_) {
        case Way::None: return false;
        case Way::Xattr: return xattrHidden(name);
        case Way::FatIoctl: return ioctlHidden(name);
        }
        return false;
    }

private:
    enum class Way { None, Xattr, FatIoctl };

    // The statfs type of a filesystem whose statfs would go to its server or
    // its daemon (a round trip on a share far away), from the type the mount
    // table names: every FUSE filesystem, CIFS and NFS. nullopt for the others.
    static std::optional<long> magicOfType(const std::string& type)
    {
        if (isFuse(type))
            return fuseMagic;
        if (type == "cifs" || type == "smb3")
            return cifsMagic;
        if (type == "nfs" || type == "nfs4")
            return nfsMagic;
        return std::nullopt;
    }

    static bool unsupported(int err) noexcept
    {
        return err == ENOTSUP || err == EOPNOTSUPP || err == ENOTTY || err == ENOSYS;
    }

    bool xattrHidden(const char* name)
    {
        if (probe_) {
            probe_ = false;
            unsigned char value[4];
            if (retryInterrupted([&] { return ::fgetxattr(dirFd_, xattrName_, value, sizeof value); }) < 0
                && unsupported(errno)) {
                way_ = Way::None;
                return false;
            }
        }
        path_.assign(dir_).append(name);
        unsigned char value[4] = {};
        const ssize_t got =
            retryInterrupted([&] { return ::getxattr(path_.c_str(), xattrName_, value, sizeof value); });
        if (got < 0) {
            if (unsupported(errno))
                way_ = Way::None;
            return false;
        }
        const std::uint32_t word = std::uint32_t(value[0]) | std::uint32_t(value[1]) << 8
            | std::uint32_t(value[2]) << 16 | std::uint32_t(value[3]) << 24;
        return (word & (dosHidden | dosSystem)) != 0;
    }

    bool ioctlHidden(const char* name)
    {
        Fd fd(retryInterrupted([&] { return ::openat(dirFd_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
        if (fd.get() < 0)
            return false;
        std::uint32_t attributes = 0;
        if (retryInterrupted([&] { return ::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes); }) != 0) {
            if (unsupported(errno))
                way_ = Way::None;
            return false;
        }
        return (attributes & (dosHidden | dosSystem)) != 0;
    }

    int dirFd_;
    std::string dir_;
    std::string path_;
    const char* xattrName_ = nullptr;
    bool probe_ = false;
    Way way_ = Way::None;
};

} // namespace

class FolderRoot::Impl {
public:
    explicit Impl(int fd) : fd_(fd) {}
    Fd fd_;
    // A drive's root: the drive, the mount ID of the root's mount, and the
    // mount table, which the kernel marks (POLLPRI) when it changes.
    std::optional<Drive> drive_;
    std::uint64_t mountId_ = 0;
    std::optional<Fd> mountTable_;
    // Tells of mount changes without a call to the system, when there is one.
    std::shared_ptr<const MountWatch> watch_;
    std::uint64_t changesSeen_ = 0; // the watch's count when the drive was last found mounted
    // Once a folder of the run turned out to be there, the others probably
    // are too: look before making, instead of making and then looking.
    bool expectExisting_ = false;

    // None while the root's drive is still mounted where it was opened. The
    // system is asked whether a mount changed when there is no watch, or
    // when askSystem says so.
    IoCode stillMounted(bool askSystem);

    bool isFolderNow(const std::string& name) const noexcept
    {
        struct stat st {};
        return retryInterrupted([&] { return ::fstatat(fd_.get(), name.c_str(), &st, 0); }) == 0 && S_ISDIR(st.st_mode);
    }
};

FolderRoot::FolderRoot(const std::filesystem::path& dir)
{
    const int fd = retryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        throwIoError(errno);
    impl_ = std::make_unique<Impl>(fd);
}

FolderRoot::FolderRoot(FolderRoot&&) noexcept = default;
FolderRoot& FolderRoot::operator=(FolderRoot&&) noexcept = default;
FolderRoot::~FolderRoot() = default;

std::vector<std::string> FolderRoot::visibleSubfolders(Progress* progress) const
{
    std::vector<std::string> names;
    // A descriptor of its own, read from its own offset. Read with getdents64
    // itself: a directory stream first asks for the folder's attributes (an
    // fstat), and on a share whose folder just changed that is one more
    // round trip to the server.
    const Fd own(retryInterrupted([&] { return ::openat(impl_->fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (own.get() < 0)
        throwIoError(errno);
    const int dirFd = own.get();
    DosAttributes attributes(dirFd, impl_->drive_ ? &impl_->drive_->identity.fsType : nullptr);

    // Records of getdents64 are aligned for dirent64.
    std::vector<dirent64> buffer(std::size_t{32} * 1024 / sizeof(dirent64));
    const std::size_t bufferBytes = buffer.size() * sizeof(dirent64);
    for (;;) {
        // A listing that fails part way is not the whole folder: it fails.
        const ssize_t got = retryInterrupted([&] { return ::getdents64(dirFd, buffer.data(), bufferBytes); });
        if (got < 0)
            throwIoError(errno);
        if (got == 0)
            break;
        if (progress != nullptr)
            progress->beat();
        const char* const records = reinterpret_cast<const char*>(buffer.data());
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(records + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            // Dot names are hidden on Linux; this also drops "." and "..".
            if (name[0] == '.')
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat st {};
                isFolder = retryInterrupted([&] { return ::fstatat(dirFd, name, &st, 0); }) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isFolder)
                continue;
            // On a share each attribute read is a round trip of its own.
            if (attributes.reads() && progress != nullptr)
                progress->beat();
            if (attributes.hiddenOrSystem(name))
                continue;
            names.emplace_back(name);
        }
    }
    return names;
}

FolderResult FolderRoot::makeFolder(const std::string& name)
{
    Impl& impl = *impl_;
    const int fd = impl.fd_.get();
    if (impl.expectExisting_ && impl.isFolderNow(name))
        return {FolderOutcome::AlreadyFolder, IoCode::None};
    // Only what is made needs the drive to be the same: a folder merely found
    // there makes nothing anywhere.
    if (const IoCode gone = impl.stillMounted(false); gone != IoCode::None)
        return {FolderOutcome::DriveGone, gone};
    if (retryInterrupted([&] { return ::mkdirat(fd, name.c_str(), 0777); }) == 0)
        return {FolderOutcome::Made, IoCode::None};
    const int err = errno;
    if (err != EEXIST)
        return {FolderOutcome::Failed, ioCodeFromErrno(err)};
    // Something of that name is there: a folder (also one made meanwhile,
    // or named in another case where the file system ignores case) is as
    // good as made; anything else is in the way.
    impl.expectExisting_ = true;
    if (impl.isFolderNow(name))
        return {FolderOutcome::AlreadyFolder, IoCode::None};
    return {FolderOutcome::Failed, IoCode::AlreadyExists};
}

namespace {

// The mount ID of the folder open in fd, which must be a mount's root.
std::uint64_t rootMountId(int fd)
{
    struct statx stx {};
    if (retryInterrupted([&] { return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &stx); }) != 0)
        throwIoError(errno);
    const bool knowsMountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    if ((stx.stx_mask & STATX_MNT_ID) == 0 || !knowsMountRoot || (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0)
        throw IoError(IoCode::NoSuchDrive);
    return stx.stx_mnt_id;
}

// The mount ID of the folder open in fd, which must be the root of the
// drive's own mount, as the mount table says now: a mount-point folder left
// behind by an unmount, another volume mounted there or a link put in its
// place is not.
std::uint64_t driveMountId(int fd, const Drive& drive)
{
    const std::uint64_t id = rootMountId(fd);
    const std::optional<MountNow> mount = mountWithId(id);
    if (!mount || mount->mountPoint != drive.mountPoint.native() || mount->identity != drive.identity)
        throw IoError(IoCode::NoSuchDrive);
    return id;
}

Fd openMountTable()
{
    return Fd(retryInterrupted([] { return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); }));
}

// True when a mount changed since mountTable was opened or last asked
// (the kernel marks the table with POLLPRI); also when that cannot be told.
bool mountsChanged(const Fd& mountTable)
{
    if (mountTable.get() < 0)
        return true;
    pollfd changed{mountTable.get(), POLLPRI, 0};
    const int ready = retryInterrupted([&] { return ::poll(&changed, 1, 0); });
    return ready < 0 || (ready > 0 && (changed.revents & (POLLPRI | POLLERR)) != 0);
}

} // namespace

class MountCheck::Impl {
public:
    std::uint64_t mountId = 0; // the drive's mount, as checked against the table
    Fd mountTable;             // opened before that check: tells of any change since
    std::shared_ptr<const MountWatch> watch;
};

MountCheck::MountCheck(std::shared_ptr<const MountWatch> watch) : impl_(std::make_unique<Impl>())
{
    impl_->watch = std::move(watch);
}
MountCheck::MountCheck(MountCheck&&) noexcept = default;
MountCheck& MountCheck::operator=(MountCheck&&) noexcept = default;
MountCheck::~MountCheck() = default;

FolderRoot openDriveRoot(const Drive& drive, MountCheck* known)
{
    // Opened and counted before the check, so that any change after it is seen.
    MountCheck::Impl* last = known != nullptr ? known->impl_.get() : nullptr;
    std::shared_ptr<const MountWatch> watch =
        last != nullptr && last->watch && last->watch->watching() ? last->watch : nullptr;
    const std::uint64_t changesBefore = watch ? watch->changes() : 0;
    Fd mountTable = openMountTable();
    FolderRoot root(drive.mountPoint);
    const int fd = root.impl_->fd_.get();
    // The same mount as last time, and no mount came or went since: it was
    // the drive then and still is.
    if (last != nullptr && last->mountId != 0 && rootMountId(fd) == last->mountId && !mountsChanged(last->mountTable)) {
        root.impl_->mountId_ = last->mountId;
    } else {
        if (last != nullptr) {
            last->mountId = 0;
            last->mountTable = openMountTable();
        }
        root.impl_->mountId_ = driveMountId(fd, drive);
        if (last != nullptr)
            last->mountId = root.impl_->mountId_;
    }
    root.impl_->drive_ = drive;
    root.impl_->mountTable_.emplace(mountTable.release());
    root.impl_->watch_ = std::move(watch);
    root.impl_->changesSeen_ = changesBefore;
    return root;
}

IoCode FolderRoot::driveGone()
{
    return impl_->stillMounted(true);
}

IoCode FolderRoot::Impl::stillMounted(bool askSystem)
{
    if (!drive_ || !mountTable_)
        return IoCode::None;
    bool changed = false;
    if (watch_ && !askSystem && watch_->watching()) {
        const std::uint64_t changes = watch_->changes();
        changed = changes != changesSeen_;
        changesSeen_ = changes;
    } else {
        changed = mountsChanged(*mountTable_);
    }
    if (!changed)
        return IoCode::None;
    // The table changed (the poll took note of it): the drive is checked as
    // when it was opened, and must still be the mount the root is in.
    try {
        const FolderRoot now(drive_->mountPoint);
        return driveMountId(now.impl_->fd_.get(), *drive_) == mountId_ ? IoCode::None : IoCode::NoSuchDrive;
    } catch (const IoError& e) {
        return e.code();
    }
}

std::optional<MountIdentity> mountIdentityAt(const std::filesystem::path& mountPoint)
{
    std::optional<MountNow> mount = topMountAt(mountPoint.native());
    if (!mount)
        return std::nullopt;
    return std::move(mount->identity);
}

} // namespace platform
