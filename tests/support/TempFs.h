#pragma once

#include "platform/Drives.h"
#include "tests/support/DriveRoot.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// Runs a shell command quietly; returns its exit status.
int run(const std::string& command);

// p in single quotes, for a shell command line.
std::string shellQuoted(const std::filesystem::path& p);

// A small filesystem image loop-mounted on a fresh temp folder; unmounted
// (lazily when busy) and deleted at the end of its scope, also when a test
// fails. When the image cannot be made or mounted, ok() is false and error()
// says why, so the test can skip.
class LoopMount {
public:
    // fsType: ext4, xfs, btrfs, ntfs (mounted with ntfs-3g) ...
    // mkfsArgs are passed to mkfs before the image path ("-L Music", "-N 16").
    // mountPoint: a folder to mount on (made when missing) instead of a
    // fresh one, e.g. inside another mount. image: where the image file is
    // made instead of a temp folder, e.g. on a share.
    LoopMount(const std::string& fsType, int sizeMiB, const std::string& mkfsArgs = {},
              const std::string& mountOptions = {}, const std::filesystem::path& mountPoint = {},
              const std::filesystem::path& image = {});
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool ok() const noexcept { return mounted_; }
    const std::string& error() const noexcept { return error_; }
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }
    const std::filesystem::path& image() const noexcept { return image_; }

    // Remounts read-only (true on success).
    bool remountReadOnly();
    // Unmounts (plainly, or lazily: umount -l, which detaches it even while
    // busy); the mount-point folder stays behind, empty, on the parent
    // filesystem, as it does for a drive unmounted under a running program.
    void unmount(bool lazily = false);
    void detach() { unmount(true); }
    // Mounts the same image on the same folder again (true on success).
    bool mountAgain();

private:
    TempDir dir_;
    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    std::string mountCommand_;
    std::string mountAgainCommand_;
    int loopFd_ = -1; // keeps the loop device bound to the image while unmounted
    bool mounted_ = false;
    std::string error_;
};

// A disk that fails: a volume (ext4 without a journal, so that what it
// holds in memory stays usable) on a disk image kept on a small filesystem
// of its own, as an image on another disk. fail() shuts that filesystem
// down: from then on every write the volume sends to its disk fails with an
// I/O error (a flush of a new file fails with EIO), while what the volume
// already holds in memory reads as before.
class FailingDisk {
public:
    FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    bool ok() const noexcept { return volume_ && volume_->ok(); }
    const std::string& error() const noexcept { return volume_ ? volume_->error() : holder_.error(); }
    const std::filesystem::path& mountPoint() const noexcept { return volume_->mountPoint(); }
    // Writes out what the volume holds, then makes its disk fail (true on success).
    bool fail();

private:
    LoopMount holder_{"ext4", 48};
    std::optional<LoopMount> volume_; // unmounted first
};

// Mounts folder on itself (a bind mount: root, or a user and mount
// namespace), so that it is the root of a mount of its own; unbind() undoes
// it (lazily when busy).
bool bindOnItself(const std::filesystem::path& folder);
void unbind(const std::filesystem::path& folder);

// A bind mount, undone (lazily when busy) at the end of its scope: a fresh
// temporary folder mounted on itself, so that it is the root of a mount of
// its own, as every drive's root is (removed at the end too); or a file or
// folder mounted on another path. It needs root, or a user and mount
// namespace (unshare --map-root-user --mount); elsewhere ok() is false and
// error() says why.
class BindMount {
public:
    BindMount();
    BindMount(const std::filesystem::path& from, const std::filesystem::path& to);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool ok() const noexcept { return mounted_; }
    const std::string& error() const noexcept { return error_; }
    // Where it is mounted.
    const std::filesystem::path& path() const noexcept { return path_; }
    // Unmounts it; the folder stays, with what was in it before the mount.
    void unmount();

private:
    void bind(const std::filesystem::path& from);

    std::optional<TempDir> dir_;
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string error_;
};

// The process serving a FUSE mount (ntfs-3g, sshfs): the one whose command
// line names the mount point. -1 when there is none.
pid_t fuseDaemonOf(const std::filesystem::path& mountPoint);

// A process stopped (SIGSTOP) for the length of its scope. A stopped FUSE
// daemon is a driver that hangs: every request to its mount waits. Resumed at
// the end of the scope, also when a test fails, and by resume() meanwhile.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    // Whether the process is seen stopped.
    bool ok() const noexcept { return stopped_; }
    // Lets it run again; safe from any thread, and more than once.
    void resume() const noexcept;

private:
    pid_t pid_;
    bool stopped_ = false;
};

} // namespace testsupport
