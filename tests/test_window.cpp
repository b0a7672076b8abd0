#include "app/Dialog1.h"
#include "app/Main.h"
#include "platform/IoError.h"
#include "settings/SettingsFile.h"
#include "tests/support/AppFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace testsupport;
using platform::DriveKind;

namespace {

std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

QStringList folderTree(AppFixture& f)
{
    QStringList names;
    auto* tree = f.child<QTreeView>("TreeView1");
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        names << tree->model()->index(row, 0).data().toString();
    return names;
}

} // namespace

// Optional: MOKRAN_SCREENSHOT=path.png saves a picture of the window for the README.
TEST(MainWindow, Screenshot)
{
    const QByteArray target = qgetenv("MOKRAN_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "MOKRAN_SCREENSHOT not set";
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('d', DriveKind::Fixed, "d: [music]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\nas\\projects");
    for (const char* name : {"Data", "Programs", "SONG", "D1", "D2"})
        std::filesystem::create_directory(f.drives[1].root / name);
    f.start();
    f.clickDrive(1);
    f.child<QCheckBox>("CheckBox3")->click();
    QTest::qWait(50);
    ASSERT_TRUE(f.window().grab().save(QString::fromLocal8Bit(target)));
}
