#include "platform/DriveLane.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace detail {

// One call, shared by the caller and the worker that runs it: whichever
// lets go of it last frees it.
struct Call {
    explicit Call(std::function<void(Progress&)> w) : work(std::move(w)) {}

    std::function<void(Progress&)> work;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> answered{false}; // done, read without the lock
    std::exception_ptr failure;
    Progress progress;

    void perform() noexcept
    {
        std::exception_ptr error;
        try {
            work(progress);
        } catch (...) {
            error = std::current_exception();
        }
        // What the work owns goes with it, also when the caller is gone.
        work = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            failure = std::move(error);
            done = true;
        }
        answered.store(true, std::memory_order_release);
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
        const auto start = Clock::now();
        // A sleeping caller takes tens of microseconds to wake on a virtual
        // machine, more than a quick call lasts: it first looks without
        // sleeping, letting the worker have the processor.
        const auto spinUntil = start + waiting.spin;
        while (!answered.load(std::memory_order_acquire) && Clock::now() < spinUntil)
            std::this_thread::yield();
        const auto quietUntil = start + waiting.quietSpell;
        auto deadline = start + waiting.limit;
        unsigned seen = progress.beats();
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            const auto now = Clock::now();
            if (const unsigned beats = progress.beats(); beats != seen) {
                seen = beats;
                deadline = now + waiting.limit;
            }
            if (now >= deadline)
                return false;
            const auto next = now < quietUntil ? quietUntil : now + waiting.idleEvery;
            ended.wait_until(lock, std::min(deadline, next));
            if (done)
                break;
            if (Clock::now() >= quietUntil) {
                lock.unlock();
                if (waiting.idle)
                    waiting.idle(progress);
                if (waiting.stopWanted && waiting.stopWanted())
                    progress.abandon();
                lock.lock();
            }
        }
        return true;
    }
};

// A drive's worker thread and the one call handed to it. The thread owns it
// too, so a worker stuck in the system outlives its lane safely.
struct Worker {
    std::mutex mutex;
    std::condition_variable handed;
    std::shared_ptr<Call> next;
    bool quit = false;

    void serve()
    {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock<std::mutex> lock(mutex);
                handed.wait(lock, [this] { return next || quit; });
                if (!next)
                    return;
                call = std::move(next);
            }
            call->perform();
        }
    }

    void hand(std::shared_ptr<Call> call)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            next = std::move(call);
        }
        handed.notify_one();
    }
};

} // namespace detail

DriveLane& DriveLane::operator=(DriveLane&& other) noexcept
{
    if (this != &other) {
        stopWorker();
        worker_ = std::move(other.worker_);
        stuck_ = std::move(other.stuck_);
    }
    return *this;
}

DriveLane::~DriveLane()
{
    stopWorker();
}

void DriveLane::stopWorker() noexcept
{
    if (!worker_)
        return;
    {
        const std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->quit = true;
    }
    worker_->handed.notify_one();
    worker_.reset();
}

bool DriveLane::busy() const
{
    return stuck_ && !stuck_->finished();
}

void DriveLane::runShared(std::function<void(Progress&)> work, const Waiting& waiting)
{
    if (busy())
        throw IoError(IoCode::SemaphoreTimeout);
    stuck_.reset();
    if (!worker_) {
        auto worker = std::make_shared<detail::Worker>();
        // Detached: a call stuck in the system must not keep the program
        // from ending. A thread the system will not start (a limit on
        // processes) is the drive's failure, in the program's own code.
        try {
            std::thread([worker] { worker->serve(); }).detach();
        } catch (const std::system_error&) {
            throw IoError(IoCode::NotEnoughMemory);
        }
        worker_ = std::move(worker);
    }
    auto call = std::make_shared<detail::Call>(std::move(work));
    // A caller that wants no more before it starts: the work does the least
    // it can (a run makes nothing).
    if (waiting.stopWanted && waiting.stopWanted())
        call->progress.abandon();
    worker_->hand(call);
    if (!call->wait(waiting)) {
        call->progress.abandon();
        stuck_ = std::move(call);
        throw IoError(IoCode::SemaphoreTimeout);
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

} // namespace platform
