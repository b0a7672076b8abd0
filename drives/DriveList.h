#pragma once

#include "platform/Drives.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace drives {

// An icon of the drive list: fixed drives show image 0, network drives image 1.
struct DriveListEntry {
    QString caption;   // the drive's text, whole
    int image = 0;
    QString tooltip;   // where the drive is mounted
};

// The entries for the fixed and network drives, in the table's order.
std::vector<DriveListEntry> driveListEntries(const std::vector<platform::Drive>& drives);

// The drive whose root holds path (the longest root that is a prefix of it),
// or nullptr.
const platform::Drive* driveContaining(const std::vector<platform::Drive>& drives,
                                       const std::filesystem::path& path);

// The drive of a letter, ignoring case, or nullptr.
const platform::Drive* driveOfLetter(const std::vector<platform::Drive>& drives, char letter);

} // namespace drives
