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

// True only when p exists and is a folder (links followed).
bool folderExists(const std::filesystem::path& p) noexcept;

// Creates the one folder p (never intermediate ones). Returns 0 on success,
// otherwise the errno value of the failure.
int makeFolder(const std::filesystem::path& p) noexcept;

} // namespace platform
