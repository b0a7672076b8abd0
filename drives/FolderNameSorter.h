#pragma once

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class NameCollation;
}

namespace drives {

// Collation keys by stored name.
using SortKeyCache = std::unordered_map<std::string, std::basic_string<std::uint8_t>>;

// Sorts folder names (bytes as stored) the way the listing shows them:
// case-insensitively in the user's locale (an English collation when the
// locale is C/POSIX), with the system's collation (platform::NameCollation).
// Of names that differ only in letter case (simple Unicode case folding) the
// first is kept; every other name stays, also names the collation finds
// equal (compatibility forms, ignorable characters, other normalisation
// forms) and names that are not UTF-8, which show with a replacement
// character. The collation is opened once.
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

} // namespace drives
