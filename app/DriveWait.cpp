#include "app/DriveWait.h"

#include "app/CommandRunner.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>

namespace app {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

} // namespace

namespace {

// The folder in hand first shows this long into a wait, then at most this often.
constexpr std::chrono::milliseconds firstProgress(100);
constexpr std::chrono::milliseconds progressEvery(250);

} // namespace

bool DriveWait::InputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    // A key comes from the window system to the window first. There Qt's
    // bridge to the screen reader, an application filter like this one that
    // may run after it, hands every key to the screen reader (its commands
    // are keys) and posts it again, no longer spontaneous, when the screen
    // reader leaves it. So a key is let through to the window and dropped
    // where the window hands it on, at the widget with the focus; a key
    // posted again is dropped at once.
    const bool keyComingToTheWindow = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && event->spontaneous() && watched->isWindowType();
    return !keyComingToTheWindow;
}

DriveWait::DriveWait(const CommandRunner& commands, std::chrono::milliseconds limit)
    : commands_(commands),
      waiting_(limit)
{
    waiting_.idle = [this](const platform::Progress& progress) { idle(progress); };
    waiting_.stopWanted = [this] { return closeAsked(); };
}

DriveWait::~DriveWait()
{
    if (lineWritten_)
        progressLine_->setText(lineBefore_);
    if (cursorShown_)
        QGuiApplication::restoreOverrideCursor();
}

void DriveWait::showProgress(QLabel& line, std::function<QString(unsigned steps)> text)
{
    progressLine_ = &line;
    progressText_ = std::move(text);
    nextProgress_ = Clock::now() + firstProgress;
}

bool DriveWait::closeAsked() const
{
    return commands_.closeAsked();
}

void DriveWait::idle(const platform::Progress& progress)
{
    if (!cursorShown_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        cursorShown_ = true;
    }
    // Qt's X11 back end counts the window manager's close request as user
    // input, so excluding user input from the events processed here would
    // hold the close back until the wait is over (or for good, when the
    // manager gives up on a program that does not answer it). Every event
    // is processed instead, and the input among them dropped.
    if (!inputBlock_) {
        inputBlock_ = std::make_unique<InputBlock>();
        QCoreApplication::instance()->installEventFilter(inputBlock_.get());
    }
    if (progressLine_ != nullptr)
        showSteps(progress.steps());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DriveWait::showSteps(unsigned steps)
{
    const auto now = Clock::now();
    if (now < nextProgress_)
        return;
    nextProgress_ = now + progressEvery;
    const QString text = progressText_(steps);
    if (text.isEmpty())
        return;
    if (!lineWritten_) {
        lineBefore_ = progressLine_->text();
        lineWritten_ = true;
    }
    progressLine_->setText(text);
}

} // namespace app
