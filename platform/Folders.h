#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Throws IoError when the folder cannot be entered: it is gone, not a folder,
// not accessible, or on a network mount that no longer answers.
void enterFolder(const std::filesystem::path& dir);

// The names (as stored, bytes) of the sub-folders of dir, in enumeration order,
// leaving out "." and "..", hidden folders and system folders. A link to a
// folder counts as a folder. Empty when dir cannot be enumerated.
std::vector<std::string> visibleSubfolders(const std::filesystem::path& dir);

// A folder held open while folders are looked up and made in it by name, so
// each one costs a look-up of one name rather than of a whole path.
class FolderRoot {
public:
    // When dir cannot be opened, every later call fails with that error.
    explicit FolderRoot(const std::filesystem::path& dir) noexcept;
    ~FolderRoot();
    FolderRoot(const FolderRoot&) = delete;
    FolderRoot& operator=(const FolderRoot&) = delete;

    // True only when name exists there and is a folder (links followed).
    bool hasFolder(const std::string& name) const noexcept;

    // Creates the one folder name (never intermediate ones). Returns 0 on
    // success, otherwise the errno value of the failure.
    int makeFolder(const std::string& name) const noexcept;

private:
    int fd_ = -1;
    int openError_ = 0;
};

} // namespace platform
