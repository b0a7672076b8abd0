#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Runs a shell command quietly; returns its exit status.
int run(const std::string& command);

// p in single quotes, for a shell command line.
std::string shellQuoted(const std::filesystem::path& p);

// A fresh folder under the system temp folder, removed with all its content
// at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// A small filesystem image loop-mounted on a fresh temp folder; unmounted
// (lazily when busy) and deleted at the end of its scope, also when a test
// fails. When the image cannot be made or mounted, ok() is false and error()
// says why, so the test can skip.
class LoopMount {
public:
    // fsType: ext4, xfs, btrfs, ntfs (mounted with ntfs-3g) ...
    // mkfsArgs are passed to mkfs before the image path ("-L Music", "-N 16").
    LoopMount(const std::string& fsType, int sizeMiB, const std::string& mkfsArgs = {},
              const std::string& mountOptions = {});
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool ok() const noexcept { return mounted_; }
    const std::string& error() const noexcept { return error_; }
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }
    const std::filesystem::path& image() const noexcept { return image_; }

    // Remounts read-only (true on success).
    bool remountReadOnly();
    // Detaches the mount at once (umount -l); the mount point stays as an empty folder.
    void detach();

private:
    TempDir dir_;
    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace testsupport
