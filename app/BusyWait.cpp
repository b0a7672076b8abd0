#include "app/BusyWait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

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

bool BusyWait::InputBlock::eventFilter(QObject* watched, QEvent* event)
{
    return isUserInput(event->type()) || QObject::eventFilter(watched, event);
}

BusyWait::BusyWait(std::chrono::milliseconds limit)
{
    waiting_.limit = limit;
    waiting_.idle = [this](const platform::Progress&) { idle(); };
}

BusyWait::~BusyWait()
{
    if (cursorShown_)
        QGuiApplication::restoreOverrideCursor();
}

void BusyWait::idle()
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
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace app
