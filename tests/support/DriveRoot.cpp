/*
 * Fills in a drive record for a test.
 */
#include "tests/support/DriveRoot.h"

#include "platform/Folders.h"

namespace testsupport {

platform::Drive driveOn(char letter, platform::DriveKind kind, const std::filesystem::path& mountPoint)
{
    platform::Drive drive;
    drive.letter = letter;
    drive.kind = kind;
    drive.mountPoint = mountPoint;
    // When no identity can be read, the field keeps its default value.
    if (const auto identity = platform::mountIdentityAt(mountPoint))
        drive.identity = *identity;
    return drive;
}

} // namespace testsupport
