#include "tests/support/TempFs.h"

#include <cstdlib>
#include <cerrno>
#include <system_error>
#include <sys/mount.h>
#include <sys/wait.h>

#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace testsupport {

int run(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempDir::TempDir(const char* prefix)
{
    std::string pattern = (fs::temp_directory_path() / prefix).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string shellQuoted(const fs::path& p)
{
    std::string out = "'";
    for (char c : p.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

LoopMount::LoopMount(const std::string& fsType, int sizeMiB, const std::string& mkfsArgs,
                     const std::string& mountOptions)
    : image_(dir_.path() / "image"), mountPoint_(dir_.path() / "mnt")
{
    fs::create_directory(mountPoint_);
    if (run("truncate -s " + std::to_string(sizeMiB) + "M " + shellQuoted(image_)) != 0) {
        error_ = "cannot make the image file";
        return;
    }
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

bool LoopMount::mountAgain()
{
    if (!mounted_ && !mountCommand_.empty() && run(mountCommand_) == 0)
        mounted_ = true;
    return mounted_;
}

bool bindOnItself(const fs::path& folder)
{
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

void unbind(const fs::path& folder)
{
    if (::umount2(folder.c_str(), 0) != 0)
        ::umount2(folder.c_str(), MNT_DETACH);
}

BindMount::BindMount() : mounted_(bindOnItself(dir_.path())) {}

void BindMount::unmount()
{
    if (mounted_ && ::umount2(dir_.path().c_str(), 0) == 0)
        mounted_ = false;
}

BindMount::~BindMount()
{
    if (mounted_)
        unbind(dir_.path());
}

platform::Drive driveOn(char letter, platform::DriveKind kind, const std::filesystem::path& mountPoint)
{
    platform::Drive drive;
    drive.letter = letter;
    drive.kind = kind;
    drive.mountPoint = mountPoint;
    if (const auto identity = platform::mountIdentityAt(mountPoint))
        drive.identity = *identity;
    return drive;
}

LoopMount::~LoopMount()
{
    if (mounted_ && run("umount " + shellQuoted(mountPoint_)) != 0)
        run("umount -l " + shellQuoted(mountPoint_));
}

} // namespace testsupport
