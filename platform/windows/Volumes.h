#pragma once

// What the Windows layer asks about a drive's volume, shared by the drive
// table and by the check that a drive's root is still that drive.

#include "platform/Drives.h"
#include "platform/windows/Win32.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Opens a folder to be listed or looked at, letting others read, write and
// delete meanwhile. Invalid on failure, with the reason in GetLastError.
Handle openFolder(const std::filesystem::path& dir);

// The drive letter path starts with ("x:..."), as the system writes it; 0
// for any other path.
wchar_t driveLetterOf(const std::filesystem::path& path);

// The network connection the drive letter stands for ("\\server\share"), as
// the system keeps it; empty for a local drive. No server is asked.
std::wstring connectionName(wchar_t letter);

struct VolumeFacts {
    std::string label;      // as stored, any case
    MountIdentity identity; // serial number ("1A2B-3C4D") and filesystem name ("NTFS")
};

// The volume the open handle is on; nullopt when it cannot be asked (no
// medium, a volume that does not answer the question).
std::optional<VolumeFacts> volumeFacts(HANDLE handle);

// A drive's identity as the drive table records it: the network connection
// when its letter names one, else the serial number and filesystem of the
// volume that root (opened as handle) is on.
std::optional<MountIdentity> identityNow(const std::filesystem::path& root, HANDLE handle);

} // namespace platform
