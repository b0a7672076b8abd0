#include "platform/EndRequests.h"
#include "platform/linux/Interrupted.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int caught[] = {SIGTERM, SIGHUP, SIGINT};
constexpr char stopByte = 0;

// What the handler uses: a signal handler can reach nothing but globals,
// and may do little more than write to a pipe and set a signal's handling.
std::atomic<int> requestPipe{-1};
std::atomic<unsigned> caughtNow{0}; // bit i: caught[i] is caught

extern "C" void onSignal(int signal)
{
    const int saved = errno;
    // Only the first request is caught: after it, any of them ends the
    // program as if none were (a close held up by a share gone quiet).
    const unsigned mask = caughtNow.exchange(0);
    for (std::size_t i = 0; i < std::size(caught); ++i) {
        if ((mask & (1U << i)) != 0) {
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            ::sigaction(caught[i], &byDefault, nullptr);
        }
    }
    const char byte = static_cast<char>(signal);
    const int fd = requestPipe.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

class EndRequests::Impl {
public:
    explicit Impl(std::function<void()> onRequest) : onRequest_(std::move(onRequest))
    {
        // Without a pipe or a thread to take them (a limit on processes or
        // files), the requests are left to the system: they end the program
        // as if none were caught.
        if (::pipe2(pipe_, O_CLOEXEC) != 0) {
            pipe_[0] = pipe_[1] = -1;
            return;
        }
        ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK); // a handler never waits on a full pipe
        int expected = -1;
        if (!requestPipe.compare_exchange_strong(expected, pipe_[1])) {
            closePipe();
            throw std::logic_error("end requests caught twice");
        }
        try {
            listener_ = std::thread([this] { listen(); });
        } catch (const std::system_error&) {
            requestPipe.store(-1);
            closePipe();
            return;
        }
        for (std::size_t i = 0; i < std::size(caught); ++i) {
            struct sigaction now {};
            ::sigaction(caught[i], nullptr, &before_[i]);
            if (before_[i].sa_handler == SIG_IGN)
                continue;
            now.sa_handler = onSignal;
            sigemptyset(&now.sa_mask);
            // Calls under way go on; the second request finds the default.
            now.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
            caughtNow.fetch_or(1U << i);
            ::sigaction(caught[i], &now, nullptr);
        }
    }

    ~Impl()
    {
        if (!listener_.joinable())
            return;
        caughtNow.store(0);
        for (std::size_t i = 0; i < std::size(caught); ++i)
            ::sigaction(caught[i], &before_[i], nullptr);
        retryInterrupted([this] { return ::write(pipe_[1], &stopByte, 1); });
        listener_.join();
        requestPipe.store(-1);
        closePipe();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

private:
    void closePipe() noexcept
    {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        pipe_[0] = pipe_[1] = -1;
    }

    void listen()
    {
        for (;;) {
            char byte = stopByte;
            const ssize_t n = retryInterrupted([&] { return ::read(pipe_[0], &byte, 1); });
            if (n <= 0 || byte == stopByte)
                return;
            onRequest_();
        }
    }

    std::function<void()> onRequest_;
    int pipe_[2] = {-1, -1};
    struct sigaction before_[std::size(caught)]{};
    std::thread listener_;
};

EndRequests::EndRequests(std::function<void()> onRequest) : impl_(std::make_unique<Impl>(std::move(onRequest))) {}

EndRequests::~EndRequests() = default;

} // namespace platform
