/*
 * Sends mouse and key events straight to a widget and runs the event loop while a test waits. A
 * click or a key is a press and a release, then one run of the loop for whatever they queued.
 */
#include "tests/support/Input.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

void click(QWidget* widget, QPoint at, Qt::MouseButton button)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The button that changed is named, but none is still held. The widget must outlive the press,
    // since this goes to it too.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

void pressKey(QWidget* widget, Qt::Key key)
{
    // What a key types, for the keys the tests press: letters and Return,
    // Escape, Space.
    QString text;
    // Qt numbers the letter keys in order: Key_C is Key_A + 2 and types 'a' + 2, a lower-case 'c',
    // as no modifier is sent.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(u'a' + (key - Qt::Key_A));
    else if (key == Qt::Key_Space)
        text = QStringLiteral(" ");
    else if (key == Qt::Key_Return)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Escape)
        text = QStringLiteral("\x1b");
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

void wait(int ms)
{
    const QDeadlineTimer deadline(ms);
    // The loop runs before the check, so wait(0) still handles pending events once.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

bool waitForActive(QWidget* window, int ms)
{
    const QDeadlineTimer deadline(ms);
    // A window closed meanwhile never will be.
    while (!window->isActiveWindow() && window->isVisible() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return window->isActiveWindow();
}

} // namespace testsupport
