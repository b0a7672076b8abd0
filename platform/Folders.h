#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Throws IoError when the folder cannot be entered: it is gone, not a folder,
// not accessible, or on a network mount that no longer answers.
void enterFolder(const std::filesystem::path& dir);

// The names (as stored, bytes) of the sub-folders of dir, in enumeration order,
// leaving out "." and "..", hidden folders and system folders. A link to a
// folder counts as a folder. Empty when dir cannot be enumerated.
std::vector<std::string> visibleSubfolders(const std::filesystem::path& dir);

// A folder held open while folders are looked up and made in it by name. Its
// names are read once when it is opened (up to a few thousand; a bigger
// folder is asked name by name), so looking up the names of a run costs one
// reading of the folder instead of one system call each.
class FolderRoot {
public:
    // When dir cannot be opened, every later call fails with that error.
    explicit FolderRoot(const std::filesystem::path& dir);
    ~FolderRoot();
    FolderRoot(const FolderRoot&) = delete;
    FolderRoot& operator=(const FolderRoot&) = delete;

    // True only when name is there and is a folder (links followed), as the
    // folder was when it was opened, plus what makeFolder made since. Names
    // compare byte for byte here: where the file system ignores case, ask
    // hasFolderNow() when makeFolder() says the name exists.
    bool hasFolder(const std::string& name) const;

    // The same, asking the file system now, as it compares names.
    bool hasFolderNow(const std::string& name) const noexcept;

    // Creates the one folder name (never intermediate ones). Returns 0 on
    // success, otherwise the errno value of the failure.
    int makeFolder(const std::string& name);

private:
    void readNames();

    int fd_ = -1;
    int openError_ = 0;
    bool namesRead_ = false;                            // names_ holds every name
    std::unordered_map<std::string, unsigned char> names_;  // name -> directory entry type
};

} // namespace platform
