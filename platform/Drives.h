#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class DriveKind {
    Unknown, // the system cannot tell
    NoRoot,  // no root folder
    Removable,
    Fixed,
    Remote,
    CdRom,
    RamDisk,
};

// What a drive is, as the system's table of mounted volumes says when the
// drive table is read. A drive whose root no longer matches it (unmounted,
// another volume mounted in its place, a link put there) is not that drive.
struct MountIdentity {
    std::string source; // "/dev/sdb1", "server:/export"; on Windows the volume serial number
                        // ("1A2B-3C4D"), or a network drive's connection ("\\server\share")
    std::string fsType; // "ext4", "fuse.sshfs", "NTFS"; empty for a Windows network drive
    std::string device; // "major:minor" of a block-device filesystem; empty for the others
    std::string root;   // the folder of the volume mounted there ("/", a btrfs subvolume's "/@home"); empty on Windows

    friend bool operator==(const MountIdentity& a, const MountIdentity& b)
    {
        return a.source == b.source && a.fsType == b.fsType && a.device == b.device && a.root == b.root;
    }
    friend bool operator!=(const MountIdentity& a, const MountIdentity& b) { return !(a == b); }
};

// One logical drive of the machine: facts only, no text a user reads.
struct Drive {
    char letter = 0; // always lower case, 'c' .. 'z' on Linux
    DriveKind kind = DriveKind::Unknown;
    std::string label;                // volume label as stored (any case); empty when none or unreadable
    std::string remoteHost;           // network drives: the server ("nas"); empty when the source names none
    std::string remoteShare;          // network drives: the share below it, '\'-separated ("export\media")
    std::filesystem::path mountPoint; // where its root folder is: "x:\NAME" names mountPoint / "NAME"
    MountIdentity identity;
};

// True when the file systems take a and b, two whole path components, for
// the same name: byte for byte on Linux; on Windows whatever the case, as
// "C:" and "c:".
bool sameComponent(const std::filesystem::path& a, const std::filesystem::path& b);

// The machine's drives in letter order, read once per call. Network drives
// are taken from the system's tables alone, and what is asked of local ones
// has a short time limit, so a drive that stopped answering cannot stall it.
// Throws IoError when the system's table of mounts cannot be read.
std::vector<Drive> systemDrives();

} // namespace platform
