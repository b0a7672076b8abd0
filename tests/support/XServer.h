#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// An X server of the tests' own (Xvfb) on a display it picks itself, named by
// DISPLAY from then on; ended at the end of its scope. When it cannot be
// started, ok() is false.
class XServer {
public:
    XServer()
    {
        int displayPipe[2];
        if (::pipe(displayPipe) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(displayPipe[0]);
            const std::string fd = std::to_string(displayPipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(displayPipe[1]);
        char c = 0;
        while (pid_ > 0 && ::read(displayPipe[0], &c, 1) == 1 && c != '\n')
            display_ += c;
        ::close(displayPipe[0]);
        if (!display_.empty())
            ::setenv("DISPLAY", (":" + display_).c_str(), 1);
    }
    ~XServer()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const noexcept { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_; // its number
};

} // namespace testsupport
