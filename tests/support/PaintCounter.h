#pragma once

#include <QEvent>
#include <QObject>

namespace testsupport {

// Counts the paint events of the widget it is installed on: a window that
// waits must keep painting.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace testsupport
