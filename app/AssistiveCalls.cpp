#include "app/AssistiveCalls.h"

#include <QCoreApplication>
#include <QEvent>

namespace app {

AssistiveCalls::AssistiveCalls()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

AssistiveCalls::~AssistiveCalls()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool AssistiveCalls::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's accessibility bridge answers the bus through a virtual D-Bus
    // object: each call it gets is delivered to that object as a queued
    // call. It is delivered here, so that its end is known.
    if (event->type() != QEvent::MetaCall || !watched->inherits("QDBusVirtualObject"))
        return QObject::eventFilter(watched, event);
    struct Answering {
        int& count;
        explicit Answering(int& counter) : count(counter) { ++count; }
        ~Answering() { --count; }
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;
    } answering(answering_);
    watched->event(event);
    return true;
}

} // namespace app
