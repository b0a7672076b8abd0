/*
 * Sizes and places a window by its outer frame, within the part of the screen the desktop leaves
 * available. Both the room and the centring take the frame's margins from frameOf.
 */
#include "app/ScreenPlacement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace app {

namespace {

// The frame around a window. Before the window manager framed it the
// window does not know it: a title bar and thin borders are reckoned with.
QMargins frameOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    if (frame != inside)
        return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                frame.bottom() - inside.bottom()};
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    const int border = 4;
    return {border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + border, border, border};
}

} // namespace

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window.geometry().marginsAdded(frameOf(window));
    frame.moveCenter(area.center());
    // Centring a 1200-wide frame on a 1000-wide area at 0 puts its left edge near -100; this
    // brings it back to 0, so the overflow goes right and down.
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    window.move(frame.topLeft());
}

QSize roomOnScreen(const QWidget& window)
{
    const QScreen* screen = window.screen();
    // With no screen there is no limit, so fitOnScreen keeps the size.
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().marginsRemoved(frameOf(window)).size();
}

void fitOnScreen(QWidget& window)
{
    // Shrinks but never enlarges, and comes first because centring reads the new size.
    window.resize(window.size().boundedTo(roomOnScreen(window)));
    centreOnScreen(window);
}

} // namespace app
