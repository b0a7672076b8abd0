/*
 * Builds an sshfs mount over loopback in stages: a server on a free port, then, for a delay above
 * zero, a relay in front of it, then the client, pointed at whichever port sshfsPort_ holds. Each
 * stage polls until its process is ready; the first failure leaves its reason in error_ and ends
 * the construction with mounted_ false. The destructor goes the other way: client, relay, server.
 * A process id of -1 means there is nothing to reap, which stop() relies on.
 */
#include "tests/support/Sshfs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Starts a program with its output in log; -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& args, const fs::path& log)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added: descriptor 1 must be open on the log before 2
    // is made a copy of it. O_APPEND lets a second start with the same log add to it instead of
    // overwriting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, and looks a bare name such as "sshfs" up in
    // PATH.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A true result has also reaped the child, so the caller must set its id to -1 at once; a later
// stop() could otherwise signal an unrelated process that was given the same id.
bool exited(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// SIGTERM, then SIGKILL when it does not go within a few seconds; reaps it.
void stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid gives 0 only while the child is still running, so both its end and an error leave
    // the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

// Binding to port 0, as the zeroed address asks, makes the kernel pick a free port, which
// getsockname reads back. The socket is closed before returning, so the number is not reserved;
// startServer() picks a new one on each attempt. 0 means failure.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Tells whether something listens on the port by connecting and hanging up without sending a byte.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Looks in the kernel's mount table instead of touching the mount point, so a hung mount cannot
// block the check. The fifth field is the mount point, and the filesystem type follows the lone
// dash, as in "36 35 0:50 / /tmp/a/mnt rw - fuse.sshfs source".
bool isSshfsMount(const fs::path& mountPoint)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, target;
        fields >> id >> parent >> device >> root >> target;
        if (target == mountPoint.string() && line.find(" - fuse.sshfs ") != std::string::npos)
            return true;
    }
    return false;
}

// Scans /proc for a process whose parent is pid. Entries without a readable stat file, such as a
// process that has just ended, are passed over.
bool hasChildren(pid_t pid)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // From "42 (a) b) S 7" the text after the last parenthesis gives state S and parent 7.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid)
            return true;
    }
    return false;
}

std::string tail(const fs::path& log)
{
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A log of 1000 bytes becomes three dots and its last 400 bytes; a missing log gives an empty
    // text.
    if (text.size() > 400)
        text = "..." + text.substr(text.size() - 400);
    return text;
}

} // namespace

SshfsMount::SshfsMount(std::chrono::milliseconds oneWayDelay)
    : mountPoint_(dir_.path() / "mnt"),
      exported_(dir_.path() / "export")
{
    // Both folders lie in dir_, which is declared first and so destroyed last: the destructor has
    // unmounted by the time the temp folder is removed with its content.
    fs::create_directory(mountPoint_);
    fs::create_directory(exported_);
    if (!startServer())
        return;
    // The direct route is the default; startRelay() replaces the port once the relay listens.
    sshfsPort_ = port_;
    if (oneWayDelay.count() > 0 && !startRelay(oneWayDelay))
        return;
    mounted_ = startSshfs();
}

