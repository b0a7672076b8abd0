#pragma once

#include "platform/Drives.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

// A fresh folder to be a test drive's root, removed at the end of its scope.
// On Linux it is mounted on itself (a bind mount), since a drive's root is
// the root of a mount; on Windows it is a temporary folder on the system's
// disk, which is the volume the drive is checked against.
class DriveRoot {
public:
    DriveRoot();
    ~DriveRoot();
    DriveRoot(const DriveRoot&) = delete;
    DriveRoot& operator=(const DriveRoot&) = delete;

    // Why no drive root can be made here, or empty when one can (on Linux
    // a bind mount needs root, or a user and mount namespace).
    static std::string unavailableHere();

    bool ok() const noexcept;
    const std::filesystem::path& path() const noexcept;
    // Unmounts it (Linux); its folder stays behind, as a drive unmounted
    // under a running program leaves its mount point.
    void unmount();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A drive of the given kind whose root is mountPoint, with the identity the
// system gives its volume now (as the drive table would).
platform::Drive driveOn(char letter, platform::DriveKind kind, const std::filesystem::path& mountPoint);

} // namespace testsupport
