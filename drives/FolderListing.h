#pragma once

#include "drives/DriveLanes.h"
#include "drives/DriveTable.h"
#include "platform/Collation.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace drives {

// Sorts folder names (bytes as stored) the way the listing shows them:
// case-insensitively in the user's locale (an English collation when the
// locale is C/POSIX), with the system's collation (platform::NameCollation). Of names that differ only in letter case (simple
// Unicode case folding) the first is kept; every other name stays, also
// names the collation finds equal (compatibility forms, ignorable
// characters, other normalisation forms) and names that are not UTF-8,
// which show with a replacement character. The collation is opened once.
// Collation keys by stored name.
using SortKeyCache = std::unordered_map<std::string, std::basic_string<std::uint8_t>>;

class FolderNameSorter {
public:
    FolderNameSorter();
    ~FolderNameSorter();
    FolderNameSorter(const FolderNameSorter&) = delete;
    FolderNameSorter& operator=(const FolderNameSorter&) = delete;

    QStringList sorted(const std::vector<std::string>& names);

private:
    std::unique_ptr<platform::NameCollation> collation_; // opened at the first sort
    SortKeyCache keys_;                                  // the keys of the last listing of usual size, by name
    // The last listing of usual size and its order: a root read again with
    // the same names in the same order (a run that found every folder
    // there) is not sorted again.
    std::vector<std::string> lastNames_;
    QStringList lastSorted_;
};

// One-off sort with a sorter of its own.
QStringList sortedFolderNames(const std::vector<std::string>& names);

// The listing of the root folder of one drive (the listed drive). Entry 0 is
// the root's own path, "x:\"; entries 1.. are the root's visible sub-folders
// in FolderNameSorter's order. It is read only when asked to, so what it
// shows is what the root held at the last reading. Every reading runs on the
// drive's lane within the waiting's time limit (IoError SemaphoreTimeout
// past it) and first checks that the drive still is what the table says
// (IoError NoSuchDrive).
class FolderListing {
public:
    // Letters are resolved to drives through the table. Nothing is read yet.
    FolderListing(const DriveTable& drives, DriveLanes& lanes, char listedDrive);

    char listedDrive() const noexcept { return listed_; }

    // Moves to the root of drive letter and reads it, unless letter already is
    // (ignoring case) the listed drive and its last reading succeeded. Throws
    // platform::IoError when that root cannot be entered; the listing then
    // stays as it was.
    void pointAt(char letter, const platform::Waiting& waiting);

    // Reads the listed drive's root again. A root whose folders cannot be
    // enumerated gives entry 0 only, without error; the next pointAt to that
    // drive then reads it again.
    void reread(const platform::Waiting& waiting);

    // Moves to drive letter with its root's folders as read by someone else
    // (the creation run, which holds the root open anyway).
    void show(char letter, std::vector<std::string> names);

    const QStringList& entries() const;

private:
    const DriveTable& drives_;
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
