#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "platform/IoError.h"
#include "settings/SettingsFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/Sshfs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>

using namespace testsupport;
using platform::DriveKind;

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
        std::filesystem::create_directory(f.drives[1].mountPoint / name);
    f.start();
    f.clickDrive(1);
    f.child<QCheckBox>("fSeriesBox")->click();
    QTest::qWait(50);
    ASSERT_TRUE(f.window().grab().save(QString::fromLocal8Bit(target)));
}

namespace {

struct Captions {
    QString createButton, exitButton, file, exit, actions, createAction, language, english, french, help, about;
};

Captions captionsOf(AppFixture& f)
{
    Captions c;
    c.createButton = f.child<QToolButton>("createButton")->text();
    c.exitButton = f.child<QToolButton>("exitButton")->text();
    c.file = f.child<QMenu>("fileMenu")->title();
    c.exit = f.child<QAction>("exitAction")->text();
    c.actions = f.child<QMenu>("actionsMenu")->title();
    c.createAction = f.child<QAction>("createAction")->text();
    c.language = f.child<QMenu>("languageMenu")->title();
    c.english = f.child<QAction>("englishAction")->text();
    c.french = f.child<QAction>("frenchAction")->text();
    c.help = f.child<QMenu>("helpMenu")->title();
    c.about = f.child<QAction>("aboutAction")->text();
    return c;
}

void expectLanguage(AppFixture& f, text::LanguageId language)
{
    const bool english = language == text::English;
    const Captions c = captionsOf(f);
    EXPECT_EQ(c.createButton, english ? "Create directories" : "Créer les répertoires");
    EXPECT_EQ(c.exitButton, english ? "Exit" : "Quitter");
    EXPECT_EQ(c.file, english ? "&File" : "&Fichier");
    EXPECT_EQ(c.exit, english ? "&Exit" : "&Quitter");
    EXPECT_EQ(c.actions, "A&ctions");
    EXPECT_EQ(c.createAction, english ? "&Create directories" : "&Créer les répertoires");
    EXPECT_EQ(c.language, english ? "&Language" : "&Langue");
    EXPECT_EQ(c.english, "&English");
    EXPECT_EQ(c.french, "&Français");
    EXPECT_EQ(c.help, english ? "&Help" : "&Aide");
    EXPECT_EQ(c.about, english ? "&About..." : "&A propos...");
    EXPECT_EQ(f.child<QToolButton>("createButton")->toolTip(), c.createButton);
    EXPECT_EQ(f.child<QToolButton>("exitButton")->toolTip(), c.exitButton);
    EXPECT_EQ(f.child<QAction>("englishAction")->isChecked(), english);
    EXPECT_EQ(f.child<QAction>("frenchAction")->isChecked(), !english);
    EXPECT_EQ(f.window().language(), language);
}

} // namespace

TEST(MainWindow, FirstStartWritesEnglishSettingsAndComesUpReady)
{
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.start();
    EXPECT_EQ(readBytes(settings::settingsPath(f.settingsDir.path())),
              "Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish\r\n");
    EXPECT_TRUE(f.boxes.shown.empty());
    expectLanguage(f, text::English);

    EXPECT_EQ(f.window().windowTitle(), "Quazel Directory Creator");
    EXPECT_EQ(f.window().size(), QSize(640, 600));
    EXPECT_TRUE(f.child<QCheckBox>("defaultFoldersBox")->isChecked());
    EXPECT_FALSE(f.child<QCheckBox>("userFoldersBox")->isChecked());
    EXPECT_FALSE(f.child<QCheckBox>("fSeriesBox")->isChecked());
    EXPECT_EQ(f.child<QCheckBox>("defaultFoldersBox")->text(), "SONG , D1...D7 , IN");
    EXPECT_EQ(f.child<QCheckBox>("userFoldersBox")->text(), "U1...U9");
    EXPECT_EQ(f.child<QCheckBox>("fSeriesBox")->text(), "F001...Fxxx");
    EXPECT_TRUE(f.window().statusText().isEmpty());
    EXPECT_EQ(f.window().selectedDrive(), -1);

    auto* numbers = f.child<QComboBox>("lastFNumber");
    EXPECT_FALSE(numbers->isEnabled());
    ASSERT_EQ(numbers->count(), 255);
    EXPECT_EQ(numbers->currentIndex(), 0);
    EXPECT_EQ(numbers->itemText(0), "F001");
    EXPECT_EQ(numbers->itemText(9), "F010");
    EXPECT_EQ(numbers->itemText(99), "F100");
    EXPECT_EQ(numbers->itemText(254), "F255");
    EXPECT_EQ(numbers->maxVisibleItems(), 8);

    // Each number-list click flips the list's enabled state.
    f.child<QCheckBox>("fSeriesBox")->click();
    EXPECT_TRUE(numbers->isEnabled());
    f.child<QCheckBox>("fSeriesBox")->click();
    EXPECT_FALSE(numbers->isEnabled());
}

