#pragma once

// Small helpers every file of the Windows layer uses: a handle guard, the
// thread's error mode, text between UTF-8 and UTF-16, and the last error.

#include "platform/IoError.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// A kernel handle closed at the end of its scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle(handle_);
    }
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            if (valid())
                ::CloseHandle(handle_);
            handle_ = other.release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const noexcept { return handle_; }
    HANDLE release() noexcept
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

// While it lives, a drive without its medium (an empty card reader, a CD
// drive without a disc) answers "not ready" instead of asking the user for a
// disk. Per thread: calls on a drive run on threads of their own.
class QuietErrors {
public:
    QuietErrors() noexcept { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
    ~QuietErrors() { ::SetThreadErrorMode(previous_, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    DWORD previous_ = 0;
};

// The program's text is UTF-8; the system's is UTF-16. Invalid sequences
// become U+FFFD either way.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The calling thread's last error, which is the program's I/O code as it stands.
inline IoCode lastIoCode() noexcept
{
    return static_cast<IoCode>(::GetLastError());
}

[[noreturn]] inline void throwLastError()
{
    throw IoError(lastIoCode());
}

} // namespace platform
