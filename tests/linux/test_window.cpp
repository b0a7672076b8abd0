#include "app/AboutBox.h"
#include "app/CaptionLines.h"
#include "app/Fonts.h"
#include "app/MainWindow.h"
#include "platform/IoError.h"
#include "settings/SettingsFile.h"
#include "tests/common/WindowFixtures.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/FaultyFs.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/TempFs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

using namespace testsupport;
using platform::DriveKind;

TEST(MainWindow, SettingsThatCannotBeWrittenAtCloseAreReportedOnceAndTheWindowStillCloses)
{
    LoopMount mount("ext4", 8);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    BoxAnswerer boxes;
    writeBytes(settings::settingsPath(mount.mountPoint()),
               "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n");
    ASSERT_TRUE(mount.remountReadOnly());

    app::Environment env;
    env.settingsFolder = mount.mountPoint();
    env.title = QStringLiteral("Mokran");
    env.dialogRunner = boxes.runner();
    MainWindow window(std::move(env));
    window.show();
    EXPECT_TRUE(boxes.shown.empty()); // reading a read-only file is fine
    // The program's event loop ends with the window; 99 would mean it did not.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erreur E/S 19.");
    window.close();
    EXPECT_EQ(boxes.shown.size(), 1u);
}

namespace {

// Takes every free block of the filesystem holding dir.
void fillUp(const std::filesystem::path& dir)
{
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
    const off_t free = static_cast<off_t>(vfs.f_bavail) * static_cast<off_t>(vfs.f_frsize);
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    if (free > (8 << 20))
        ::fallocate(fd, 0, 0, free - (8 << 20)); // the bulk without writing it
    ::lseek(fd, 0, SEEK_END);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0)
        ;
    ::close(fd);
}

// A unix socket named p, left behind with nobody listening.
bool makeSocket(const std::filesystem::path& p)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (p.native().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, p.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

} // namespace

TEST(MainWindow, AFailedWriteAtCloseKeepsThePreviousSettings)
{
    // Emptying the old file frees no block while a reflinked copy shares it,
    // so on a volume filled after start-up the new content finds no room.
    LoopMount mount("xfs", 300);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const auto file = settings::settingsPath(mount.mountPoint());
    const std::string before = "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n";
    writeBytes(file, before);

    BoxAnswerer boxes;
    app::Environment env;
    env.settingsFolder = mount.mountPoint();
    env.title = QStringLiteral("Mokran");
    env.dialogRunner = boxes.runner();
    MainWindow window(std::move(env));
    window.show();
    ASSERT_TRUE(boxes.shown.empty());
    ASSERT_EQ(run("cp --reflink=always " + shellQuoted(file) + " " + shellQuoted(mount.mountPoint() / "copy")), 0);
    fillUp(mount.mountPoint());

    window.findChild<QAction*>("frenchAction")->trigger();
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0); // the program still ends
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erreur E/S 112.");
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(mount.mountPoint()), (std::set<std::string>{"MOKRAN.cfg", "copy", "filler"}));
}

// A settings file name that is no plain file: start-up neither hangs on it nor
// writes through it, and neither does the close.
struct NoPlainFile {
    const char* name;
    std::function<bool(const std::filesystem::path& file, const std::filesystem::path& dir)> make;
    bool folder; // counts as no file: start-up tries to write it and fails
};

