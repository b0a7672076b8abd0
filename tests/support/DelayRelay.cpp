// A slow network link on the loopback interface: listens on 127.0.0.1 (a
// free port, printed as "port N" on the first line of its output) and
// forwards each connection to 127.0.0.1:<target-port>, holding every chunk
// it reads for a fixed time before passing it on, in both directions. Chunks
// read meanwhile follow at their own times, so the link adds latency, not a
// bandwidth limit. The kernel here has no netem to do this.
//
//   mokran_delay_relay <delay-ms> <target-port> [<counter-file>]
//
// With a counter file, the relay counts the chunks it reads from the client
// (its requests, as the server sees them arrive) into the file's first 8
// bytes, shared memory that the fixture reads while the link is in use.
// Runs until it is killed.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): sigaction() is POSIX, declared here
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side, due on the other side at their time; an empty
// chunk is the end of the stream.
struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
};

class Queue {
public:
    void push(Chunk chunk)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            chunks_.push_back(std::move(chunk));
        }
        ready_.notify_one();
    }

    Chunk pop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !chunks_.empty(); });
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        return chunk;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> chunks_;
};

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// One direction of a connection: a reader that stamps what it reads, and a
// writer that passes it on once its time has come.
void pump(int from, int to, std::chrono::milliseconds delay, std::atomic<std::uint64_t>* counter)
{
    auto queue = std::make_shared<Queue>();
    std::thread writer([queue, to] {
        bool open = true;
        for (;;) {
            Chunk chunk = queue->pop();
            if (chunk.bytes.empty())
                break;
            std::this_thread::sleep_until(chunk.due);
            // After a failed write the rest is read and dropped, so the
            // reader is never held.
            open = open && writeAll(to, chunk.bytes.data(), chunk.bytes.size());
        }
        ::shutdown(to, SHUT_WR);
    });
    std::vector<char> buffer(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (counter != nullptr)
            counter->fetch_add(1, std::memory_order_relaxed);
        queue->push({Clock::now() + delay, std::vector<char>(buffer.begin(), buffer.begin() + got)});
    }
    queue->push({Clock::now() + delay, {}});
    writer.join();
    ::shutdown(from, SHUT_RD);
}

int loopbackSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // Each chunk goes out as it is written, as on a link with no relay.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

void serve(int client, int targetPort, std::chrono::milliseconds delay, std::atomic<std::uint64_t>* counter)
{
    const int server = loopbackSocket();
    const sockaddr_in target = loopback(targetPort);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        std::perror("mokran_delay_relay: connect");
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    std::thread back([=] { pump(server, client, delay, nullptr); });
    pump(client, server, delay, counter);
    back.join();
    ::close(server);
    ::close(client);
}

std::atomic<std::uint64_t>* mapCounter(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeof(std::uint64_t)) != 0) {
        std::perror("mokran_delay_relay: counter file");
        std::exit(1);
    }
    void* shared = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (shared == MAP_FAILED) {
        std::perror("mokran_delay_relay: mmap");
        std::exit(1);
    }
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the counter is shared with another process");
    return static_cast<std::atomic<std::uint64_t>*>(shared);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s <delay-ms> <target-port> [<counter-file>]\n", argv[0]);
        return 2;
    }
    const std::chrono::milliseconds delay(std::atoi(argv[1]));
    const int targetPort = std::atoi(argv[2]);
    std::atomic<std::uint64_t>* counter = argc == 4 ? mapCounter(argv[3]) : nullptr;

    // A side that went away is seen as a failed write, not a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("mokran_delay_relay: listen");
        return 1;
    }
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            std::perror("mokran_delay_relay: accept");
            return 1;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread(serve, client, targetPort, delay, counter).detach();
    }
}
