#pragma once

#include "platform/DriveLane.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;

namespace app {

class CommandRunner;

// One wait of the window on a drive call. While the call waits, the window
// keeps painting and shows a busy cursor, but takes no input (clicks and
// keys made meanwhile are dropped; a screen reader still hears the keys),
// so the commands still run one at a time. What the window system asks for
// goes through: a close request from the window manager reaches the window
// while it waits, and the call is then asked to stop after its step in
// hand. Whatever the wait changed (the cursor, the input block, a progress
// text) is put back at its end.
class DriveWait {
public:
    DriveWait(const CommandRunner& commands, std::chrono::milliseconds limit);
    ~DriveWait();
    DriveWait(const DriveWait&) = delete;
    DriveWait& operator=(const DriveWait&) = delete;

    // While the call waits, line shows text(steps done) (nothing when it
    // gives an empty text), from 100 ms into the wait and then at most four
    // times a second; a call that ends sooner paints nothing.
    void showProgress(QLabel& line, std::function<QString(unsigned steps)> text);

    const platform::Waiting& waiting() const noexcept { return waiting_; }

    // A close was asked for: what the call returned is not to be shown.
    bool closeAsked() const;

private:
    // Drops the user's input to every window of the program.
    class InputBlock : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    void idle(const platform::Progress& progress);
    void showSteps(unsigned steps);

    using Clock = std::chrono::steady_clock;

    const CommandRunner& commands_;
    platform::Waiting waiting_;
    std::unique_ptr<InputBlock> inputBlock_; // installed on the application from the first idle call
    bool cursorShown_ = false;
    QLabel* progressLine_ = nullptr;
    std::function<QString(unsigned)> progressText_;
    QString lineBefore_;               // what the progress line showed before the wait wrote to it
    bool lineWritten_ = false;         // the wait wrote to the progress line
    Clock::time_point nextProgress_{}; // when the progress may be shown again
};

} // namespace app
