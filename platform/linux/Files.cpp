#include "platform/Files.h"
#include "platform/linux/Errno.h"
#include "platform/linux/Fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

fs::path executablePath()
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throwIoError(ec.value());
    return self;
}

FileKind fileKind(const fs::path& p) noexcept
{
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return FileKind::None;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    return FileKind::Other;
}

std::optional<File> File::openForReading(const fs::path& p)
{
    // Non-blocking and without taking a terminal, so whatever sits there now
    // cannot make opening wait; what is not a plain file is left unread.
    Fd fd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENXIO) // a socket, or a device with nothing behind it
            return std::nullopt;
        throwIoError(errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwIoError(errno);
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    // Sharing modes do not exist here; advisory locks keep two copies of the
    // program from replacing the file while the other reads or replaces it.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        throwIoError(errno);
    return File(fd.release());
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

File::~File()
{
    release();
}

void File::release() noexcept
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

std::size_t File::read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throwIoError(errno);
    }
}

void File::close()
{
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    if (::close(fd) != 0 && errno != EINTR)
        throwIoError(errno);
}

namespace {

// The file p leads to: p itself, or the end of its chain of links (which need
// not exist yet, so a dangling link gets its target created).
fs::path linkTarget(fs::path p)
{
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return p;
            throwIoError(errno);
        }
        if (!S_ISLNK(st.st_mode))
            return p;
        if (hops == 40) // the kernel's own limit
            throwIoError(ELOOP);
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            throwIoError(ec.value());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
}

// A new file beside another, removed again unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& beside, mode_t mode)
    {
        std::random_device random;
        const std::string stem = "." + beside.filename().string() + ".";
        for (int attempt = 0;; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x.tmp", static_cast<unsigned>(random()));
            path_ = beside.parent_path() / (stem + suffix);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST || attempt == 100)
                throwIoError(errno);
        }
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!placed_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const noexcept { return fd_; }

    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throwIoError(errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Makes the content durable before it can replace anything: a full disk
    // or a failing device shows here at the latest, not after the old file is gone.
    void flushAndClose()
    {
        if (::fsync(fd_) != 0)
            throwIoError(errno);
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR)
            throwIoError(errno);
    }

    void putInPlaceOf(const fs::path& target)
    {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            throwIoError(errno);
        placed_ = true;
    }

private:
    fs::path path_;
    int fd_ = -1;
    bool placed_ = false;
};

// Makes a rename in folder durable; the new file is in place either way, so
// a failure here has nothing left to report.
void syncFolder(const fs::path& folder) noexcept
{
    const Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

void replaceFile(const fs::path& p, std::string_view bytes)
{
    const fs::path target = linkTarget(p);

    // The old file, if any, is held locked until its successor is in place.
    // Opening it for writing also refuses what it always refused (a
    // read-only file or filesystem, a file in use).
    struct stat st {};
    const bool replacing = ::lstat(target.c_str(), &st) == 0;
    if (!replacing && errno != ENOENT)
        throwIoError(errno);
    if (replacing && !S_ISREG(st.st_mode))
        throw IoError(IoCode::AccessDenied);
    const Fd old(replacing ? ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC) : -1);
    if (replacing) {
        if (old.get() < 0)
            throwIoError(errno);
        if (::fstat(old.get(), &st) != 0)
            throwIoError(errno);
        if (!S_ISREG(st.st_mode))
            throw IoError(IoCode::AccessDenied);
        if (::flock(old.get(), LOCK_EX | LOCK_NB) != 0)
            throwIoError(errno);
    }

    TemporaryFile fresh(target, replacing ? st.st_mode & 07777 : 0666);
    if (replacing) {
        // The successor keeps the old file's permissions and, where allowed,
        // its owner; neither is worth failing over.
        (void)::fchmod(fresh.fd(), st.st_mode & 07777);
        (void)::fchown(fresh.fd(), st.st_uid, st.st_gid);
    }
    fresh.write(bytes);
    fresh.flushAndClose();
    fresh.putInPlaceOf(target);
    syncFolder(target.parent_path());
}

} // namespace platform
