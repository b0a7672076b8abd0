#include "drives/FolderListing.h"

#include "drives/DriveLanes.h"
#include "platform/Folders.h"
#include "platform/IoError.h"

#include <cctype>
#include <memory>

namespace drives {

namespace {

// Reads a drive's root on the drive's own lane.
std::vector<std::string> readRoot(const platform::CheckedRoot& root, platform::Progress& progress)
{
    return root.open().visibleSubfolders(&progress);
}

bool sameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

FolderListing::FolderListing(DriveLanes& lanes, char listedDrive) : lanes_(lanes), listed_(listedDrive) {}

void FolderListing::pointAt(char letter, const platform::Waiting& waiting)
{
    if (current_ && sameLetter(letter, listed_))
        return;
    // Read first, switch after: a failure leaves the old drive and content.
    std::vector<std::string> names = lanes_.call(letter, readRoot, waiting);
    takeReading(letter, std::move(names));
}

void FolderListing::reread(const platform::Waiting& waiting)
{
    current_ = false;
    std::vector<std::string> names;
    bool read = false;
    if (lanes_.knows(listed_)) {
        try {
            names = lanes_.call(listed_, readRoot, waiting);
            read = true;
        } catch (const platform::IoError& e) {
            // A drive that is not what the table says, or that does not
            // answer, is the caller's failure; any other root reads as empty.
            if (e.code() == platform::IoCode::NoSuchDrive || e.code() == platform::IoCode::SemaphoreTimeout)
                throw;
        }
    }
    unsorted_ = std::move(names);
    sorted_ = false;
    current_ = read;
}

void FolderListing::takeReading(char letter, std::vector<std::string> names)
{
    listed_ = letter;
    current_ = true;
    unsorted_ = std::move(names);
    sorted_ = false;
}

const QStringList& FolderListing::entries() const
{
    if (!sorted_) {
        entries_ = sorter_.sorted(unsorted_);
        unsorted_.clear();
        sorted_ = true;
    }
    return entries_;
}

} // namespace drives