void PrintTo(const NoPlainFile& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsName : public ::testing::TestWithParam<NoPlainFile> {};

TEST_P(SettingsName, ThatIsNoPlainFileNeitherHangsNorGetsWritten)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    namespace fs = std::filesystem;
    const NoPlainFile& c = GetParam();
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    const fs::path dir = f.settingsDir.path();
    const fs::path file = settings::settingsPath(dir);
    if (!c.make(file, dir))
        MOKRAN_FIXTURE_MISSING(std::string("cannot make ") + c.name + " here: " + std::strerror(errno));
    const auto names = namesIn(dir);
    const auto kind = fs::symlink_status(file).type();
    {
        Deadline deadline(std::chrono::seconds(30), std::string("start-up with ") + c.name);
        f.start();
    }
    if (c.folder) {
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
        expectLanguage(f, text::English);
    } else {
        EXPECT_TRUE(f.boxes.shown.empty());
        expectLanguage(f, text::French);
    }
    EXPECT_EQ(f.child<QListWidget>("driveList")->count(), 1);
    f.boxes.shown.clear();
    {
        Deadline deadline(std::chrono::seconds(30), std::string("closing with ") + c.name);
        f.window().close();
    }
    EXPECT_FALSE(f.window().isVisible());
    if (c.folder) {
        // It could not be made at start-up: the close leaves it alone too.
        EXPECT_TRUE(f.boxes.shown.empty());
    } else {
        // Read as French, so the close writes it, which is refused.
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
        EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    }
    EXPECT_EQ(namesIn(dir), names);
    EXPECT_EQ(fs::symlink_status(file).type(), kind);
    if (c.folder) {
        EXPECT_TRUE(fs::is_empty(dir / "sub"));
    }
}

