/*
 * Runs the faulty filesystem as a child process and waits until its mount shows up. The
 * constructor only makes the two folders, so a test can fill the backing one before mount() forks
 * the daemon. The destructor unmounts first, which lets the daemon end, and then reaps it.
 */
#include "tests/support/FaultyFs.h"

#include <chrono>
#include <thread>

#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr long fuseMagic = 0x65735546;

// Until the daemon has mounted, statfs answers for the filesystem holding the plain folder, so the
// type tells them apart.
bool isFuseMount(const fs::path& p)
{
    struct statfs st {};
    return ::statfs(p.c_str(), &st) == 0 && st.f_type == fuseMagic;
}

} // namespace

FaultyFs::FaultyFs(std::vector<std::string> rules)
    : backing_(dir_.path() / "backing"),
      mountPoint_(dir_.path() / "mnt"),
      rules_(std::move(rules))
{
    fs::create_directory(backing_);
    fs::create_directory(mountPoint_);
}

bool FaultyFs::mount()
{
    if (mounted_)
        return true;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        error_ = "no /dev/fuse here";
        return false;
    }
    std::vector<std::string> args = {MOKRAN_FAULTY_FS, backing_.string(), mountPoint_.string()};
    args.insert(args.end(), rules_.begin(), rules_.end());
    // These pointers lead into args, which must not change before the exec.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    daemon_ = ::fork();
    if (daemon_ == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // 2000 polls 10 ms apart give about 20 seconds; a failed fork (-1) skips them.
    for (int i = 0; i < 2000 && daemon_ > 0; ++i) {
        if (isFuseMount(mountPoint_)) {
            mounted_ = true;
            return true;
        }
        int status = 0;
        // A daemon that ended early is reaped here, and -1 keeps the destructor from waiting on
        // its pid.
        if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
            daemon_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "the faulty filesystem did not mount (" + std::string(MOKRAN_FAULTY_FS) + ")";
    return false;
}

FaultyFs::~FaultyFs()
{
    // Detaching works even while something still has a file open there.
    if (mounted_)
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    if (daemon_ > 0) {
        // Unmounted, it ends by itself; a daemon that does not is ended.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 300 && !ended; ++i) {
            ended = ::waitpid(daemon_, &status, WNOHANG) == daemon_;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(daemon_, SIGKILL);
            ::waitpid(daemon_, &status, 0);
        }
    }
}

} // namespace testsupport