TEST(MainWindow, StartsInTheLanguageOfTheSettingsFile)
{
    const std::pair<std::string, text::LanguageId> cases[] = {
        {"Settings File of Quazel Directory Creator\r\nLanguage :\r\nFrench\r\n", text::French},
        {"Settings File of Quazel Directory Creator\r\nLanguage :\r\nEnglish", text::English},
        {"Settings\nLanguage :\nEnglish\n", text::French},
        {"", text::French},
    };
    for (const auto& [bytes, language] : cases) {
        AppFixture f;
        writeBytes(settings::settingsPath(f.settingsDir.path()), bytes);
        f.start();
        SCOPED_TRACE(bytes);
        expectLanguage(f, language);
        EXPECT_TRUE(f.boxes.shown.empty());
        // Reading never rewrites the file.
        EXPECT_EQ(readBytes(settings::settingsPath(f.settingsDir.path())), bytes);
    }
}

TEST(MainWindow, LanguageMenuSwitchesCaptionsOnly)
{
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.start();
    f.clickDrive(0);
    ASSERT_EQ(f.window().statusText(), "c: [system]");

    f.child<QAction>("frenchAction")->trigger();
    expectLanguage(f, text::French);
    EXPECT_EQ(f.window().statusText(), "c: [system]");
    EXPECT_EQ(f.child<QCheckBox>("defaultFoldersBox")->text(), "SONG , D1...D7 , IN");

    f.child<QAction>("frenchAction")->trigger(); // the language in force again: nothing changes
    expectLanguage(f, text::French);

    f.child<QAction>("englishAction")->trigger();
    expectLanguage(f, text::English);
    EXPECT_EQ(f.window().statusText(), "c: [system]");
    // Switching does not write the settings; closing does.
    EXPECT_NE(readBytes(settings::settingsPath(f.settingsDir.path())).find("English"), std::string::npos);
}

TEST(MainWindow, ChosenLanguageSurvivesARestart)
{
    AppFixture f;
    f.start();
    f.child<QAction>("frenchAction")->trigger();
    EXPECT_NE(readBytes(settings::settingsPath(f.settingsDir.path())).find("English"), std::string::npos);
    f.restart();
    EXPECT_EQ(readBytes(settings::settingsPath(f.settingsDir.path())),
              "Settings File of Quazel Directory Creator\r\nLanguage :\r\nFrench\r\n");
    expectLanguage(f, text::French);
}

