#pragma once

#include "tests/support/TempFs.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

// A network drive on this machine: a private sshd on 127.0.0.1 (its own host
// key, config and throwaway root key, all in a temp folder; no system config
// is read or changed) and an sshfs mount of one of its temp folders on a
// fresh mount point. Unmounted (lazily) and both processes stopped at the end
// of its scope, also when a test fails. When a tool is missing or a step
// fails, ok() is false and error() says why, so the test can skip.
class SshfsMount {
public:
    SshfsMount();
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
    bool startSshfs();

    TempDir dir_;
    std::filesystem::path mountPoint_;
    std::filesystem::path exported_;
    std::string source_;
    int port_ = 0;
    pid_t sshd_ = -1;
    pid_t sshfs_ = -1;
    bool mounted_ = false;
    bool frozen_ = false;
    std::string error_;
};

} // namespace testsupport
