#include "platform/Files.h"
#include "platform/linux/Errno.h"
#include "platform/linux/Fd.h"
#include "platform/linux/Interrupted.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

FileKind fileKind(const fs::path& p)
{
    struct stat st {};
    if (retryInterrupted([&] { return ::stat(p.c_str(), &st); }) != 0) {
        // Only "no such file" means none: a file that cannot be looked at
        // now (a failing disk, a share gone stale) may hold a choice.
        if (errno == ENOENT)
            return FileKind::None;
        throwIoError(errno);
    }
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
    Fd fd(retryInterrupted([&] { return ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (fd.get() < 0) {
        if (errno == ENXIO) // a socket, or a device with nothing behind it
            return std::nullopt;
        throwIoError(errno);
    }
    struct stat st {};
    if (retryInterrupted([&] { return ::fstat(fd.get(), &st); }) != 0)
        throwIoError(errno);
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    // Sharing modes do not exist here; advisory locks keep two copies of the
    // program from replacing the file while the other reads or replaces it.
    if (retryInterrupted([&] { return ::flock(fd.get(), LOCK_SH | LOCK_NB); }) != 0)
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
    const ssize_t n = retryInterrupted([&] { return ::read(static_cast<int>(handle_), buffer, size); });
    if (n < 0)
        throwIoError(errno);
    return static_cast<std::size_t>(n);
}

void File::close()
{
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    if (::close(fd) != 0 && errno != EINTR)
        throwIoError(errno);
}

namespace {

// The name of the file open as fd, as the kernel reached it (links followed
// as it follows them for this user).
fs::path openedName(int fd)
{
    std::vector<char> name(PATH_MAX + 1);
    const std::string handle = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = retryInterrupted([&] { return ::readlink(handle.c_str(), name.data(), name.size()); });
    if (length < 0)
        throwIoError(errno);
    if (static_cast<std::size_t>(length) >= name.size())
        throwIoError(ENAMETOOLONG);
    return fs::path(std::string(name.data(), static_cast<std::size_t>(length)));
}

// The temporary files of a replacement are named ".<file name>.<8 hex digits>.tmp".
constexpr std::size_t temporaryDigits = 8;
constexpr std::string_view temporaryEnd = ".tmp";

std::string temporaryStem(const fs::path& file)
{
    return "." + file.filename().string() + ".";
}

bool isTemporaryOf(std::string_view name, std::string_view stem)
{
    if (name.size() != stem.size() + temporaryDigits + temporaryEnd.size() || name.substr(0, stem.size()) != stem
        || name.substr(name.size() - temporaryEnd.size()) != temporaryEnd)
        return false;
    const std::string_view digits = name.substr(stem.size(), temporaryDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A new file beside another, removed again unless it was put in place. It
// is locked while it exists, so that a copy of the program starting
// meanwhile does not take it for one left by an interrupted write.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& beside, mode_t mode)
    {
        std::random_device random;
        const std::string stem = temporaryStem(beside);
        for (int attempt = 0;; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
            path_ = beside.parent_path() / (stem + suffix + std::string(temporaryEnd));
            fd_ = retryInterrupted(
                [&] { return ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); });
            if (fd_ >= 0)
                break;
            if (errno != EEXIST || attempt == 100)
                throwIoError(errno);
        }
        if (retryInterrupted([&] { return ::flock(fd_, LOCK_EX | LOCK_NB); }) != 0) {
            const int err = errno;
            remove();
            throwIoError(err);
        }
    }
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Gives it the old file's permissions and owner. False when the owner
    // cannot be given (a file of another user): put in place, it would take
    // the file from its owner.
    bool takeOwnerAndModeOf(const struct stat& old)
    {
        if (retryInterrupted([&] { return ::fchmod(fd_, old.st_mode & 07777); }) != 0)
            throwIoError(errno);
        if (retryInterrupted([&] { return ::fchown(fd_, old.st_uid, old.st_gid); }) != 0) {
            if (errno == EPERM)
                return false;
            throwIoError(errno);
        }
        return true;
    }

    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = retryInterrupted([&] { return ::write(fd_, bytes.data(), bytes.size()); });
            if (n < 0)
                throwIoError(errno);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Makes the content durable before it can replace anything: a full disk
    // or a failing device shows here at the latest, not after the old file is gone.
    void flush()
    {
        if (retryInterrupted([&] { return ::fsync(fd_); }) != 0)
            throwIoError(errno);
    }

    void putInPlaceOf(const fs::path& target)
    {
        if (retryInterrupted([&] { return ::rename(path_.c_str(), target.c_str()); }) != 0)
            throwIoError(errno);
        placed_ = true;
        // The new file is in place and its content was made durable before:
        // what closing it says (a share's late flush) changes nothing of that.
        ::close(std::exchange(fd_, -1));
    }

private:
    void remove() noexcept
    {
        if (!placed_ && !path_.empty())
            ::unlink(path_.c_str());
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        placed_ = true;
    }

    fs::path path_;
    int fd_ = -1;
    bool placed_ = false;
};

// Makes a rename in folder durable; the new file is in place either way, so
// a failure here has nothing left to report.
void syncFolder(const fs::path& folder) noexcept
{
    const Fd fd(retryInterrupted(
        [&] { return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd.get() >= 0)
        retryInterrupted([&] { return ::fsync(fd.get()); });
}

// Writes bytes over the file's content from its start, cuts it to their
// length and flushes it: the file keeps its place, owner and permissions.
void overwriteInPlace(int fd, std::string_view bytes)
{
    const auto size = static_cast<off_t>(bytes.size());
    // Room first, where the filesystem can say: a full disk then fails
    // before a byte has changed.
    if (retryInterrupted([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS && errno != EINVAL)
        throwIoError(errno);
    for (off_t offset = 0; !bytes.empty();) {
        const ssize_t n = retryInterrupted([&] { return ::pwrite(fd, bytes.data(), bytes.size(), offset); });
        if (n < 0)
            throwIoError(errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    if (retryInterrupted([&] { return ::ftruncate(fd, size); }) != 0)
        throwIoError(errno);
    if (retryInterrupted([&] { return ::fsync(fd); }) != 0)
        throwIoError(errno);
}

} // namespace

namespace {

// The file p leads to, claimed for replacing: opened for writing and locked
// exclusively until its successor is in place. Empty when there is none.
struct ClaimedFile {
    Fd fd;
    struct stat st {};
    bool made = false; // made by the claim itself, through a dangling link
};

// True when the file locked as fd is still the one p leads to: another copy
// of the program may have put its successor in place after this one opened
// the old file and before it got the lock (the old file is then unlinked,
// or another file stands at the name), and a file no longer named is no
// file to replace.
bool stillNamed(const fs::path& p, const struct stat& locked)
{
    struct stat named {};
    return locked.st_nlink > 0 && retryInterrupted([&] { return ::stat(p.c_str(), &named); }) == 0
        && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
}

// Links are followed by the kernel as it follows them for this user (a link
// another user planted in a shared folder is refused there), never by hand
// here. What p leads to is looked at before anything is opened: a folder, a
// device or a FIFO is never opened. The old file, if any, is held locked
// until its successor is in place. Opening it for writing also refuses what
// it always refused (a read-only file or filesystem, a file in use). A
// dangling link gets the file it leads to made by the kernel, which is then
// replaced as any other and removed again when that fails.
ClaimedFile claim(const fs::path& p)
{
    // A claim that keeps losing to other copies' replacements gives way as
    // a held file does.
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        ClaimedFile claimed;
        struct stat& st = claimed.st;
        const bool exists = retryInterrupted([&] { return ::stat(p.c_str(), &st); }) == 0;
        if (!exists && errno != ENOENT)
            throwIoError(errno);
        if (exists && !S_ISREG(st.st_mode))
            throw IoError(IoCode::AccessDenied);
        if (exists) {
            claimed.fd =
                Fd(retryInterrupted([&] { return ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
        } else if (retryInterrupted([&] { return ::lstat(p.c_str(), &st); }) == 0 && S_ISLNK(st.st_mode)) {
            claimed.fd = Fd(retryInterrupted(
                [&] { return ::open(p.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666); }));
            claimed.made = true;
        } else {
            return claimed;
        }
        if (claimed.fd.get() < 0)
            throwIoError(errno);
        if (retryInterrupted([&] { return ::fstat(claimed.fd.get(), &st); }) != 0)
            throwIoError(errno);
        if (!S_ISREG(st.st_mode))
            throw IoError(IoCode::AccessDenied);
        if (retryInterrupted([&] { return ::flock(claimed.fd.get(), LOCK_EX | LOCK_NB); }) != 0)
            throwIoError(errno);
        if (retryInterrupted([&] { return ::fstat(claimed.fd.get(), &st); }) != 0)
            throwIoError(errno);
        if (stillNamed(p, st))
            return claimed;
        if (attempt == attempts)
            throw IoError(IoCode::SharingViolation);
    }
}

} // namespace

void replaceFile(const fs::path& p, std::string_view bytes)
{
    ClaimedFile claimed = claim(p);
    const Fd& old = claimed.fd;
    const struct stat& st = claimed.st;
    const bool replacing = old.get() >= 0;
    const bool made = claimed.made;
    const fs::path target = replacing ? openedName(old.get()) : p;

    try {
        // A successor made beside it replaces it in one step. Where none can
        // be made (a folder only its owner may write) or it could not be the
        // old file's owner's, the writable file is overwritten where it is.
        std::optional<TemporaryFile> fresh;
        try {
            fresh.emplace(target, replacing ? st.st_mode & 07777 : 0666);
        } catch (const IoError& e) {
            if (!replacing || e.code() != IoCode::AccessDenied)
                throw;
        }
        if (fresh && (!replacing || fresh->takeOwnerAndModeOf(st))) {
            fresh->write(bytes);
            fresh->flush();
            fresh->putInPlaceOf(target);
            syncFolder(target.parent_path());
            return;
        }
        fresh.reset();
        overwriteInPlace(old.get(), bytes);
    } catch (const IoError&) {
        struct stat now {};
        if (made && ::lstat(target.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlink(target.c_str());
        throw;
    }
}

void removeUnfinishedReplacements(const fs::path& p) noexcept
{
    try {
        // The file the kernel reaches through p (links followed as for this
        // user); p itself when there is none.
        fs::path target = p;
        const Fd reached(retryInterrupted([&] { return ::open(p.c_str(), O_PATH | O_CLOEXEC); }));
        if (reached.get() >= 0)
            target = openedName(reached.get());
        const std::string stem = temporaryStem(target);
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        const Fd dirFd(
            retryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
        if (dirFd.get() < 0)
            return;
        const int listFd =
            retryInterrupted([&] { return ::openat(dirFd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (listFd < 0)
            return;
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), &::closedir);
        if (!dir) {
            ::close(listFd);
            return;
        }
        std::vector<std::string> names;
        while (const dirent* entry = retryInterrupted([&] {
                   errno = 0;
                   return ::readdir(dir.get());
               })) {
            if (isTemporaryOf(entry->d_name, stem))
                names.emplace_back(entry->d_name);
        }
        for (const std::string& name : names) {
            // Only a plain file no copy of the program holds now, and only
            // if the name still leads to it. What the name is gets looked at
            // without opening it (a FIFO or a device is never opened), and
            // the plain file found is then opened through that very handle.
            const Fd found(
                retryInterrupted([&] { return ::openat(dirFd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
            struct stat opened {};
            struct stat named {};
            if (found.get() < 0 || retryInterrupted([&] { return ::fstat(found.get(), &opened); }) != 0
                || !S_ISREG(opened.st_mode))
                continue;
            const std::string handle = "/proc/self/fd/" + std::to_string(found.get());
            const Fd fd(
                retryInterrupted([&] { return ::open(handle.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
            if (fd.get() < 0 || retryInterrupted([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0
                || retryInterrupted([&] { return ::fstatat(dirFd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW); })
                    != 0
                || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
                continue;
            ::unlinkat(dirFd.get(), name.c_str(), 0);
        }
    } catch (const std::exception&) {
        // Left over files harm nothing; the next start tries again.
    }
}

} // namespace platform
