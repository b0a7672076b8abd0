/*
 * Counts changes of the mount table on a background thread that sleeps in poll on
 * /proc/self/mountinfo and an eventfd. The destructor writes the eventfd to wake that thread, then
 * joins it before the descriptors close. Two atomics carry the results to callers, who can compare
 * counts taken at different times.
 */
#include "platform/MountWatch.h"

#include "platform/linux/Fd.h"
#include "platform/linux/Interrupted.h"

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

class MountWatch::Impl {
public:
    Impl()
        : table_(retryInterrupted([] { return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); })),
          stop_(::eventfd(0, EFD_CLOEXEC))
    {
        // Without both descriptors no thread starts and watching() stays false, so a count of 0
        // then says nothing about the table.
        if (table_.get() < 0 || stop_.get() < 0)
            return;
        // The first poll only takes note of the table as it is now.
        pollfd now{table_.get(), POLLPRI, 0};
        retryInterrupted([&] { return ::poll(&now, 1, 0); });
        try {
            thread_ = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            return;
        }
    }

    ~Impl()
    {
        if (!thread_.joinable())
            return;
        // An eventfd takes an 8-byte number. Nobody reads it back, so it stays readable and the
        // stop is seen even if the thread is not in poll yet.
        const std::uint64_t one = 1;
        retryInterrupted([&] { return ::write(stop_.get(), &one, sizeof one); });
        thread_.join();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool watching() const noexcept { return thread_.joinable() && !failed_.load(std::memory_order_acquire); }
    std::uint64_t changes() const noexcept { return changes_.load(std::memory_order_acquire); }

private:
    void watch() noexcept
    {
        for (;;) {
            pollfd fds[2] = {{table_.get(), POLLPRI, 0}, {stop_.get(), POLLIN, 0}};
            if (retryInterrupted([&] { return ::poll(fds, 2, -1); }) < 0) {
                // Not watched any more: callers ask the system again.
                failed_.store(true, std::memory_order_release);
                return;
            }
            if ((fds[1].revents & POLLIN) != 0)
                return;
            // The kernel flags a changed table with POLLERR and POLLPRI. Several changes between
            // two polls may add just 1, so compare counts for equality only.
            if ((fds[0].revents & (POLLPRI | POLLERR)) != 0)
                changes_.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    Fd table_;
    Fd stop_;
    std::atomic<std::uint64_t> changes_{0};
    std::atomic<bool> failed_{false};
    std::thread thread_; // last: it starts once the rest exists
};

MountWatch::MountWatch() : impl_(std::make_unique<Impl>()) {}
MountWatch::~MountWatch() = default;

bool MountWatch::watching() const noexcept
{
    return impl_->watching();
}

std::uint64_t MountWatch::changes() const noexcept
{
    return impl_->changes();
}

} // namespace platform
