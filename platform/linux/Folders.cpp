#include "platform/Folders.h"

#include "platform/linux/Errno.h"
#include "platform/linux/Fd.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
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
constexpr long fuseMagic = 0x65735546;   // ntfs-3g among others
constexpr long ntfs3Magic = 0x7366746e;
constexpr long msdosMagic = 0x4d44;
constexpr long exfatMagic = 0x2011BAB0;
constexpr long cifsMagic = 0xFF534D42;
constexpr long smb2Magic = 0xFE534D42;

struct DirCloser {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};

// How the DOS attributes of the entries of one folder are read, chosen once
// per listing so folders on ext4/xfs/btrfs pay nothing.
class DosAttributes {
public:
    DosAttributes(int dirFd, const std::filesystem::path& dir) : dirFd_(dirFd), dir_(dir.native())
    {
        struct statfs sfs {};
        if (::fstatfs(dirFd, &sfs) != 0)
            return;
        const long type = static_cast<long>(sfs.f_type) & 0xffffffffL;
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

    // True when the entry carries the hidden or the system attribute.
    bool hiddenOrSystem(const char* name)
    {
        switch (way_) {
        case Way::None:
            return false;
        case Way::Xattr:
            return xattrHidden(name);
        case Way::FatIoctl:
            return ioctlHidden(name);
        }
        return false;
    }

private:
    enum class Way { None, Xattr, FatIoctl };

    static bool unsupported(int err) noexcept
    {
        return err == ENOTSUP || err == EOPNOTSUPP || err == ENOTTY || err == ENOSYS;
    }

    bool xattrHidden(const char* name)
    {
        if (probe_) {
            probe_ = false;
            unsigned char value[4];
            if (::fgetxattr(dirFd_, xattrName_, value, sizeof value) < 0 && unsupported(errno)) {
                way_ = Way::None;
                return false;
            }
        }
        path_.assign(dir_).append(name);
        unsigned char value[4] = {};
        const ssize_t got = ::getxattr(path_.c_str(), xattrName_, value, sizeof value);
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
        Fd fd(::openat(dirFd_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0)
            return false;
        std::uint32_t attributes = 0;
        if (::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) {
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

void enterFolder(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwIoError(errno);
    ::close(fd);
}

std::vector<std::string> visibleSubfolders(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return names;
    // fdopendir takes the descriptor over; keep using it through dirfd().
    std::unique_ptr<DIR, DirCloser> stream(::fdopendir(fd.get()));
    if (!stream)
        return names;
    const int dirFd = fd.release();
    DosAttributes attributes(dirFd, dir);

    while (const dirent* entry = ::readdir(stream.get())) {
        const char* name = entry->d_name;
        // Dot names are hidden on Linux; this also drops "." and "..".
        if (name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            isFolder = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isFolder || attributes.hiddenOrSystem(name))
            continue;
        names.emplace_back(name);
    }
    return names;
}

FolderRoot::FolderRoot(const std::filesystem::path& dir)
    : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), openError_(fd_ < 0 ? errno : 0)
{
    if (fd_ >= 0)
        readNames();
}

FolderRoot::~FolderRoot()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FolderRoot::readNames()
{
    // Past this many names, one look-up per name is cheaper than the reading.
    constexpr std::size_t mostNames = 4096;
    Fd own(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::unique_ptr<DIR, DirCloser> stream(own.get() >= 0 ? ::fdopendir(own.get()) : nullptr);
    if (!stream)
        return;
    own.release();
    errno = 0;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (names_.size() == mostNames) {
            names_.clear();
            return;
        }
        names_.emplace(entry->d_name, entry->d_type);
        errno = 0;
    }
    namesRead_ = errno == 0;
    if (!namesRead_)
        names_.clear();
}

bool FolderRoot::hasFolder(const std::string& name) const
{
    if (!namesRead_)
        return hasFolderNow(name);
    const auto found = names_.find(name);
    if (found == names_.end())
        return false;
    // Links and entries of unknown type are asked about.
    if (found->second == DT_LNK || found->second == DT_UNKNOWN)
        return hasFolderNow(name);
    return found->second == DT_DIR;
}

bool FolderRoot::hasFolderNow(const std::string& name) const noexcept
{
    struct stat st {};
    return fd_ >= 0 && ::fstatat(fd_, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

int FolderRoot::makeFolder(const std::string& name)
{
    if (fd_ < 0)
        return openError_;
    if (::mkdirat(fd_, name.c_str(), 0777) != 0)
        return errno;
    if (namesRead_)
        names_[name] = DT_DIR;
    return 0;
}

} // namespace platform
