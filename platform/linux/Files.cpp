#include "platform/Files.h"
#include "platform/linux/Errno.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool fileExists(const fs::path& p) noexcept
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// Sharing modes do not exist here; advisory locks keep two copies of the
// program from writing the file while the other reads or writes it.
int openLocked(const fs::path& p, int flags, int lock)
{
    const int fd = ::open(p.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        throwIoError(errno);
    if (::flock(fd, lock | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        throwIoError(err);
    }
    return fd;
}

} // namespace

File File::openForReading(const fs::path& p)
{
    return File(openLocked(p, O_RDONLY, LOCK_SH));
}

File File::createForWriting(const fs::path& p)
{
    // Emptied only once the lock is held, so a reader never sees it half made.
    File file(openLocked(p, O_WRONLY | O_CREAT, LOCK_EX));
    if (::ftruncate(file.fd_, 0) != 0)
        throwIoError(errno);
    return file;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

File::~File()
{
    release();
}

void File::release() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::size_t File::read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throwIoError(errno);
    }
}

void File::write(std::string_view bytes)
{
    pending_.append(bytes);
}

void File::close()
{
    std::string_view rest = pending_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            release();
            throwIoError(err);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    pending_.clear();
    // Some filesystems (network ones, full disks) report a failed write only here.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR)
        throwIoError(errno);
}

} // namespace platform
