#pragma once

#include "platform/IoError.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// How a caller waits for work on a drive.
struct Waiting {
    // The longest time the work may go without progress before the caller
    // gives up on it with IoCode::SemaphoreTimeout.
    std::chrono::milliseconds limit{8000};
    // Called every few milliseconds while the caller waits (after the first
    // moments, which a healthy drive needs no more than).
    std::function<void()> idle;
};

// Work on a drive tells its caller it goes on (a folder made), so a long run
// on a slow but live drive is not cut short; and learns when the caller gave
// up on it, so that it does no more once the drive answers again.
class Progress {
public:
    void step() noexcept { steps_.fetch_add(1, std::memory_order_relaxed); }
    unsigned steps() const noexcept { return steps_.load(std::memory_order_relaxed); }

    void abandon() noexcept { abandoned_.store(true, std::memory_order_relaxed); }
    bool abandoned() const noexcept { return abandoned_.load(std::memory_order_relaxed); }

private:
    std::atomic<unsigned> steps_{0};
    std::atomic<bool> abandoned_{false};
};

namespace detail {
struct Call;
}

// The calls made on one drive. Each runs on a thread of its own, so a drive
// that stops answering (a stopped FUSE daemon, a server gone quiet) holds
// that thread, never the caller: after the time limit the caller gets
// IoError(SemaphoreTimeout) and goes on. The stuck call keeps the lane busy
// until the system lets it go; meanwhile every new call fails at once with
// the same error instead of piling up more stuck threads.
class DriveLane {
public:
    DriveLane() = default;
    DriveLane(DriveLane&&) noexcept = default;
    DriveLane& operator=(DriveLane&&) noexcept = default;
    DriveLane(const DriveLane&) = delete;
    DriveLane& operator=(const DriveLane&) = delete;
    ~DriveLane();

    // Runs work(progress) and returns what it returns, or throws what it
    // throws. The work must own everything it uses (capture by value): it
    // may outlive the caller.
    template <class Work>
    auto run(Work work, const Waiting& waiting) -> decltype(work(std::declval<Progress&>()))
    {
        using Result = decltype(work(std::declval<Progress&>()));
        auto result = std::make_shared<std::optional<Result>>();
        runShared([result, work = std::move(work)](Progress& progress) mutable { result->emplace(work(progress)); },
                  waiting);
        return std::move(**result);
    }

    // True while a call that timed out has not returned yet.
    bool busy() const;

private:
    void runShared(std::function<void(Progress&)> work, const Waiting& waiting);

    std::shared_ptr<detail::Call> stuck_;
};

} // namespace platform
