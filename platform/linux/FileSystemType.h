#pragma once

#include <string_view>

namespace platform {

// Whether a filesystem type of the mount table ("fuse", "fuseblk" or one of
// their subtypes, "fuse.sshfs") is FUSE: every request on it goes to its
// daemon, which may have stopped.
bool isFuse(std::string_view fsType) noexcept;

} // namespace platform