namespace {

using Path = std::filesystem::path;

} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P(MainWindow, SettingsName, ::testing::Values(
    NoPlainFile{"AFifo", [](const Path& file, const Path&) { return ::mkfifo(file.c_str(), 0644) == 0; }, false},
    NoPlainFile{"ACharacterDeviceLikeDevNull",
                [](const Path& file, const Path&) { return ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
                false},
    // Major 240: local use, nothing behind it.
    NoPlainFile{"ABlockDeviceWithNoDriver",
                [](const Path& file, const Path&) { return ::mknod(file.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0; },
                false},
    NoPlainFile{"ALinkToDevZero", [](const Path& file, const Path&) { return ::symlink("/dev/zero", file.c_str()) == 0; },
                false},
    NoPlainFile{"AUnixSocket", [](const Path& file, const Path&) { return makeSocket(file); }, false},
    NoPlainFile{"ALinkToAFifo",
                [](const Path& file, const Path& dir) {
                    return ::mkfifo((dir / "pipe").c_str(), 0644) == 0 && ::symlink("pipe", file.c_str()) == 0;
                },
                false},
    NoPlainFile{"ALinkToAFolder",
                [](const Path& file, const Path& dir) {
                    return std::filesystem::create_directory(dir / "sub") && ::symlink("sub", file.c_str()) == 0;
                },
                true}),
    [](const ::testing::TestParamInfo<NoPlainFile>& test) { return std::string(test.param.name); });
// clang-format on

namespace {

// A settings folder that start-up cannot read the file from, or make it in.
struct SettingsFault {
    std::filesystem::path folder;
    std::shared_ptr<void> keep; // what keeps the fault up; null when it could not be made
    std::function<void()> lift; // ends the fault; empty when a test cannot
    std::string whyNot;
    std::filesystem::path seen; // where the test looks at what the folder holds, when not there
};

struct SettingsFaultCase {
    const char* name;
    std::function<SettingsFault(const std::filesystem::path& tempFolder)> make;
    const char* box; // what start-up reports
};

void PrintTo(const SettingsFaultCase& c, std::ostream* out)
{
    *out << c.name;
}

SettingsFault cannotBeMade(std::string why)
{
    SettingsFault fault;
    fault.whyNot = std::move(why);
    return fault;
}

// A FUSE volume whose settings file sits on it in French, failing as rules say.
SettingsFault frenchFileOn(std::vector<std::string> rules)
{
    auto volume = std::make_shared<FaultyFs>(std::move(rules));
    writeBytes(settings::settingsPath(volume->backing()), settings::settingsBytes(text::French));
    if (!volume->mount())
        return cannotBeMade(volume->error());
    return {volume->mountPoint(), volume, [] {}, {}, volume->backing()};
}

struct StoppedShare {
    SettingsFault volume;
    std::unique_ptr<StoppedProcess> daemon;
};

} // namespace

class SettingsAtStartUp : public ::testing::TestWithParam<SettingsFaultCase> {};

// Whatever keeps start-up from reading or making the settings file, it is
// reported once and start-up goes on: the drives are listed and the window
// works, in English. The close then leaves the file as it is, since what it
// holds was never seen, unless a language was chosen meanwhile: that choice
// is written.
TEST_P(SettingsAtStartUp, IsReportedOnceAndCostsNeitherTheDrivesNorTheFile)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    const SettingsFaultCase& c = GetParam();
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "English chosen, then closed" : "closed without choosing");
        TempDir temp;
        SettingsFault fault = c.make(temp.path());
        if (!fault.keep)
            MOKRAN_FIXTURE_MISSING(fault.whyNot);
        if (choose && !fault.lift)
            continue;
        // Looked at where the fault does not reach (a FUSE volume's backing folder).
        const auto file = settings::settingsPath(fault.seen.empty() ? fault.folder : fault.seen);
        const bool plainFile = std::filesystem::is_regular_file(file);
        const std::string before = plainFile ? readBytes(file) : std::string();
        AppFixture f;
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        f.settingsFolder = fault.folder;
        f.start();

        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, c.box);
        EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(f.window().isVisible());
        expectLanguage(f, text::English);
        ASSERT_EQ(f.child<QListWidget>("driveList")->count(), 1);
        f.clickDrive(0);
        EXPECT_EQ(f.window().selectedDrive(), 0);
        EXPECT_EQ(f.window().statusText(), "c: [system]");

        if (choose) {
            fault.lift();
            f.child<QAction>("englishAction")->trigger();
        }
        f.window().close();
        EXPECT_FALSE(f.window().isVisible());
        EXPECT_EQ(f.boxes.shown.size(), 1u) << "a second box, at close";
        if (choose) {
            EXPECT_EQ(readBytes(file), settings::settingsBytes(text::English));
        } else if (plainFile) {
            EXPECT_EQ(readBytes(file), before) << "the close wrote over a file it never read";
        } else {
            EXPECT_FALSE(std::filesystem::is_regular_file(file));
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, SettingsAtStartUp, ::testing::Values(
    SettingsFaultCase{"AFolderNamedLikeTheFile",
        [](const std::filesystem::path& temp) {
            std::filesystem::create_directory(settings::settingsPath(temp));
            return SettingsFault{temp, std::make_shared<int>(0),
                                 [temp] { std::filesystem::remove(settings::settingsPath(temp)); }, {}, {}};
        },
        "Accès au fichier refusé."},
    SettingsFaultCase{"AReadOnlyFolderWithoutTheFile",
        [](const std::filesystem::path&) {
            auto volume = std::make_shared<LoopMount>("ext4", 8);
            if (!volume->ok() || !volume->remountReadOnly())
                return cannotBeMade("no read-only volume: " + volume->error());
            return SettingsFault{volume->mountPoint(), volume, [volume] {
                ASSERT_EQ(run("mount -o remount,rw " + shellQuoted(volume->mountPoint())), 0);
            }, {}, {}};
        },
        "Erreur E/S 19."},
    SettingsFaultCase{"AnotherCopyHoldingTheFile",
        [](const std::filesystem::path& temp) {
            writeBytes(settings::settingsPath(temp), settings::settingsBytes(text::French));
            // Another copy of the program putting its choice in place.
            auto held = std::make_shared<int>(::open(settings::settingsPath(temp).c_str(), O_RDONLY | O_CLOEXEC));
            if (*held < 0 || ::flock(*held, LOCK_EX) != 0)
                return cannotBeMade("the file cannot be locked");
            return SettingsFault{temp, held, [held] { ::close(std::exchange(*held, -1)); }, {}, {}};
        },
        "Erreur E/S 32."},
    SettingsFaultCase{"AFirstLookThatFails",
        [](const std::filesystem::path&) { return frenchFileOn({"lookup:MOKRAN.cfg:" + std::to_string(EIO) + ":1"}); },
        "Erreur E/S 1117."},
    SettingsFaultCase{"AFileThatCannotBeRead",
        [](const std::filesystem::path&) { return frenchFileOn({"read:MOKRAN.cfg:" + std::to_string(EIO)}); },
        "Erreur E/S 1117."},
    SettingsFaultCase{"ASettingsShareThatStopsAnswering",
        [](const std::filesystem::path&) {
            auto share = std::make_shared<StoppedShare>();
            share->volume = frenchFileOn({});
            if (!share->volume.keep)
                return cannotBeMade(share->volume.whyNot);
            share->daemon = std::make_unique<StoppedProcess>(fuseDaemonOf(share->volume.folder));
            if (!share->daemon->ok())
                return cannotBeMade("the share's daemon cannot be stopped");
            // The stuck read returns only once the daemon goes on: nothing lifts it in time.
            return SettingsFault{share->volume.folder, share, {}, {}, share->volume.seen};
        },
        "Erreur E/S 121."}),
    [](const ::testing::TestParamInfo<SettingsFaultCase>& test) { return std::string(test.param.name); });
