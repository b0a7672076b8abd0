/*
 * Gives tests real filesystems in awkward states: read-only, unmounted, failing or hung. Loop
 * mounts are driven by shell commands through run(), where a non-zero result becomes an error
 * text; bind mounts call the kernel directly. FailingDisk puts one LoopMount inside another, and
 * StoppedProcess can hold the daemon that fuseDaemonOf() finds. LoopMount and BindMount record in
 * mounted_ whether their mount is in place, and their destructors unmount only then.
 */
#include "tests/support/TempFs.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/linux/Fd.h"

namespace fs = std::filesystem;

namespace testsupport {

int run(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A wait status of 256 becomes exit status 1; a shell that was killed or could not be started
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const fs::path& p)
{
    std::string out = "'";
    for (char c : p.string()) {
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string opened again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

LoopMount::LoopMount(const std::string& fsType, int sizeMiB, const std::string& mkfsArgs,
                     const std::string& mountOptions, const fs::path& mountPoint, const fs::path& image)
    : image_(image.empty() ? dir_.path() / "image" : image),
      mountPoint_(mountPoint.empty() ? dir_.path() / "mnt" : mountPoint)
{
    std::error_code ec;
    // The folder may exist already, so an error is ignored; without a folder the mount below fails
    // and says so.
    fs::create_directory(mountPoint_, ec);
    if (run("truncate -s " + std::to_string(sizeMiB) + "M " + shellQuoted(image_)) != 0) {
        error_ = "cannot make the image file";
        return;
    }
    // For ntfs, -F accepts a plain file in place of a block device and -f skips the slow full
    // format.
    const std::string mkfs = fsType == "ntfs" ? "mkfs.ntfs -F -f" : "mkfs." + fsType;
    const std::string quiet = fsType == "ext4" || fsType == "ext2" || fsType == "ext3" ? " -q" : "";
    if (run(mkfs + quiet + " " + mkfsArgs + " " + shellQuoted(image_)) != 0) {
        error_ = mkfs + " is missing or failed";
        return;
    }
    std::string options = "loop";
    if (!mountOptions.empty())
        options += "," + mountOptions;
    const std::string type = fsType == "ntfs" ? "ntfs-3g" : fsType;
    mountCommand_ = "mount -t " + type + " -o " + options + " " + shellQuoted(image_) + " " + shellQuoted(mountPoint_);
    if (run(mountCommand_) != 0) {
        error_ = "cannot mount a " + fsType + " image here";
        return;
    }
    mounted_ = true;
    // Mounted again, the image must come back on the same loop device (the
    // same volume, as the mount table tells it): held open here, the device
    // stays bound while unmounted instead of going to whoever asks next.
    const auto identity = platform::mountIdentityAt(mountPoint_);
    if (identity && identity->source.rfind("/dev/loop", 0) == 0) {
        loopFd_ = ::open(identity->source.c_str(), O_RDONLY | O_CLOEXEC);
        // This mounts the held device itself, so the loop option, which would bind another one, is
        // left out. Without a held device the command stays empty and mountAgain() uses the first
        // mount command.
        if (loopFd_ >= 0)
            mountAgainCommand_ = "mount -t " + type + (mountOptions.empty() ? "" : " -o " + mountOptions) + " "
                + shellQuoted(identity->source) + " " + shellQuoted(mountPoint_);
    }
}

bool LoopMount::remountReadOnly()
{
    return mounted_ && run("mount -o remount,ro " + shellQuoted(mountPoint_)) == 0;
}

void LoopMount::unmount(bool lazily)
{
    if (mounted_ && run(std::string(lazily ? "umount -l " : "umount ") + shellQuoted(mountPoint_)) == 0)
        mounted_ = false;
}

// Already mounted counts as success and runs nothing. After a constructor that failed before the
// mount step both commands are empty, and the result is false.
bool LoopMount::mountAgain()
{
    const std::string& command = mountAgainCommand_.empty() ? mountCommand_ : mountAgainCommand_;
    if (!mounted_ && !command.empty() && run(command) == 0)
        mounted_ = true;
    return mounted_;
}

FailingDisk::FailingDisk()
{
    // The 16 MiB volume's image lies on the 48 MiB holder. When the holder fails, volume_ stays
    // empty and error() gives the holder's reason.
    if (holder_.ok())
        volume_.emplace("ext4", 16, "-O ^has_journal", "", fs::path(), holder_.mountPoint() / "image");
}

bool FailingDisk::fail()
{
    if (!ok())
        return false;
    const platform::Fd volume(::open(mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const platform::Fd holder(::open(holder_.mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The holder's filesystem goes down as a disk that died would, without
    // writing out what it had in memory (ext4's and xfs's shutdown ioctl).
    constexpr unsigned long shutDown = _IOR('X', 125, std::uint32_t);
    std::uint32_t withoutFlushing = 2;
    // The order matters: syncfs writes the volume's data into the image while the holder still
    // works, and only then is the holder shut down.
    return volume.get() >= 0 && holder.get() >= 0 && ::syncfs(volume.get()) == 0
        && ::ioctl(holder.get(), shutDown, &withoutFlushing) == 0;
}

bool bindOnItself(const fs::path& folder)
{
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

void unbind(const fs::path& folder)
{
    // The plain unmount comes first; a busy mount is detached instead and goes away with its last
    // user.
    if (::umount2(folder.c_str(), 0) != 0)
        ::umount2(folder.c_str(), MNT_DETACH);
}

// path_ is read from dir_, which therefore has to be declared before it. The other constructor
// leaves dir_ empty, so nothing of the caller's is deleted.
BindMount::BindMount() : dir_(std::in_place), path_(dir_->path())
{
    bind(path_);
}

BindMount::BindMount(const fs::path& from, const fs::path& to) : path_(to)
{
    bind(from);
}

void BindMount::bind(const fs::path& from)
{
    mounted_ = ::mount(from.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_)
        error_ = "cannot bind " + from.string() + " on " + path_.string() + " (" + std::strerror(errno)
            + "): needs root, or a user and mount namespace (unshare --map-root-user --mount)";
}

void BindMount::unmount()
{
    if (mounted_ && ::umount2(path_.c_str(), 0) == 0)
        mounted_ = false;
}

BindMount::~BindMount()
{
    // Unmounted here, before dir_ removes the folder.
    if (mounted_)
        unbind(path_);
}

LoopMount::~LoopMount()
{
    // Runs before the members are destroyed, so the image is unmounted, or at least detached,
    // before dir_ goes.
    if (mounted_ && run("umount " + shellQuoted(mountPoint_)) != 0)
        run("umount -l " + shellQuoted(mountPoint_));
    // The last hold on the loop device: it detaches itself now.
    if (loopFd_ >= 0)
        ::close(loopFd_);
}

pid_t fuseDaemonOf(const fs::path& mountPoint)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // cmdline holds the arguments with a zero byte after each. One must equal the mount point
        // as a whole, so a longer path that merely begins with it does not match. The calling
        // process is passed over.
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < line.size()) {
            const std::size_t end = line.find('\0', start);
            if (line.compare(start, end - start, mountPoint.string()) == 0 && std::stoi(name) != ::getpid())
                return std::stoi(name);
            start = end == std::string::npos ? line.size() : end + 1;
        }
    }
    return -1;
}

namespace {

// The state letter of /proc/pid/stat: 'T' when stopped.
char processState(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = line.rfind(')');
    // The state is two places after the last parenthesis, as the name in front may hold some
    // itself; '?' stands for a process that is gone.
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

} // namespace

StoppedProcess::StoppedProcess(pid_t pid) : pid_(pid)
{
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0)
        return;
    // The signal is taken on the way; wait until it has been.
    for (int i = 0; i < 2000 && !stopped_; ++i) {
        // Up to 2000 looks 10 ms apart, about 20 seconds; if it is never seen stopped, ok() stays
        // false.
        stopped_ = processState(pid_) == 'T';
        if (!stopped_)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

StoppedProcess::~StoppedProcess()
{
    resume();
}

// Changes no member, and SIGCONT does nothing to a running process, so repeated calls do no harm.
// ok() goes on telling what the constructor saw.
void StoppedProcess::resume() const noexcept
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}

} // namespace testsupport
