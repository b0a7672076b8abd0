#pragma once

#include "platform/IoError.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class Progress;

// How a caller waits for work on a drive.
struct Waiting {
    // The caller says how long it waits: the program's limit is a setting
    // of its environment, not of the lanes.
    explicit Waiting(std::chrono::milliseconds timeLimit) : limit(timeLimit) {}

    // The longest time the work may go without progress before the caller
    // gives up on it with IoCode::SemaphoreTimeout.
    std::chrono::milliseconds limit;
    // Called while the caller waits, with the work's progress so far: first
    // once the quiet spell is over (a healthy drive answers well within it,
    // so a quick call never idles), then every idleEvery.
    std::function<void(const Progress&)> idle;
    // Asked after each idle call: true when the caller wants the work to stop
    // after the step in hand. The caller then still waits for it to end.
    std::function<bool()> stopWanted;
    std::chrono::milliseconds quietSpell{40};
    std::chrono::milliseconds idleEvery{15};
    // How long the caller first looks for the answer without sleeping, so
    // that a quick call does not pay for waking the caller (part of the
    // quiet spell).
    std::chrono::milliseconds spin{5};
};

// Work on a drive tells its caller it goes on, so a long call on a slow but
// live drive is not cut short: each step of the work (a folder made) and
// each sign of life within a step (a batch of a folder's entries read)
// counts. The work learns when the caller gave up on it or wants no more,
// so that it does no more.
class Progress {
public:
    // One step of the work done; steps() counts them.
    void step() noexcept
    {
        steps_.fetch_add(1, std::memory_order_relaxed);
        beat();
    }
    unsigned steps() const noexcept { return steps_.load(std::memory_order_relaxed); }

    // The drive answered, without a step being done.
    void beat() noexcept { beats_.fetch_add(1, std::memory_order_relaxed); }
    unsigned beats() const noexcept { return beats_.load(std::memory_order_relaxed); }

    void abandon() noexcept { abandoned_.store(true, std::memory_order_relaxed); }
    bool abandoned() const noexcept { return abandoned_.load(std::memory_order_relaxed); }

private:
    std::atomic<unsigned> steps_{0};
    std::atomic<unsigned> beats_{0};
    std::atomic<bool> abandoned_{false};
};

namespace detail {
struct Call;
struct Worker;
} // namespace detail

// The calls made on one drive, run one at a time by the drive's own worker
// thread, started with the first call and kept: a call costs a hand-over,
// not a thread. Whatever the drive (a local disk whose device stopped
// answering, an image file on a share gone quiet, a stopped FUSE daemon),
// the drive holds the worker, never the caller: after the time limit the
// caller gets IoError(SemaphoreTimeout) and goes on. The stuck call keeps
// the lane busy until the system lets it go; meanwhile every new call fails
// at once with the same error instead of piling up more stuck threads.
class DriveLane {
public:
    DriveLane() = default;
    DriveLane(DriveLane&&) noexcept = default;
    DriveLane& operator=(DriveLane&&) noexcept;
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
    void stopWorker() noexcept;

    std::shared_ptr<detail::Worker> worker_; // null until the first call
    std::shared_ptr<detail::Call> stuck_;    // the call given up on, until it returns
};

} // namespace platform
