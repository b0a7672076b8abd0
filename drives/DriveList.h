#pragma once

#include "platform/Drives.h"

#include <QString>

#include <vector>

namespace drives {

// The drive's text: "c: [label]" (label in lower case) for fixed, optical and
// RAM drives, "x: \\server\share" (lower case) for network drives ("x: []"
// when the server cannot be told), "a:" for removable ones; empty for the
// others, which get no text.
QString driveCaption(const platform::Drive& drive);

// An icon of the drive list: fixed drives show image 0, network drives image 1.
struct DriveListEntry {
    QString caption; // the drive's text, whole; its first character is letter
    char letter = 0;
    int image = 0;
    QString mountPoint; // where the drive is mounted
};

// The entries for the fixed and network drives, in the table's order.
std::vector<DriveListEntry> driveListEntries(const std::vector<platform::Drive>& drives);

} // namespace drives
