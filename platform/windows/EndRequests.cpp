#include "platform/EndRequests.h"
#include "platform/windows/Win32.h"

#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

// What the console's handler reaches: a handler function gets nothing but
// the event.
struct Listener {
    std::mutex mutex;
    std::function<void()> onRequest;
    bool requested = false; // the first request came
    HANDLE ended = nullptr; // set when the program is done with the requests
};
Listener listener;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    std::function<void()> onRequest;
    HANDLE ended = nullptr;
    {
        const std::lock_guard<std::mutex> lock(listener.mutex);
        // A second request, of any kind, goes to the system's handler: it ends the program.
        if (!listener.onRequest || event > CTRL_SHUTDOWN_EVENT || listener.requested)
            return FALSE;
        listener.requested = true;
        onRequest = listener.onRequest;
        ended = listener.ended;
    }
    onRequest();
    // The system ends the program once the handler of a closed console, a
    // logoff or a shutdown returns: the window gets the time to close, as
    // much as the system gives it.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(ended, INFINITE);
    return TRUE;
}

} // namespace

class EndRequests::Impl {
public:
    explicit Impl(std::function<void()> onRequest)
    {
        const std::lock_guard<std::mutex> lock(listener.mutex);
        if (listener.onRequest)
            throw std::logic_error("end requests caught twice");
        listener.onRequest = std::move(onRequest);
        listener.ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    }
    ~Impl()
    {
        ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        const std::lock_guard<std::mutex> lock(listener.mutex);
        listener.onRequest = nullptr;
        listener.requested = false;
        // A handler still waiting lets the system end the program now; the
        // event itself goes with the process.
        ::SetEvent(listener.ended);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

EndRequests::EndRequests(std::function<void()> onRequest) : impl_(std::make_unique<Impl>(std::move(onRequest))) {}

EndRequests::~EndRequests() = default;

} // namespace platform
