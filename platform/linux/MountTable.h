#pragma once

// The Linux drive table read from a mount table's text: mounted filesystems
// shown as lettered drives. Pure: the text in /proc/self/mountinfo form plus
// a MountProbe (the few facts that need the live system) give the drives,
// and no call here asks the system itself. LiveMountTable.h reads the live
// table; tests and benchmarks feed their own tables and probes.

#include "platform/Drives.h"
#include "platform/linux/MountProbe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a mount is, for telling later whether it still is mounted there.
MountIdentity identityOf(const MountedVolume& volume);

// A mount as a mount table says (the live one is read afresh each time:
// mounts come and go).
struct MountNow {
    std::string mountPoint;
    MountIdentity identity;
};

// The drives of mountinfo text (c: .. z:, letter order), parsed once with
// libmount. Work is linear in the number of lines; the probe is asked at most
// once per question per mount and never about network mounts. To time the
// table itself, pass a probe that answers from memory: SystemMountProbe costs
// a few system calls per local drive.
std::vector<Drive> drivesFromMountInfoText(const std::string& mountInfo, const MountProbe& probe);

// The mount with the given mount ID (statx's stx_mnt_id) within the text of
// a mountinfo file, or nullopt.
std::optional<MountNow> mountWithIdIn(std::string_view mountInfo, std::uint64_t id);

// The last of the mounts stacked on mountPoint within the text of a
// mountinfo file, or nullopt.
std::optional<MountNow> topMountIn(std::string_view mountInfo, const std::string& mountPoint);

} // namespace platform