// clang-format on

TEST(MainWindow, AStoppedNtfsDaemonDoesNotHoldStartUp)
{
    LoopMount ntfs("ntfs", 16, "-L NtfsVol");
    if (!ntfs.ok())
        MOKRAN_FIXTURE_MISSING(ntfs.error());
    const StoppedProcess stopped(fuseDaemonOf(ntfs.mountPoint()));
    ASSERT_TRUE(stopped.ok()) << "no daemon found for " << ntfs.mountPoint();
    AppFixture f;
    f.readDrives = &platform::systemDrives;
    {
        const Watchdog guard(std::chrono::seconds(30), [&] { stopped.resume(); });
        f.start();
        EXPECT_FALSE(guard.fired()) << "start-up waited on the stopped daemon";
    }
    EXPECT_TRUE(f.boxes.shown.empty());
    auto* list = f.child<QListWidget>("driveList");
    QString caption;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::AccessibleDescriptionRole) == QString::fromStdString(ntfs.mountPoint().string()))
            caption = list->item(row)->text();
    }
    EXPECT_EQ(caption.mid(1), ": [ntfsvol]");

    // The window still answers, and closes as ever.
    f.child<QCheckBox>("userFoldersBox")->click();
    EXPECT_TRUE(f.child<QCheckBox>("userFoldersBox")->isChecked());
    f.window().close();
    EXPECT_FALSE(f.window().isVisible());
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST_F(DriveSelection, ADriveThatCannotBeEnteredIsReported)
{
    f.clickDrive(0);
    f.unmountDrive('f');
    std::filesystem::remove_all(f.drives[3].mountPoint);
    f.clickDrive(1);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Fichier introuvable.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_EQ(f.window().statusText(), "f: [music]");
    EXPECT_TRUE(f.folderTree().isEmpty());

    // The listing stayed on c:, so selecting it shows what was read there.
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
}

TEST_F(DriveSelection, TheSelectionIsHighlightedOnlyWhileTheListHasTheFocus)
{
    const auto entry = [this] { return list()->viewport()->grab(list()->visualItemRect(list()->item(1))).toImage(); };
    const QImage plain = entry();
    f.clickDrive(1);
    list()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([this] { return list()->hasFocus(); }, 2000));
    EXPECT_NE(entry(), plain) << "the selected entry shows no highlight while the list has the focus";

    f.child<QCheckBox>("userFoldersBox")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !list()->hasFocus(); }, 2000));
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(entry(), plain) << "the entry keeps a highlight while the list has no focus";
}

