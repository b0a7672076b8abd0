#include "platform/TimeLimit.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {

namespace detail {

// One call, shared by the caller and the thread that runs it: whichever
// ends last frees it.
struct Call {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    Progress progress;

    void finish(std::exception_ptr error)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            failure = std::move(error);
            done = true;
        }
        ended.notify_all();
    }

    bool finished()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return done;
    }

    // False when the limit passed without progress.
    bool wait(const Waiting& waiting)
    {
        using Clock = std::chrono::steady_clock;
        // A healthy drive answers well within this; only then does the
        // caller start idling (painting, showing a busy cursor).
        constexpr auto quiet = std::chrono::milliseconds(40);
        constexpr auto slice = std::chrono::milliseconds(15);
        const auto start = Clock::now();
        auto deadline = start + waiting.limit;
        unsigned seen = progress.steps();
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            const auto now = Clock::now();
            if (const unsigned steps = progress.steps(); steps != seen) {
                seen = steps;
                deadline = now + waiting.limit;
            }
            if (now >= deadline)
                return false;
            const auto next = now < start + quiet ? start + quiet : now + slice;
            ended.wait_until(lock, std::min(deadline, next));
            if (done)
                break;
            if (waiting.idle && Clock::now() >= start + quiet) {
                lock.unlock();
                waiting.idle();
                lock.lock();
            }
        }
        return true;
    }
};

} // namespace detail

DriveLane::~DriveLane() = default;

bool DriveLane::busy() const
{
    return stuck_ && !stuck_->finished();
}

void DriveLane::runShared(std::function<void(Progress&)> work, const Waiting& waiting)
{
    if (busy())
        throw IoError(IoCode::SemaphoreTimeout);
    stuck_.reset();
    auto call = std::make_shared<detail::Call>();
    // Detached: a call stuck in the system must not keep the program from
    // ending; it owns what it uses through call and work.
    std::thread([call, work = std::move(work)]() mutable {
        std::exception_ptr failure;
        try {
            work(call->progress);
        } catch (...) {
            failure = std::current_exception();
        }
        call->finish(std::move(failure));
    }).detach();
    if (!call->wait(waiting)) {
        call->progress.abandon();
        stuck_ = std::move(call);
        throw IoError(IoCode::SemaphoreTimeout);
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

} // namespace platform
