#pragma once

#include "platform/TimeLimit.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace app {

// How the window waits on a drive: it keeps painting and, once the wait is
// noticeable, shows a busy cursor, but takes no input meanwhile (clicks and
// keys made during the wait are dropped), so the handlers still run one at a
// time. What the window system asks for goes through: a close request from
// the window manager reaches the window while it waits. The cursor is
// restored at the end of the scope.
class BusyWait {
public:
    explicit BusyWait(std::chrono::milliseconds limit);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    const platform::Waiting& waiting() const noexcept { return waiting_; }

private:
    // Drops the user's input to every window of the program.
    class InputBlock : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    void idle();

    platform::Waiting waiting_;
    std::unique_ptr<InputBlock> inputBlock_; // installed on the application from the first idle call
    bool cursorShown_ = false;
};

} // namespace app
