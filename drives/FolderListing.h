#pragma once

#include "drives/FolderNameSorter.h"

#include <QStringList>

#include <string>
#include <vector>

namespace platform {
struct Waiting;
}

namespace drives {

class DriveLanes;

// The listing of the root folder of one drive (the listed drive): the root's
// visible sub-folders in FolderNameSorter's order. It is read only when asked to, so what it
// shows is what the root held at the last reading. Every reading runs on the
// drive's lane within the waiting's time limit (IoError SemaphoreTimeout
// past it) and first checks that the drive still is what the table says
// (IoError NoSuchDrive).
class FolderListing {
public:
    // Reads through lanes, which know the drives. Nothing is read yet.
    FolderListing(DriveLanes& lanes, char listedDrive);

    char listedDrive() const noexcept { return listed_; }

    // Moves to the root of drive letter and reads it, unless letter already is
    // (ignoring case) the listed drive and its last reading succeeded. Throws
    // platform::IoError when that root cannot be entered; the listing then
    // stays as it was.
    void pointAt(char letter, const platform::Waiting& waiting);

    // Reads the listed drive's root again. A root whose folders cannot be
    // enumerated gives no entries, without error; the next pointAt to that
    // drive then reads it again.
    void reread(const platform::Waiting& waiting);

    // Moves to drive letter with its root's folders as read by someone else
    // (the creation run, which holds the root open anyway).
    void takeReading(char letter, std::vector<std::string> names);

    const QStringList& entries() const;

private:
    DriveLanes& lanes_;
    char listed_;
    bool current_ = false; // the listed drive's last reading succeeded
    // The names as read; sorted into entries_ when first asked for, so a
    // listing nobody looks at never loads the collation.
    mutable std::vector<std::string> unsorted_;
    mutable bool sorted_ = true;
    mutable QStringList entries_;
    mutable FolderNameSorter sorter_;
};

} // namespace drives
