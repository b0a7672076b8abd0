#include "app/BusyWait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace app {

BusyWait::BusyWait(std::chrono::milliseconds limit)
{
    waiting_.limit = limit;
    waiting_.idle = [this] {
        if (!cursorShown_) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            cursorShown_ = true;
        }
        // Paint and window-system events only: clicks and keys wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

BusyWait::~BusyWait()
{
    if (cursorShown_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace app