// Puts the relay between client and server, and shares one counter with it through a file mapped
// into memory. The server must be up already, since the relay is given port_ to connect to.
bool SshfsMount::startRelay(std::chrono::milliseconds delay)
{
    const fs::path counter = dir_.path() / "messages";
    const int fd = ::open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // ftruncate gives the new file its eight zero bytes: the count starts at 0, and the mapping
    // has file content behind it, without which the first access would raise SIGBUS.
    void* shared = MAP_FAILED;
    if (fd >= 0 && ::ftruncate(fd, sizeof(std::uint64_t)) == 0)
        shared = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor, and the relay opens the file by its path.
    if (fd >= 0)
        ::close(fd);
    if (shared == MAP_FAILED) {
        error_ = "cannot share the relay's counter";
        return false;
    }
    // Kept from here on even when the relay fails to start; the destructor unmaps it.
    messages_ = static_cast<std::atomic<std::uint64_t>*>(shared);

    const fs::path log = dir_.path() / "relay.log";
    relay_ = spawn({MOKRAN_DELAY_RELAY, std::to_string(delay.count()), std::to_string(port_), counter.string()}, log);
    if (relay_ < 0) {
        error_ = "cannot start the relay";
        return false;
    }
    // Its first line names the port it listens on.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // The log is read afresh each round. While it is empty or holds the word alone, the
        // extraction fails and the loop tries again; "port 40123" sets sshfsPort_ to 40123.
        std::ifstream in(log);
        std::string word;
        int port = 0;
        if (in >> word >> port && word == "port" && port > 0) {
            sshfsPort_ = port;
            return true;
        }
        if (exited(relay_)) {
            relay_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop(relay_);
    error_ = "the relay did not start: " + tail(log);
    return false;
}

std::uint64_t SshfsMount::messagesSent() const noexcept
{
    // Relaxed order is enough, as no other data is read on the strength of this count.
    return messages_ != nullptr ? messages_->load(std::memory_order_relaxed) : 0;
}

// Makes the keys and the config, then starts sshd, up to three times with a new port each. It
// returns true only once the port accepts a connection, so the next stage can connect straight
// away.
bool SshfsMount::startServer()
{
    const fs::path sshd = "/usr/sbin/sshd";
    if (!fs::exists(sshd) || run("command -v ssh-keygen") != 0 || run("command -v sshfs") != 0) {
        error_ = "sshd, ssh-keygen or sshfs is missing (openssh-server, sshfs)";
        return false;
    }
    const fs::path hostKey = dir_.path() / "host_key";
    const fs::path clientKey = dir_.path() / "client_key";
    if (run("ssh-keygen -q -t ed25519 -N '' -f " + shellQuoted(hostKey)) != 0
        || run("ssh-keygen -q -t ed25519 -N '' -f " + shellQuoted(clientKey)) != 0) {
        error_ = "ssh-keygen failed";
        return false;
    }
    // The client's public key becomes the whole list of accepted keys.
    fs::copy_file(clientKey.string() + ".pub", dir_.path() / "authorized_keys");
    // sshd insists on its privilege separation folder, a fixed runtime path
    // the package's service would make.
    std::error_code ec;
    // An error is not reported here: when sshd then refuses to start, its own log text ends up in
    // error_.
    fs::create_directories("/run/sshd", ec);

    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freePort();
        if (port_ == 0) {
            error_ = "no free port on 127.0.0.1";
            return false;
        }
        // Written again on each attempt because the port changes. The inner block closes the
        // stream, so the config is complete on disk before sshd reads it.
        const fs::path config = dir_.path() / "sshd_config";
        {
            std::ofstream out(config);
            out << "Port " << port_ << "\n"
                << "ListenAddress 127.0.0.1\n"
                << "HostKey " << hostKey.string() << "\n"
                << "PidFile none\n"
                << "AuthorizedKeysFile " << (dir_.path() / "authorized_keys").string() << "\n"
                << "PermitRootLogin prohibit-password\n"
                << "PubkeyAuthentication yes\n"
                << "PasswordAuthentication no\n"
                << "KbdInteractiveAuthentication no\n"
                << "UsePAM no\n"
                // The temp folder sits in world-writable /tmp.
                << "StrictModes no\n"
                << "Subsystem sftp internal-sftp\n";
        }
        // With -D sshd stays in the foreground, so sshd_ is the listening process itself, the
        // parent hasChildren() looks for. -e sends its messages to stderr and so into the log.
        // sshd wants to be run by its absolute path.
        sshd_ = spawn({sshd.string(), "-D", "-e", "-f", config.string()}, dir_.path() / "sshd.log");
        if (sshd_ < 0) {
            error_ = "cannot start sshd";
            return false;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            if (exited(sshd_)) {
                sshd_ = -1;
                break;
            }
            if (accepts(port_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Ends a server that ran but never accepted; after an early exit the id is -1 and this
        // does nothing.
        stop(sshd_);
    }
    error_ = "sshd did not start: " + tail(dir_.path() / "sshd.log");
    return false;
}

// Runs the client in the foreground (-f), so that sshfs_ is the process serving the mount and can
// be stopped or killed directly. The user's ssh config and known hosts are replaced by /dev/null,
// and BatchMode makes it fail rather than ask for input.
bool SshfsMount::startSshfs()
{
    source_ = "root@127.0.0.1:" + exported_.string();
    const fs::path clientKey = dir_.path() / "client_key";
    // clang-format off
    sshfs_ = spawn({"sshfs", "-f", "-F", "/dev/null", "-p", std::to_string(sshfsPort_),
                    "-o", "IdentityFile=" + clientKey.string(), "-o", "IdentitiesOnly=yes",
                    "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                    "-o", "BatchMode=yes", "-o", "LogLevel=ERROR", "-o", "ConnectTimeout=10",
                    source_, mountPoint_.string()},
                   dir_.path() / "sshfs.log");
    // clang-format on
    if (sshfs_ < 0) {
        error_ = "cannot start sshfs";
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The mount counts as ready when it is in the mount table; a client that exits first ends the
    // wait early with its log as the reason.
    while (Clock::now() < deadline) {
        if (isSshfsMount(mountPoint_))
            return true;
        if (exited(sshfs_)) {
            sshfs_ = -1;
            error_ = "sshfs failed: " + tail(dir_.path() / "sshfs.log");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop(sshfs_);
    error_ = "sshfs did not mount in time: " + tail(dir_.path() / "sshfs.log");
    return false;
}

// SIGKILL also ends a stopped process, so the blocking waitpid returns even after freeze().
// Nothing is unmounted here; the destructor does that.
void SshfsMount::kill()
{
    if (sshfs_ <= 0)
        return;
    ::kill(sshfs_, SIGKILL);
    int status = 0;
    ::waitpid(sshfs_, &status, 0);
    sshfs_ = -1;
}

namespace {

// Whether every thread of pid has stopped: a request read just before the
// stop took hold would still be answered.
bool allThreadsStopped(pid_t pid)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        // In "12 (sshfs) T 1" the parenthesis is at index 9 and the state at 11. A thread that
        // ended meanwhile gives an empty line and counts as not stopped, so the caller looks
        // again.
        if (close == std::string::npos || close + 2 >= line.size())
            return false;
        const char state = line[close + 2];
        if (state != 'T' && state != 't')
            return false;
    }
    // A task folder that cannot be listed must not pass for a process with all its threads
    // stopped.
    return !ec;
}

} // namespace

void SshfsMount::freeze()
{
    if (sshfs_ <= 0 || ::kill(sshfs_, SIGSTOP) != 0)
        return;
    // Set before the wait, so the destructor ends the process first even if the threads are not
    // all seen stopped in time.
    frozen_ = true;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!allThreadsStopped(sshfs_) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void SshfsMount::thaw()
{
    if (frozen_ && ::kill(sshfs_, SIGCONT) == 0)
        frozen_ = false;
}

SshfsMount::~SshfsMount()
{
    // A stopped daemon would leave the unmount (and anyone stuck on the
    // mount) waiting: end it first, which fails every pending request.
    if (frozen_)
        kill();
    // Asks the mount table, not mounted_, since a killed client leaves its mount behind. The FUSE
    // 3 helper is tried first, then the FUSE 2 one, then plain umount; all three detach lazily, so
    // open files do not hold them up.
    if (isSshfsMount(mountPoint_)) {
        if (run("fusermount3 -uz " + shellQuoted(mountPoint_)) != 0
            && run("fusermount -uz " + shellQuoted(mountPoint_)) != 0)
            run("umount -l " + shellQuoted(mountPoint_));
    }
    stop(sshfs_);
    // Let the session end while sshd can still reap it; stopped first, its
    // children would be left to init.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (sshd_ > 0 && hasChildren(sshd_) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The relay goes before the counter it shares is unmapped and before the server it forwards
    // to.
    stop(relay_);
    stop(sshd_);
    if (messages_ != nullptr)
        ::munmap(messages_, sizeof(std::uint64_t));
}

} // namespace testsupport
