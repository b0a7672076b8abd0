// The program's start-up up to the first paint of its main window, built as
// app/main.cpp builds it.

#include "bench/StartExit.h"

#include "app/Dialog1.h"
#include "app/Environment.h"
#include "app/Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TForm1 Form1(app::systemEnvironment());
    TOKBottomDlg OKBottomDlg;
    Form1.setAboutBox(&OKBottomDlg);
    bench::ExitAtFirstPaint exit(Form1);
    Form1.show();
    return application.exec();
}
