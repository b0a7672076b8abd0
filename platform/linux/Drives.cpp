#include "platform/Drives.h"
namespace platform {
std::vector<Drive> systemDrives() { return {}; }
}
