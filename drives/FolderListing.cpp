#include "drives/FolderListing.h"

#include "drives/DriveLanes.h"
#include "drives/DriveTable.h"
#include "platform/Folders.h"
#include "platform/IoError.h"

#include <cctype>
#include <memory>

namespace drives {

namespace {

// Reads a drive's root on the drive's own lane. Owns its drive: it may
// outlive the caller when the drive stops answering.
struct ReadRoot {
    platform::Drive drive;
    std::shared_ptr<platform::MountCheck> known;

    std::vector<std::string> operator()(platform::Progress& progress) const
    {
        return platform::openDriveRoot(drive, known.get()).visibleSubfolders(&progress);
    }
};

bool sameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

FolderListing::FolderListing(const DriveTable& drives, DriveLanes& lanes, char listedDrive)
    : drives_(drives),
      lanes_(lanes),
      listed_(listedDrive)
{}

void FolderListing::pointAt(char letter, const platform::Waiting& waiting)
{
    if (current_ && sameLetter(letter, listed_))
        return;
    const platform::Drive* drive = drives_.ofLetter(letter);
    if (drive == nullptr)
        throw platform::IoError(platform::IoCode::NoSuchDrive);
    // Read first, switch after: a failure leaves the old drive and content.
    std::vector<std::string> names = lanes_.call(*drive, ReadRoot{*drive, lanes_.mountCheck(*drive)}, waiting);
    show(letter, std::move(names));
}

void FolderListing::reread(const platform::Waiting& waiting)
{
    current_ = false;
    const platform::Drive* drive = drives_.ofLetter(listed_);
    std::vector<std::string> names;
    bool read = false;
    if (drive != nullptr) {
        try {
            names = lanes_.call(*drive, ReadRoot{*drive, lanes_.mountCheck(*drive)}, waiting);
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

void FolderListing::show(char letter, std::vector<std::string> names)
{
    listed_ = letter;
    current_ = true;
    unsorted_ = std::move(names);
    sorted_ = false;
}

const QStringList& FolderListing::entries() const
{
    if (!sorted_) {
        QStringList entries = sorter_.sorted(unsorted_);
        entries.prepend(QString(QChar::fromLatin1(listed_)) + QStringLiteral(":\\"));
        entries_ = std::move(entries);
        unsorted_.clear();
        sorted_ = true;
    }
    return entries_;
}

} // namespace drives
