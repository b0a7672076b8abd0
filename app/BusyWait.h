#pragma once

#include "platform/TimeLimit.h"

#include <chrono>

namespace app {

// How the window waits on a drive: it keeps painting and, once the wait is
// noticeable, shows a busy cursor, but takes no input meanwhile, so the
// handlers still run one at a time. The cursor is restored at the end of
// the scope.
class BusyWait {
public:
    explicit BusyWait(std::chrono::milliseconds limit);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    const platform::Waiting& waiting() const noexcept { return waiting_; }

private:
    platform::Waiting waiting_;
    bool cursorShown_ = false;
};

} // namespace app
