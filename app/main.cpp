#include "app/Environment.h"
#include "app/MainWindow.h"
#include "platform/EndRequests.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The desktop entry's name, so the window belongs to its launcher: it
    // becomes the Wayland app id and the X11 desktop-file hint. The entry names
    // the application by its title; Qt's display name is left unset, since Qt
    // would append it to every window caption.
    QGuiApplication::setDesktopFileName(QStringLiteral(MOKRAN_APP_ID));
    // The launcher's icon, for window managers that take it from the window.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/mokran.svg")));
    MainWindow window(app::systemEnvironment());
    // A logout, a shutdown or Ctrl+C in the terminal closes the window as its
    // close box does, on the window's thread.
    const platform::EndRequests endRequests(
        [&window] { QMetaObject::invokeMethod(&window, &MainWindow::closeOnRequest, Qt::QueuedConnection); });
    window.show();
    return application.exec();
}