TEST(MainWindow, EveryWayOfClosingWritesTheSettingsOnce)
{
    // The quit button, File > Exit and a close request from the window manager.
    const std::function<void(AppFixture&)> closers[] = {
        [](AppFixture& f) { f.child<QToolButton>("exitButton")->click(); },
        [](AppFixture& f) { f.child<QAction>("exitAction")->trigger(); },
        [](AppFixture& f) { f.window().close(); },
    };
    for (const auto& closeIt : closers) {
        AppFixture f;
        f.start();
        f.child<QAction>("frenchAction")->trigger();
        const auto file = settings::settingsPath(f.settingsDir.path());
        closeIt(f);
        EXPECT_FALSE(f.window().isVisible());
        EXPECT_EQ(readBytes(file).substr(readBytes(file).size() - 8), "French\r\n");
        std::filesystem::remove(file);
        f.window().close(); // a second close request writes nothing
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(MainWindow, FolderNamedLikeTheSettingsFileStopsStartUp)
{
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    std::filesystem::create_directory(settings::settingsPath(f.settingsDir.path()));
    f.start();

    // The error box came before the window, and the rest of start-up was skipped.
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].title, "Mokran");
    EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(f.boxes.shown[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(f.window().isVisible());
    EXPECT_EQ(f.child<QToolButton>("createButton")->text(), "Créer les répertoires"); // the layout's own
    EXPECT_EQ(f.child<QListWidget>("driveList")->count(), 0);
    // What was done before the failure stays: the number list is there.
    EXPECT_EQ(f.child<QComboBox>("lastFNumber")->count(), 255);
}

TEST(MainWindow, SettingsThatCannotBeWrittenAtCloseAreReportedOnceAndTheWindowStillCloses)
{
    LoopMount mount("ext4", 8);
    if (!mount.ok())
        GTEST_SKIP() << mount.error();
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
        GTEST_SKIP() << mount.error();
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

TEST(MainWindow, SettingsNamesThatAreNoPlainFileNeitherHangNorGetWritten)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<bool(const fs::path& file, const fs::path& dir)> make;
        bool folder; // counts as no file: start-up tries to write it and fails
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& file, const fs::path&) { return ::mkfifo(file.c_str(), 0644) == 0; }, false},
        {"a character device like /dev/null",
         [](const fs::path& file, const fs::path&) {
             return ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         false},
        {"a block device with no driver", // major 240: local use, nothing behind it
         [](const fs::path& file, const fs::path&) {
             return ::mknod(file.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;
         },
         false},
        {"a link to /dev/zero",
         [](const fs::path& file, const fs::path&) { return ::symlink("/dev/zero", file.c_str()) == 0; }, false},
        {"a unix socket", [](const fs::path& file, const fs::path&) { return makeSocket(file); }, false},
        {"a link to a FIFO",
         [](const fs::path& file, const fs::path& dir) {
             return ::mkfifo((dir / "pipe").c_str(), 0644) == 0 && ::symlink("pipe", file.c_str()) == 0;
         },
         false},
        {"a link to a folder",
         [](const fs::path& file, const fs::path& dir) {
             return fs::create_directory(dir / "sub") && ::symlink("sub", file.c_str()) == 0;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture f;
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        const fs::path dir = f.settingsDir.path();
        const fs::path file = settings::settingsPath(dir);
        if (!c.make(file, dir)) {
            std::cout << "cannot make " << c.what << " here: " << std::strerror(errno) << "\n";
            continue;
        }
        const auto names = namesIn(dir);
        const auto kind = fs::symlink_status(file).type();
        {
            Deadline deadline(std::chrono::seconds(30), std::string("start-up with ") + c.what);
            f.start();
        }
        if (c.folder) {
            ASSERT_EQ(f.boxes.shown.size(), 1u);
            EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
            EXPECT_EQ(f.child<QListWidget>("driveList")->count(), 0);
        } else {
            EXPECT_TRUE(f.boxes.shown.empty());
            expectLanguage(f, text::French);
            EXPECT_EQ(f.child<QListWidget>("driveList")->count(), 1);
        }
        f.boxes.shown.clear();
        {
            Deadline deadline(std::chrono::seconds(30), std::string("closing with ") + c.what);
            f.window().close();
        }
        EXPECT_FALSE(f.window().isVisible());
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
        EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
        EXPECT_EQ(namesIn(dir), names);
        EXPECT_EQ(fs::symlink_status(file).type(), kind);
        if (c.folder) {
            EXPECT_TRUE(fs::is_empty(dir / "sub"));
        }
    }
}

TEST(MainWindow, AStoppedNtfsDaemonDoesNotHoldStartUp)
{
    LoopMount ntfs("ntfs", 16, "-L NtfsVol");
    if (!ntfs.ok())
        GTEST_SKIP() << ntfs.error();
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
        if (list->item(row)->toolTip() == QString::fromStdString(ntfs.mountPoint().string()))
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

TEST(AboutBox, ShowsTheLanguageInForceEachTime)
{
    AppFixture f;
    f.start();
    AboutBox about;
    f.window().setAboutBox(&about);

    const std::pair<const char*, const char*> runs[] = {
        {"englishAction", "About Quazel Directory Creator"},
        {"frenchAction", "A propos de Quazel Directory Creator"},
    };
    for (const auto& [action, caption] : runs) {
        f.child<QAction>(action)->trigger();
        QTimer::singleShot(0, &about, [&about] {
            QTest::keyClick(&about, Qt::Key_Escape); // no cancel button: Escape does nothing
            EXPECT_TRUE(about.isVisible());
            QTest::keyClick(about.focusWidget(), Qt::Key_Return);
        });
        f.child<QAction>("aboutAction")->trigger();
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(caption));
        EXPECT_EQ(about.findChild<QLabel*>("productLine")->text(), "Quazel Directory Creator");
        EXPECT_EQ(about.findChild<QLabel*>("versionLine")->text(), "Version 1.03");
        EXPECT_FALSE(about.findChild<QLabel*>("addressLine")->text().isEmpty());
    }
}

TEST(AboutBox, SpaceClosesWithOkAndTheCloseBoxWithCancel)
{
    AboutBox about;
    QTimer::singleShot(0, &about, [&about] { QTest::keyClick(about.focusWidget(), Qt::Key_Space); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    const QPoint placed = about.pos();
    QTimer::singleShot(0, &about, [&about] { about.close(); });
    EXPECT_EQ(about.exec(), QDialog::Rejected);
    EXPECT_EQ(about.pos(), placed); // shown again where it was
}

class DriveSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        f.addDrive('d', DriveKind::Removable, "d:");
        f.addDrive('e', DriveKind::CdRom, "e: [disc]");
        f.addDrive('f', DriveKind::Fixed, "f: [music]");
        f.addDrive('x', DriveKind::Remote, "x: \\\\nas\\share");
        std::filesystem::create_directory(f.drives[0].mountPoint / "Windows");
        std::filesystem::create_directory(f.drives[3].mountPoint / "Albums");
        f.start();
    }
    QListWidget* list() { return f.child<QListWidget>("driveList"); }

    AppFixture f;
};

TEST_F(DriveSelection, OnlyFixedAndNetworkDrivesAreListed)
{
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(0)->text(), "c: [system]");
    EXPECT_EQ(list()->item(1)->text(), "f: [music]");
    EXPECT_EQ(list()->item(2)->text(), "x: \\\\nas\\share");
    EXPECT_FALSE(list()->item(0)->icon().isNull());
    EXPECT_EQ(list()->item(1)->toolTip(), QString::fromStdString(f.drives[3].mountPoint.string()));
    // Each entry keeps its drive's letter, which is its caption's first character.
    const QString letters = QStringLiteral("cfx");
    for (int row = 0; row < list()->count(); ++row) {
        EXPECT_EQ(list()->item(row)->data(Qt::UserRole).toChar(), letters.at(row));
        EXPECT_EQ(list()->item(row)->text().at(0), letters.at(row));
    }
    EXPECT_EQ(list()->focusPolicy(), Qt::ClickFocus); // Tab skips it
    EXPECT_EQ(list()->selectedItems().size(), 0);
}

TEST_F(DriveSelection, SelectingDeselectingAndClickingTheTree)
{
    f.clickDrive(1);
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_EQ(f.window().statusText(), "f: [music]");
    EXPECT_EQ(f.folderTree(), QStringList{"Albums"});

    f.clickDrive(0);
    EXPECT_EQ(f.window().selectedDrive(), 0);
    EXPECT_EQ(f.window().statusText(), "c: [system]");
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});

    // Clicking the selected drive again changes nothing.
    f.clickDrive(0);
    EXPECT_EQ(f.window().selectedDrive(), 0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});

    // A click on empty space in the list lets the drive go; the status stays.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(600, 120));
    EXPECT_EQ(f.window().selectedDrive(), -1);
    EXPECT_TRUE(f.folderTree().isEmpty());
    EXPECT_EQ(f.window().statusText(), "c: [system]");

    // A right click in the tree is no click; a left one anywhere in it is.
    f.clickDrive(1);
    auto* tree = f.child<QTreeView>("folderTree");
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(100, 10));
    EXPECT_EQ(f.window().selectedDrive(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(f.window().selectedDrive(), -1);
    EXPECT_TRUE(f.folderTree().isEmpty());
    EXPECT_TRUE(list()->selectedItems().isEmpty());
}

TEST_F(DriveSelection, ArrowKeysMoveTheSelection)
{
    f.clickDrive(0);
    QTest::keyClick(list(), Qt::Key_Right);
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_EQ(f.window().statusText(), "f: [music]");
    EXPECT_EQ(f.folderTree(), QStringList{"Albums"});
}

TEST_F(DriveSelection, TheTreeShowsWhatWasReadLast)
{
    // c: is the drive of the working folder: it was read when the window got the focus.
    std::filesystem::create_directory(f.drives[0].mountPoint / "Later");
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(600, 120));
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});

    // Another drive, then this one again: read anew.
    f.clickDrive(1);
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), (QStringList{"Later", "Windows"}));
}

