#pragma once

#include <QSize>

class QWidget;

namespace app {

// Places a window's frame at the centre of its screen's available area,
// keeping its top-left corner on that area.
void centreOnScreen(QWidget& window);

// The room a window has on its screen, its frame left out: the available
// area less the frame (before the window is mapped, less a frame reckoned
// from the style's title bar).
QSize roomOnScreen(const QWidget& window);

// Opens a window at its size, or at the largest size that fits its screen's
// available area, the frame included, and centres it there.
void fitOnScreen(QWidget& window);

} // namespace app
