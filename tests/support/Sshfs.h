#pragma once

#include "tests/support/TempFs.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

// A network drive on this machine: a private sshd on 127.0.0.1 (its own host
// key, config and throwaway root key, all in a temp folder; no system config
// is read or changed) and an sshfs mount of one of its temp folders on a
// fresh mount point. Unmounted (lazily) and both processes stopped at the end
// of its scope, also when a test fails. When a tool is missing or a step
// fails, ok() is false and error() says why, so the test can skip.
//
// With a delay, the ssh connection goes through a relay process that holds
// every chunk for that time in each direction: a share whose round trip is
// twice the delay, as far away as a server over a slow link.
class SshfsMount {
public:
    explicit SshfsMount(std::chrono::milliseconds oneWayDelay = std::chrono::milliseconds(0));
    ~SshfsMount();
    SshfsMount(const SshfsMount&) = delete;
    SshfsMount& operator=(const SshfsMount&) = delete;

    bool ok() const noexcept { return mounted_; }
    const std::string& error() const noexcept { return error_; }
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }
    // The served folder, as a local path (what the share shows).
    const std::filesystem::path& exported() const noexcept { return exported_; }
    // The mount's source as the mount table lists it: "root@127.0.0.1:/tmp/.../export".
    const std::string& source() const noexcept { return source_; }
    int port() const noexcept { return port_; }
    // The chunks the client has sent over the delayed link so far (its
    // requests, each sent alone while it waits for the answer); 0 without a
    // delay.
    std::uint64_t messagesSent() const noexcept;

    // The server is gone: kills the sshfs process. The mount stays in the
    // table but every access to it fails at once with ENOTCONN.
    void kill();
    // The server hangs: stops the sshfs process. Every access to the mount
    // then blocks until the fixture ends (it kills the process first).
    void freeze();
    // The server answers again: the stopped sshfs process goes on.
    void thaw();

private:
    bool startServer();
    bool startRelay(std::chrono::milliseconds delay);
    bool startSshfs();

    TempDir dir_;
    std::filesystem::path mountPoint_;
    std::filesystem::path exported_;
    std::string source_;
    int port_ = 0;
    int sshfsPort_ = 0; // sshd's, or the relay's in front of it
    pid_t sshd_ = -1;
    pid_t relay_ = -1;
    pid_t sshfs_ = -1;
    std::atomic<std::uint64_t>* messages_ = nullptr; // shared with the relay
    bool mounted_ = false;
    bool frozen_ = false;
    std::string error_;
};

} // namespace testsupport