TEST_F(DriveSelection, OnlyTheFirstActivationReadsTheListing)
{
    // Focus goes to another window and comes back: nothing is read again.
    std::filesystem::create_directory(f.drives[0].mountPoint / "Later");
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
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

// The real confirmation box, answered from the keyboard.
TEST(Dialogs, ConfirmationKeys)
{
    const std::pair<Qt::Key, bool> cases[] = {
        {Qt::Key_Return, true},
        {Qt::Key_O, true},
        {Qt::Key_Escape, false},
        {Qt::Key_N, false},
    };
    for (const auto& [key, yes] : cases) {
        const app::Dialogs dialogs;
        QTimer::singleShot(0, qApp, [key = key] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        });
        EXPECT_EQ(dialogs.confirm(nullptr, QStringLiteral("?")), yes) << key;
    }
}

TEST(Dialogs, TheCloseBoxIsNotYes)
{
    const app::Dialogs dialogs;
    QTimer::singleShot(0, qApp, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(dialogs.confirm(nullptr, QStringLiteral("?")));
}

TEST(NetworkDrive, AServerGoneIsReportedOnSelection)
{
    SshfsMount share;
    if (!share.ok())
        GTEST_SKIP() << share.error();
    std::filesystem::create_directory(share.exported() / "Projects");
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
    f.start();
    f.clickDrive(1);
    EXPECT_EQ(f.folderTree(), QStringList{"Projects"});
    f.clickDrive(0);

    share.kill();
    f.clickDrive(1);
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 53.");
    EXPECT_EQ(f.window().selectedDrive(), 1);
    EXPECT_TRUE(f.folderTree().isEmpty());
}
