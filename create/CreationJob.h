#pragma once

#include "create/RunResult.h"
#include "platform/DriveLane.h"
#include "platform/Drives.h"
#include "platform/Folders.h"

#include <memory>
#include <string>
#include <vector>

namespace create {

// Makes the missing folders among names in root, in order, each looked at
// in its turn; stops at the first that cannot be made, before the next
// folder once the drive is found unmounted, or once the caller abandoned the
// work or asked it to stop. Folders are only ever created: one that exists is
// passed over, nothing is changed. Steps progress once per folder.
RunResult makeFolders(platform::FolderRoot& root, const std::vector<std::string>& names, platform::Progress& progress);

// The whole run on one drive, as work for the drive's lane: opens the
// drive's root (a root that is not that drive any more fails the run with
// NoSuchDrive and nothing made; one that cannot be entered fails its first
// folder), makes the folders, then reads the root for the folder tree.
// Every failure of the run is in its result.
struct CreationJob {
    std::vector<std::string> names;

    RunResult operator()(const platform::CheckedRoot& drive, platform::Progress& progress) const;
};

} // namespace create
