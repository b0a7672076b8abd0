// Draws the main window as the README shows it and saves it as a PNG:
//   mokran_screenshot <file.png> [English|French] [scale] [screen WxH]
// The screen is 2560 x 1600 pixels unless given.
// Three drives lettered as on Linux ("/" is c:, then the other mounts in the
// order of their mount points), the second selected, the F series chosen.
// Runs as root, or in a user and mount namespace (unshare --map-root-user
// --mount): each drive is a temporary folder mounted on itself.
#include "app/MainWindow.h"
#include "tests/support/AppFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <filesystem>

using namespace testsupport;
using platform::DriveKind;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.png> [English|French] [scale] [screen WxH]\n", argv[0]);
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const bool french = argc > 2 && QByteArray(argv[2]) == "French";
    const QList<QByteArray> screenSize = QByteArray(argc > 4 ? argv[4] : "2560x1600").split('x');
    if (screenSize.size() != 2)
        return 2;
    QTemporaryFile screens;
    if (!screens.open())
        return 1;
    screens.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" + screenSize[0]
                  + ", \"height\": " + screenSize[1] + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    if (argc > 3)
        qputenv("QT_SCALE_FACTOR", argv[3]);
    QApplication application(argc, argv);

    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('d', DriveKind::Fixed, "d: [music]");
    f.addDrive('e', DriveKind::Remote, "e: \\\\nas\\projects");
    for (const char* name : {"Data", "Programs", "SONG", "D1", "D2"})
        std::filesystem::create_directory(f.drives[1].mountPoint / name);
    f.start();
    if (french)
        f.window().chooseFrench();
    f.clickDrive(1);
    f.child<QCheckBox>("fSeriesBox")->click();
    f.child<QComboBox>("lastFNumber")->setCurrentIndex(23);
    QTest::qWait(50);
    if (!f.window().grab().save(target)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    f.window().close();
    return 0;
}
