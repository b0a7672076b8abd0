#pragma once

#include <functional>
#include <memory>

namespace platform {

// Requests to end the program that come from outside the window system: on
// Linux the signals SIGTERM (a logout, a shutdown, kill), SIGHUP (the
// terminal it runs in closed) and SIGINT (Ctrl+C there); on Windows the
// console's Ctrl+C, Ctrl+Break and close (a console it was started from).
// While the object lives, each such request calls onRequest, on a thread of
// its own, instead of ending the program at once; the caller takes it to its
// own thread. Only the first request is caught: a second one, of any kind,
// ends the program at once as if none were caught, so a program whose close
// is held up can still be ended. A signal the program was started with ignored (nohup) stays
// ignored. One object at a time; the handling before it is restored at its end.
class EndRequests {
public:
    explicit EndRequests(std::function<void()> onRequest);
    ~EndRequests();
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
