#pragma once

#include <QObject>

namespace app {

// Tells whether the program is answering a call of assistive technology
// (a screen reader's "press" of a button, its choice of a list entry). Such
// a call arrives through the accessibility bus as an event of the window's
// thread, and its caller, and the bus's answer to it, wait until it
// returns: a command that waits (for a box's answer, on a drive) must not
// run inside it. Watches the application's events once made, while it
// lives.
class AssistiveCalls : public QObject {
public:
    AssistiveCalls();
    ~AssistiveCalls() override;
    AssistiveCalls(const AssistiveCalls&) = delete;
    AssistiveCalls& operator=(const AssistiveCalls&) = delete;

    // True while such a call is being answered.
    bool answering() const noexcept { return answering_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int answering_ = 0; // calls being answered now (one, unless a call waits)
};

} // namespace app
