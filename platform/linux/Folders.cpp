#include "platform/Folders.h"
namespace platform {
void enterFolder(const std::filesystem::path&) {}
std::vector<std::string> visibleSubfolders(const std::filesystem::path&) { return {}; }
bool folderExists(const std::filesystem::path& p) noexcept { std::error_code ec; return std::filesystem::is_directory(p, ec); }
int makeFolder(const std::filesystem::path&) noexcept { return 0; }
}
