/*
 * Lists drives from the process's own mount table and compares path components exactly, so case
 * counts.
 */
#include "platform/Drives.h"
#include "platform/linux/LiveMountTable.h"
#include "platform/linux/SystemMountProbe.h"

namespace platform {

std::vector<Drive> systemDrives()
{
    return drivesFromMountInfo("/proc/self/mountinfo", SystemMountProbe());
}

bool sameComponent(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return a == b;
}

} // namespace platform
