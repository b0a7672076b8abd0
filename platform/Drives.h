#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class DriveKind {
    Unknown,   // the system cannot tell
    NoRoot,    // no root folder
    Removable,
    Fixed,
    Remote,
    CdRom,
    RamDisk,
};

// One logical drive of the machine.
struct Drive {
    char letter = 0;             // always lower case, 'c' .. 'z' on Linux
    DriveKind kind = DriveKind::Unknown;
    std::string text;            // "c: [label]", "x: \\server\share", "a:"; empty when the drive has none
    std::filesystem::path root;  // "x:\NAME" names root / "NAME"
};

// The machine's drives in letter order, read once per call.
std::vector<Drive> systemDrives();

} // namespace platform
