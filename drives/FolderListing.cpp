#include "drives/FolderListing.h"
namespace drives {
FolderListing::FolderListing(std::vector<platform::Drive> drives, char listedDrive) : drives_(std::move(drives)), listed_(listedDrive) {}
void FolderListing::pointAt(char) {}
void FolderListing::reread() {}
QStringList sortedFolderNames(const std::vector<std::string>&) { return {}; }
}
