// A filesystem for the tests, run by FaultyFs (FaultyFs.h): it passes every
// call through to a backing folder and fails where a rule says so, as a
// failing disk or a flaky share does.
//   mokran_faulty_fs <backing folder> <mount point> [rule ...]
// Rules:
//   lookup:NAME:ERRNO:COUNT  looking NAME up fails with ERRNO, COUNT times (0: every time)
//   read:NAME:ERRNO          reading NAME fails with ERRNO
//   readdir:ERRNO            listing a folder fails with ERRNO after its first batch of entries
//   readdirdelay:MS          each batch of a folder's entries comes MS milliseconds late (a slow share)
//   flush:ERRNO              closing a file fails with ERRNO (a share's write-back failing late)
//   mkdirdelay:MS            each folder made answers MS milliseconds late (a slow disk)
//   mkdirhold:NAME:GATE      making NAME answers only once the backing folder holds GATE: the folder
//                            is there, in the backing folder too, and the test acts meanwhile
// It stays in the foreground until unmounted, serving one request at a time.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct LookupRule {
    std::string name;
    int error = 0;
    int count = 0; // 0: every time
    int seen = 0;
};

struct Rules {
    std::string backing;
    std::vector<LookupRule> lookups;
    std::vector<std::pair<std::string, int>> reads;
    int readdirError = 0; // 0: listings never fail
    int readdirDelayMs = 0;
    int flushError = 0; // 0: closing never fails
    int mkdirDelayMs = 0;
    std::string heldMkdir; // empty: none held
    std::string mkdirGate;
};

Rules& rules()
{
    return *static_cast<Rules*>(fuse_get_context()->private_data);
}

std::string real(const char* path)
{
    return rules().backing + path;
}

int failure(int result)
{
    return result < 0 ? -errno : result;
}

int getattrOp(const char* path, struct stat* st, fuse_file_info*)
{
    for (LookupRule& rule : rules().lookups) {
        if (path + 1 == rule.name && (rule.count == 0 || rule.seen < rule.count)) {
            ++rule.seen;
            return -rule.error;
        }
    }
    return failure(::lstat(real(path).c_str(), st));
}

int readlinkOp(const char* path, char* buffer, size_t size)
{
    const ssize_t n = ::readlink(real(path).c_str(), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = 0;
    return 0;
}

int mkdirOp(const char* path, mode_t mode)
{
    const int result = failure(::mkdir(real(path).c_str(), mode));
    if (rules().mkdirDelayMs > 0)
        ::usleep(static_cast<useconds_t>(rules().mkdirDelayMs) * 1000);
    if (!rules().heldMkdir.empty() && path + 1 == rules().heldMkdir) {
        const std::string gate = real("/") + rules().mkdirGate;
        while (::access(gate.c_str(), F_OK) != 0)
            ::usleep(1000);
    }
    return result;
}

int unlinkOp(const char* path)
{
    return failure(::unlink(real(path).c_str()));
}

int rmdirOp(const char* path)
{
    return failure(::rmdir(real(path).c_str()));
}

int symlinkOp(const char* target, const char* path)
{
    return failure(::symlink(target, real(path).c_str()));
}

int renameOp(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0)
        return -EINVAL;
    return failure(::rename(real(from).c_str(), real(to).c_str()));
}

int chmodOp(const char* path, mode_t mode, fuse_file_info*)
{
    return failure(::chmod(real(path).c_str(), mode));
}

int chownOp(const char* path, uid_t uid, gid_t gid, fuse_file_info*)
{
    return failure(::lchown(real(path).c_str(), uid, gid));
}

int truncateOp(const char* path, off_t size, fuse_file_info* fi)
{
    return failure(fi != nullptr ? ::ftruncate(static_cast<int>(fi->fh), size) : ::truncate(real(path).c_str(), size));
}

