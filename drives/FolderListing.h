#pragma once

#include "platform/Drives.h"

#include <QStringList>

#include <string>
#include <vector>

namespace drives {

// The listing of the root folder of one drive (the listed drive). Entry 0 is
// the root's own path, "x:\"; entries 1.. are the root's visible sub-folders,
// sorted without regard to case in the user's locale, names that differ only
// in case listed once. It is read only when asked to, so what it shows is
// what the root held at the last reading.
class FolderListing {
public:
    // Letters are resolved to folders through drives. Nothing is read yet.
    FolderListing(std::vector<platform::Drive> drives, char listedDrive);

    char listedDrive() const noexcept { return listed_; }

    // Moves to the root of drive letter and reads it, unless letter already is
    // (ignoring case) the listed drive. Throws platform::IoError when that root
    // cannot be entered; the listing then stays as it was.
    void pointAt(char letter);

    // Reads the listed drive's root again. A root whose folders cannot be
    // enumerated gives entry 0 only, without error.
    void reread();

    const QStringList& entries() const;

private:
    std::vector<platform::Drive> drives_;
    char listed_;
    // The names as read; sorted into entries_ when first asked for, so a
    // listing nobody looks at never loads the collation.
    mutable std::vector<std::string> unsorted_;
    mutable bool sorted_ = true;
    mutable QStringList entries_;
};

// Sorts folder names (bytes as stored) the way the listing shows them:
// case-insensitively in the user's locale (an English collation when the
// locale is C/POSIX), keeping only the first of names that differ in case.
QStringList sortedFolderNames(const std::vector<std::string>& names);

} // namespace drives
