// The program's start-up up to the first paint of its main window, built as
// app/main.cpp builds it.

#include "bench/StartExit.h"

#include "app/Environment.h"
#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    MainWindow window(app::systemEnvironment());
    bench::ExitAtFirstPaint exit(window);
    window.show();
    return application.exec();
}
