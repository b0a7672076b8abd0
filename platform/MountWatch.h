#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// The system's table of mounts, watched for changes by a thread of its own
// that sleeps until the system says the table changed. A creation run looks
// at the count of changes before each folder instead of asking the system
// each time. Where the system has no such table (Windows), or no thread can
// be had, watching() is false and callers ask the system themselves.
class MountWatch {
public:
    MountWatch();
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    bool watching() const noexcept;
    // How many times the table was seen to change so far. The count moves
    // within moments of a change, not at the same instant: a caller that
    // must know of a change made just now asks the system once more.
    std::uint64_t changes() const noexcept;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
