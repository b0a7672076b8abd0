#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace app {

// Runs the window's handlers one at a time. A failure ends the handler where
// it happened and is shown by showError; nothing crosses Qt's event loop.
// What the window system asks for while a handler waits on a drive (the
// first activation, a close) is held and run once the outermost handler is
// over.
class HandlerGuard {
public:
    explicit HandlerGuard(std::function<void(const QString& message)> showError) : showError_(std::move(showError)) {}

    template <class Handler>
    void run(Handler&& handler) noexcept
    {
        ++depth_;
        try {
            handler();
        } catch (const std::exception& failure) {
            showError_(QString::fromUtf8(failure.what()));
        } catch (...) {
            showError_(QStringLiteral("Erreur inconnue"));
        }
        if (--depth_ == 0)
            runDeferred();
    }

    // True while a handler runs (it may be waiting on a drive).
    bool busy() const noexcept { return depth_ > 0; }

    // Runs later once the handler in progress is over; at once when none is.
    void deferActivation(std::function<void()> activation);
    void deferClose(std::function<void()> close);
    bool closeDeferred() const noexcept { return static_cast<bool>(close_); }

private:
    void runDeferred();

    std::function<void(const QString&)> showError_;
    int depth_ = 0; // handlers running now (nested through a selection change)
    std::function<void()> activation_;
    std::function<void()> close_;
};

} // namespace app
