#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// The user's input and the waits of the window tests that run on both
// systems. The Qt built for Windows here leaves out Qt's test library, so
// these deliver the events the way it does: straight to the widget.
namespace testsupport {

void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void pressKey(QWidget* widget, Qt::Key key);

// Runs the event loop for ms milliseconds.
void wait(int ms);

// Runs the event loop until window is the active window, is closed, or ms
// have passed (a margin for a busy machine: it returns as soon as it can);
// whether it became active.
bool waitForActive(QWidget* window, int ms = 10000);

} // namespace testsupport
