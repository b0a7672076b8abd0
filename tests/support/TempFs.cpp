#include "tests/support/TempFs.h"

#include <cstdlib>
#include <random>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace testsupport {

int run(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937_64 gen(seed());
    for (;;) {
        auto candidate = fs::temp_directory_path() / ("mokran-test-" + std::to_string(gen() % 100000000000ULL));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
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
    if (run("mount -t " + type + " -o " + options + " " + shellQuoted(image_) + " " + shellQuoted(mountPoint_)) != 0) {
        error_ = "cannot mount a " + fsType + " image here";
        return;
    }
    mounted_ = true;
}

bool LoopMount::remountReadOnly()
{
    return mounted_ && run("mount -o remount,ro " + shellQuoted(mountPoint_)) == 0;
}

void LoopMount::detach()
{
    if (mounted_ && run("umount -l " + shellQuoted(mountPoint_)) == 0)
        mounted_ = false;
}

LoopMount::~LoopMount()
{
    if (mounted_ && run("umount " + shellQuoted(mountPoint_)) != 0)
        run("umount -l " + shellQuoted(mountPoint_));
}

} // namespace testsupport
