#pragma once

#include <cerrno>
#include <type_traits>

namespace platform {

// Makes a system call again for as long as a signal interrupts it (EINTR),
// so that no caller takes an interruption for a failure: handlers run in
// this process (the end requests), and FUSE and network filesystems let a
// signal cut a call short. For calls that fail with -1, or with a null
// pointer, and errno. Never for close(): Linux has let the descriptor go
// even when it says EINTR. A call interrupted time after time (a filesystem
// that answers nothing but EINTR) fails with EINTR after a bounded number of
// tries, instead of keeping a processor busy for good.
inline constexpr int mostInterruptedTries = 100;

template <class Call>
auto retryInterrupted(Call call) -> decltype(call())
{
    using Result = decltype(call());
    for (int tries = 1;; ++tries) {
        const Result result = call();
        bool failed = false;
        if constexpr (std::is_pointer_v<Result>)
            failed = result == nullptr;
        else
            failed = result == -1;
        if (!failed || errno != EINTR || tries >= mostInterruptedTries)
            return result;
    }
}

} // namespace platform