// F6 takes the focus to the drive list and on to the folder tree, neither of
// which Tab reaches; the arrows then choose a drive. Ctrl+Q quits.
TEST_F(DriveSelection, KeysReachTheDrivesAndQuit)
{
    auto* userFolders = f.child<QCheckBox>("userFoldersBox");
    userFolders->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return userFolders->hasFocus(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    ASSERT_TRUE(list()->hasFocus());
    QTest::keyClick(list(), Qt::Key_Right);
    QTest::keyClick(list(), Qt::Key_Right);
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_EQ(f.folderTree(), QStringList{"Albums"});
    QTest::keyClick(list(), Qt::Key_F6);
    EXPECT_TRUE(f.child<QTreeView>("folderTree")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(list()->hasFocus());

    QTest::keyClick(list(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.window().isVisible());
    EXPECT_TRUE(std::filesystem::exists(f.settingsDir.path() / "MOKRAN.cfg"));
}

// The lists and the number field are named for screen readers in the
// language in force, and Qt's own texts follow the language too.
TEST_F(DriveSelection, ScreenReaderNamesAndQtsOwnTextsFollowTheLanguage)
{
    const auto nameOf = [](QObject* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    auto* numbers = f.child<QComboBox>("lastFNumber");
    const auto contextMenu = [numbers] {
        std::unique_ptr<QMenu> menu(numbers->lineEdit()->createStandardContextMenu());
        return menu->actions().front()->text();
    };
    EXPECT_EQ(nameOf(list()), "Drives");
    EXPECT_EQ(nameOf(f.child<QTreeView>("folderTree")), "Folders");
    // The number list is read out by its field, which takes the focus.
    EXPECT_EQ(nameOf(numbers->lineEdit()), "Last F folder");
    EXPECT_TRUE(contextMenu().startsWith(QStringLiteral("&Undo\t")));

    f.window().chooseFrench();
    EXPECT_EQ(nameOf(list()), "Lecteurs");
    EXPECT_EQ(nameOf(f.child<QTreeView>("folderTree")), "Dossiers");
    EXPECT_EQ(nameOf(numbers->lineEdit()), "Dernier dossier F");
    EXPECT_TRUE(contextMenu().startsWith(QStringLiteral("&Annuler\t")))
        << contextMenu().toStdString() << " (is qt6-translations-l10n installed?)";

    f.window().chooseEnglish();
    EXPECT_EQ(nameOf(list()), "Drives");
    EXPECT_TRUE(contextMenu().startsWith(QStringLiteral("&Undo\t")));
}

// However small the window is made, every control of the tool bar and the
// option strip stays whole, and both panes and the status line show.
TEST_F(DriveSelection, TheWindowDoesNotShrinkBelowItsControls)
{
    MainWindow& window = f.window();
    window.resize(100, 100);
    QCoreApplication::processEvents();
    const auto inWindow = [&window](const QWidget* widget) {
        return window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    };
    for (const char* strip : {"toolBar", "optionStrip"}) {
        for (const QWidget* control : f.child<QWidget>(strip)->findChildren<QWidget*>()) {
            if (control->isWindow() || !control->isVisibleTo(&window))
                continue;
            EXPECT_TRUE(inWindow(control)) << control->objectName().toStdString() << " is cut off";
        }
    }
    EXPECT_TRUE(inWindow(window.statusBar()));
    EXPECT_GE(list()->height(), 130);
    EXPECT_GE(f.child<QTreeView>("folderTree")->height(), 130);
}

// The option strip's captions fit inside their frames in Arial's metric twin
// and in the fallback font used where none is installed (DejaVu Sans).
TEST_F(DriveSelection, OptionCaptionsFitTheirFramesInEitherFont)
{
    const std::pair<const char*, const char*> boxes[] = {
        {"defaultFoldersBox", "defaultFoldersFrame"}, {"userFoldersBox", "userFoldersFrame"}, {"fSeriesBox", nullptr}};
    for (const char* family : {"Arial", "DejaVu Sans"}) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(11);
        for (const auto& [boxName, frameName] : boxes) {
            auto* box = f.child<QCheckBox>(boxName);
            box->setFont(font);
            EXPECT_LE(box->sizeHint().width(), box->width()) << boxName << " in " << family;
            if (frameName) {
                const QWidget* frame = f.child<QWidget>(frameName);
                EXPECT_LE(box->geometry().right() + 2, frame->geometry().right()) << boxName << " in " << family;
            }
        }
        // The F-series box leaves room before the number list.
        EXPECT_LT(f.child<QCheckBox>("fSeriesBox")->geometry().right(), f.child<QComboBox>("lastFNumber")->x());
    }
}

// Message boxes, run for real, stand at the centre of the screen the window
// is on, wherever the window is; the start-up error box too.
TEST(MessageBoxes, StandAtTheCentreOfTheScreen)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    const auto expectCentred = [](const ShownBox& box) {
        EXPECT_FALSE(box.screenArea.isEmpty());
        EXPECT_LE((box.frame.center() - box.screenArea.center()).manhattanLength(), 2)
            << box.title.toStdString() << " at " << box.frame.x() << "," << box.frame.y() << " " << box.frame.width()
            << "x" << box.frame.height();
    };
    {
        // The error box of a start-up that cannot write the settings file.
        AppFixture f;
        f.realBoxes = true;
        std::filesystem::create_directory(f.settingsDir.path() / "MOKRAN.cfg");
        f.start();
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        expectCentred(f.boxes.shown[0]);
    }
    AppFixture f;
    f.realBoxes = true;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.start();
    f.window().resize(f.window().minimumSize());
    f.window().move(0, 0);
    f.child<QToolButton>("createButton")->click();
    f.clickDrive(0);
    f.child<QToolButton>("createButton")->click();
    ASSERT_EQ(f.boxes.shown.size(), 3u);
    const QStringList titles{"Mokran", "Confirmation", "Information"};
    for (std::size_t i = 0; i < f.boxes.shown.size(); ++i) {
        EXPECT_EQ(f.boxes.shown[i].title, titles[static_cast<int>(i)]);
        expectCentred(f.boxes.shown[i]);
    }
}

// A long network caption stays in its cell: broken only between path parts,
// the rest elided, the whole text in the tooltip; the icons stay on one row
// and the pane needs no scroll bar.
TEST(DriveCaptions, ALongNetworkPathStaysInItsCell)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    const QString longPath = QStringLiteral("e: \\\\nas-studio\\srv\\archive\\projects-2024\\masters");
    const QFontMetrics metrics(app::arialFont(13));
    const int width = 120;
    const QStringList lines = app::captionLines(longPath, metrics, width, 2);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    // The first line ends at a break: after the blank or a single backslash.
    EXPECT_TRUE(longPath.startsWith(lines[0]));
    const QChar next = longPath.at(lines[0].size());
    EXPECT_TRUE(lines[0].endsWith(u' ') || (lines[0].endsWith(u'\\') && next != u'\\')) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << "the rest is elided: " << lines[1].toStdString();
    // A short one is one line, whole.
    EXPECT_EQ(app::captionLines(QStringLiteral("x: \\\\nas\\share"), metrics, width, 2),
              QStringList{"x: \\\\nas\\share"});
    // A name longer than a line is elided, not split.
    const QStringList oneName =
        app::captionLines(QStringLiteral("d: [a-very-long-volume-label-for-music]"), metrics, width, 2);
    EXPECT_EQ(oneName.size(), 2);
    EXPECT_EQ(oneName[0], "d:");

    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('e', DriveKind::Remote, longPath.toStdString());
    f.addDrive('f', DriveKind::Fixed, "f: [music]");
    f.start();
    auto* list = f.child<QListWidget>("driveList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), longPath);
    EXPECT_TRUE(list->item(1)->toolTip().startsWith(longPath));
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    QRect before;
    for (int row = 0; row < list->count(); ++row) {
        const QRect cell = list->visualItemRect(list->item(row));
        EXPECT_EQ(cell.top(), list->visualItemRect(list->item(0)).top()) << "entry " << row << " left the row";
        EXPECT_LE(cell.bottom(), list->viewport()->height()) << "entry " << row << " does not fit the pane";
        EXPECT_FALSE(cell.intersects(before)) << "entry " << row;
        before = cell;
    }
}