int openOp(const char* path, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags & ~O_NONBLOCK);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int createOp(const char* path, mode_t mode, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int readOp(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    for (const auto& [name, error] : rules().reads) {
        if (path + 1 == name)
            return -error;
    }
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int writeOp(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int statfsOp(const char* path, struct statvfs* st)
{
    return failure(::statvfs(real(path).c_str(), st));
}

int releaseOp(const char*, fuse_file_info* fi)
{
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int fsyncOp(const char*, int, fuse_file_info* fi)
{
    return failure(::fsync(static_cast<int>(fi->fh)));
}

int utimensOp(const char* path, const timespec tv[2], fuse_file_info*)
{
    return failure(::utimensat(AT_FDCWD, real(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int flushOp(const char*, fuse_file_info*)
{
    return -rules().flushError;
}

// The entries of a folder in a fixed order, handed out from an offset, so
// that the kernel asks for them in several batches.
int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*, fuse_readdir_flags)
{
    if (rules().readdirDelayMs > 0)
        ::usleep(static_cast<useconds_t>(rules().readdirDelayMs) * 1000);
    DIR* dir = ::opendir(real(path).c_str());
    if (dir == nullptr)
        return -errno;
    std::vector<std::pair<std::string, mode_t>> entries;
    while (const dirent* entry = ::readdir(dir))
        entries.emplace_back(entry->d_name, static_cast<mode_t>(DTTOIF(entry->d_type)));
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());

    // A call from an offset on is a later batch: the first filled the kernel's buffer.
    if (offset > 0 && rules().readdirError != 0)
        return -rules().readdirError;
    for (std::size_t i = static_cast<std::size_t>(offset); i < entries.size(); ++i) {
        struct stat st {};
        st.st_mode = entries[i].second;
        if (fill(buffer, entries[i].first.c_str(), &st, static_cast<off_t>(i + 1), static_cast<fuse_fill_dir_flags>(0))
            != 0)
            break;
    }
    return 0;
}

bool parseRule(const std::string& rule, Rules& into)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = rule.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(rule.substr(start, colon - start));
    parts.push_back(rule.substr(start));
    if (parts[0] == "lookup" && parts.size() == 4) {
        into.lookups.push_back({parts[1], std::atoi(parts[2].c_str()), std::atoi(parts[3].c_str()), 0});
        return true;
    }
    if (parts[0] == "read" && parts.size() == 3) {
        into.reads.emplace_back(parts[1], std::atoi(parts[2].c_str()));
        return true;
    }
    if (parts[0] == "readdir" && parts.size() == 2) {
        into.readdirError = std::atoi(parts[1].c_str());
        return true;
    }
    if (parts[0] == "flush" && parts.size() == 2) {
        into.flushError = std::atoi(parts[1].c_str());
        return true;
    }
    if (parts[0] == "mkdirdelay" && parts.size() == 2) {
        into.mkdirDelayMs = std::atoi(parts[1].c_str());
        return true;
    }
    if (parts[0] == "mkdirhold" && parts.size() == 3) {
        into.heldMkdir = parts[1];
        into.mkdirGate = parts[2];
        return true;
    }
    if (parts[0] == "readdirdelay" && parts.size() == 2) {
        into.readdirDelayMs = std::atoi(parts[1].c_str());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <backing folder> <mount point> [rule ...]\n", argv[0]);
        return 2;
    }
    Rules rules;
    rules.backing = argv[1];
    for (int i = 3; i < argc; ++i) {
        if (!parseRule(argv[i], rules)) {
            std::fprintf(stderr, "bad rule: %s\n", argv[i]);
            return 2;
        }
    }
    fuse_operations ops{};
    ops.getattr = getattrOp;
    ops.readlink = readlinkOp;
    ops.mkdir = mkdirOp;
    ops.unlink = unlinkOp;
    ops.rmdir = rmdirOp;
    ops.symlink = symlinkOp;
    ops.rename = renameOp;
    ops.chmod = chmodOp;
    ops.chown = chownOp;
    ops.truncate = truncateOp;
    ops.open = openOp;
    ops.create = createOp;
    ops.read = readOp;
    ops.write = writeOp;
    ops.statfs = statfsOp;
    ops.release = releaseOp;
    ops.fsync = fsyncOp;
    ops.utimens = utimensOp;
    ops.readdir = readdirOp;
    ops.flush = flushOp;

    // Nothing cached in the kernel: every look at a name reaches the rules.
    std::string self = argv[0];
    std::string mountPoint = argv[2];
    std::string foreground = "-f";
    std::string single = "-s";
    std::string options = "-o";
    std::string optionList =
        "fsname=faulty,subtype=faulty,allow_other,entry_timeout=0,attr_timeout=0,negative_timeout=0";
    char* fuseArgs[] = {
        self.data(), mountPoint.data(), foreground.data(), single.data(), options.data(), optionList.data(), nullptr};
    return fuse_main(6, fuseArgs, &ops, &rules);
}
