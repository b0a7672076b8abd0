#pragma once

#include "app/AssistiveCalls.h"

#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace app {

// Runs the window's commands one at a time and shows their failures. A
// failure ends the command where it happened and is shown by showError;
// nothing crosses Qt's event loop. What the window system asks for while a
// command waits on a drive (the first activation, a close) is held and run
// once the outermost command is over. Once a close has been asked for, a
// failure is not shown: the window is about to close, and nobody may be
// there to answer a box (a logout).
//
// A command asked for by assistive technology (a screen reader's "press" of
// a button, its choice of a list entry) runs once the program has answered
// that call, on the next turn of the event loop, or after the command in
// progress: the bus call would otherwise wait for the whole command, its
// boxes and its waits on a drive, and the screen reader with it. Commands
// asked for that way run one at a time, in the order asked.
class CommandRunner {
public:
    explicit CommandRunner(std::function<void(const QString& message)> showError);
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    template <class Command>
    void run(Command&& command) noexcept
    {
        if (assistive_->answering()) {
            request(std::function<void()>(std::forward<Command>(command)));
            return;
        }
        ++depth_;
        try {
            command();
        } catch (const std::exception& failure) {
            showFailure(QString::fromUtf8(failure.what()));
        } catch (...) {
            showFailure(QStringLiteral("Erreur inconnue"));
        }
        if (--depth_ == 0)
            runDeferred();
    }

    // True while a command runs (it may be waiting on a drive).
    bool busy() const noexcept { return depth_ > 0; }

    // Runs later once the command in progress is over; at once when none is.
    void deferActivation(std::function<void()> activation);
    void deferClose(std::function<void()> close);
    // A close was asked for while a command ran, or the program ends with
    // nobody at the screen: the command stops as soon as it can and shows
    // nothing more.
    bool closeAsked() const noexcept { return static_cast<bool>(close_) || unattended_; }
    // The program ends without anyone to answer a box (a logout): from now
    // on no failure is shown.
    void endUnattended() noexcept { unattended_ = true; }

    // Runs step now, or, while a call of assistive technology is being
    // answered, on the next turn of the event loop: for what is not a
    // command but may lead to one (a close, whose settings are written).
    void outsideAssistiveCalls(std::function<void()> step);

private:
    void showFailure(const QString& message);
    void request(std::function<void()> command);
    void runDeferred();

    std::function<void(const QString&)> showError_;
    int depth_ = 0; // commands running now (nested through a selection change)
    std::function<void()> activation_;
    std::function<void()> close_;
    bool unattended_ = false;
    std::deque<std::function<void()>> requested_; // commands asked for by assistive technology, not yet run
    std::unique_ptr<AssistiveCalls> assistive_;   // whether such a call is being answered
};

} // namespace app
