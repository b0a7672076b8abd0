#pragma once

// The system's mount table as it is now: each call reads its file afresh,
// since mounts come and go. systemDrives() is
// drivesFromMountInfo("/proc/self/mountinfo", SystemMountProbe()).

#include "platform/Drives.h"
#include "platform/linux/MountTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The whole text of a mountinfo file. Throws IoError when it cannot be read
// to its end.
std::string mountInfoText(const std::filesystem::path& mountInfo);

// The drives of a mountinfo file (see drivesFromMountInfoText). A file that
// cannot be read throws IoError.
std::vector<Drive> drivesFromMountInfo(const std::filesystem::path& mountInfo, const MountProbe& probe);

// The mount with the given mount ID (statx's stx_mnt_id), or nullopt.
// Throws IoError when the table cannot be read.
std::optional<MountNow> mountWithId(std::uint64_t id);

// The last of the mounts stacked on mountPoint, or nullopt. Throws IoError
// when the table cannot be read.
std::optional<MountNow> topMountAt(const std::string& mountPoint);

} // namespace platform
