#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Ends the test program when its scope is not left within the limit, so a
// step that would wait for ever fails its test at once instead of hanging
// until the suite's time-out.
class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, std::string what)
        : watcher_([this, limit, what = std::move(what)] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!left_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "FAILED: %s did not finish within %lld ms\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {}
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        left_.notify_one();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool done_ = false;
    std::thread watcher_; // last, so it starts once the rest exists
};

// Runs rescue when its scope is not left within the limit, for a step that
// would wait for ever on something the test can let go (a stopped process):
// the step then ends, the test fails on fired() and still cleans up.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> rescue)
        : watcher_([this, limit, rescue = std::move(rescue)] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!left_.wait_for(lock, limit, [this] { return done_; })) {
                  fired_ = true;
                  rescue();
              }
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        left_.notify_one();
        watcher_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Whether the limit passed and rescue ran.
    bool fired() const noexcept { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread watcher_; // last, so it starts once the rest exists
};

} // namespace testsupport
