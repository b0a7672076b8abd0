#include "platform/MountWatch.h"

namespace platform {

// Drive letters have no table of mounts to watch: callers ask the system.
class MountWatch::Impl {};

MountWatch::MountWatch() : impl_(std::make_unique<Impl>()) {}
MountWatch::~MountWatch() = default;

bool MountWatch::watching() const noexcept
{
    return false;
}

std::uint64_t MountWatch::changes() const noexcept
{
    return 0;
}

} // namespace platform
