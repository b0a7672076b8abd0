#pragma once

#include "platform/DriveLane.h"
#include "platform/Drives.h"
#include "platform/IoError.h"
#include "platform/MountWatch.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What became of one folder to be made.
enum class FolderOutcome {
    Made,          // it was missing and is there now
    AlreadyFolder, // a folder of that name was there (as the file system compares names)
    Failed,        // it could not be made: code says why
    DriveGone,     // nothing was made: the root's drive is not mounted there any more (code NoSuchDrive)
};

struct FolderResult {
    FolderOutcome outcome = FolderOutcome::Failed;
    IoCode code = IoCode::None;
};

class FolderRoot;
class MountCheck;
FolderRoot openDriveRoot(const Drive& drive, MountCheck* known);

// A folder held open while its sub-folders are listed or made in it by name.
class FolderRoot {
public:
    // Throws IoError when the folder cannot be entered: it is gone, not a
    // folder, not accessible, or on a network mount that no longer answers.
    explicit FolderRoot(const std::filesystem::path& dir);
    FolderRoot(FolderRoot&&) noexcept;
    FolderRoot& operator=(FolderRoot&&) noexcept;
    ~FolderRoot();

    // The names (as stored, bytes) of the sub-folders, in enumeration order,
    // leaving out "." and "..", hidden folders and system folders. A link to
    // a folder counts as a folder. Throws IoError when they cannot be
    // enumerated, also when the enumeration fails part way. Each batch of
    // entries read beats progress, when given: a big root on a slow share
    // takes long but is alive.
    std::vector<std::string> visibleSubfolders(Progress* progress = nullptr) const;

    // Makes the one folder name (never intermediate ones) unless a folder of
    // that name is there now. What is there is looked at when it is asked.
    // For a root opened by openDriveRoot, nothing is made once the drive is
    // not mounted there any more (unmounted, lazily too, or another volume
    // put in its place): DriveGone. The drive is looked at again only when
    // the system's mount table changed since; otherwise that costs next to
    // nothing (with a MountWatch, not even a call to the system).
    FolderResult makeFolder(const std::string& name);

    // For a root opened by openDriveRoot: NoSuchDrive when its drive is not
    // mounted there any more, the system asked now (a change a MountWatch
    // has not told of yet is seen too); None otherwise.
    IoCode driveGone();

    class Impl;

private:
    friend FolderRoot openDriveRoot(const Drive& drive, MountCheck* known);

    std::unique_ptr<Impl> impl_;
};

// What opening a drive's root last learnt from the system's mount table:
// kept from one call on the drive to the next, so that the table is read
// again only once a mount has changed. One per drive, used by one call at a
// time (the drive's lane runs them one by one). With a watch, the roots it
// opens learn of mount changes from it.
class MountCheck {
public:
    explicit MountCheck(std::shared_ptr<const MountWatch> watch = nullptr);
    MountCheck(MountCheck&&) noexcept;
    MountCheck& operator=(MountCheck&&) noexcept;
    ~MountCheck();

    class Impl;

private:
    friend FolderRoot openDriveRoot(const Drive& drive, MountCheck* known);

    std::unique_ptr<Impl> impl_;
};

// Opens the root folder of drive. Throws IoError(NoSuchDrive) when what is
// there now is not that drive: it was unmounted (the mount-point folder
// left behind), another volume is mounted there, or a link was put in its
// place; otherwise IoError with the system's code when the root cannot be
// entered. Nothing is ever made through a root that failed this check.
// known, when given, is what the last opening of the same drive learnt.
FolderRoot openDriveRoot(const Drive& drive, MountCheck* known = nullptr);

// A drive's root as a call on the drive is handed it: the drive and what
// the last call on it learnt of its mount. The work opens it on the drive's
// own thread, where a drive that stopped answering holds nobody else.
struct CheckedRoot {
    Drive drive;
    std::shared_ptr<MountCheck> known; // may be null: the table is then read afresh

    // openDriveRoot(drive, known): the root, checked to still be that drive.
    FolderRoot open() const { return openDriveRoot(drive, known.get()); }
};

// The identity of the volume mounted at mountPoint, as the system's table of
// mounts says now (the last of the mounts stacked there); nullopt when none.
std::optional<MountIdentity> mountIdentityAt(const std::filesystem::path& mountPoint);

} // namespace platform
