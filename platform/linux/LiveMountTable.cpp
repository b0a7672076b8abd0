/*
 * Reads a mountinfo file whole, through a descriptor that lasts for one call, and hands the text
 * to the parsers of the mount table.
 */
#include "platform/linux/LiveMountTable.h"
#include "platform/linux/Errno.h"
#include "platform/linux/Fd.h"
#include "platform/linux/Interrupted.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr const char* liveMountInfo = "/proc/self/mountinfo";

} // namespace

std::string mountInfoText(const std::filesystem::path& mountInfo)
{
    const Fd fd(retryInterrupted([&] { return ::open(mountInfo.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (fd.get() < 0)
        throwIoError(errno);
    std::string text;
    char buffer[16384];
    // Files under /proc report no size in advance, so the text grows by up to 16384 bytes a read
    // until one returns 0.
    for (;;) {
        const ssize_t n = retryInterrupted([&] { return ::read(fd.get(), buffer, sizeof buffer); });
        if (n < 0)
            throwIoError(errno);
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<Drive> drivesFromMountInfo(const std::filesystem::path& mountInfo, const MountProbe& probe)
{
    return drivesFromMountInfoText(mountInfoText(mountInfo), probe);
}

std::optional<MountNow> mountWithId(std::uint64_t id)
{
    // The parser only views this temporary text, which lives until the return expression ends; the
    // result is built from string copies.
    return mountWithIdIn(mountInfoText(liveMountInfo), id);
}

std::optional<MountNow> topMountAt(const std::string& mountPoint)
{
    return topMountIn(mountInfoText(liveMountInfo), mountPoint);
}

} // namespace platform
