// The window on a small screen at 200 %: a 1280 x 800 screen scaled by 2
// (QT_SCALE_FACTOR=2, set before the application starts, ScreenMain.cpp) has
// 640 x 400 pixels of interface, less than the window's design size.
#include "app/MainWindow.h"
#include "app/ScreenPlacement.h"
#include "tests/support/AppFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace testsupport;
using platform::DriveKind;

TEST(SmallScreen, TheWholeWindowOpensOnTheScreen)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    MainWindow& window = f.start();
    const QRect area = window.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(640, 400));
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << "frame at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    // As large as fits, and every part of it shows: menus, tool bar, option
    // strip, both panes and the status line.
    EXPECT_GE(window.frameGeometry().height(), area.height() - 40); // (less a reckoned title bar)
    const auto shown = [&window](const QWidget* widget) {
        return widget->isVisible()
            && window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    };
    for (const char* name : {"menuBar", "toolBar", "optionStrip", "lastFNumber", "driveList", "folderTree"})
        EXPECT_TRUE(shown(window.findChild<QWidget*>(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(shown(window.statusBar()));
    // The folder tree gives way first: the drive icons keep their pane, whole.
    EXPECT_GE(window.findChild<QTreeView*>(QStringLiteral("folderTree"))->height(), 37);
    const auto* drives = window.findChild<QListWidget*>(QStringLiteral("driveList"));
    EXPECT_GE(drives->height(), 130);
    EXPECT_FALSE(drives->verticalScrollBar()->isVisible());
}

// A window placed on a screen too small for it (a box with long lines at
// 200 %) keeps its top left corner, title bar and all, on the screen: the
// part that does not fit hangs off the bottom and the right, where the
// window can still be moved from.
TEST(SmallScreen, AWindowLargerThanTheScreenKeepsItsTopLeftOnIt)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    for (const QSize size : {QSize(200, 900), QSize(900, 200), QSize(900, 900)}) {
        SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QWidget window;
        window.resize(size);
        window.show();
        app::centreOnScreen(window);
        const QRect frame = window.frameGeometry();
        EXPECT_GE(frame.top(), area.top());
        EXPECT_GE(frame.left(), area.left());
    }
}
