// The main window, the About box and the dialogs where Linux and Windows
// behave alike: on Linux with drives that are bind mounts, on Windows (under
// Wine) with drives that are folders on the system's disk. Each system's own
// cases (loop mounts, FUSE, sshfs) are in its own test files.
#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/MainWindow.h"
#include "app/TableText.h"
#include "settings/SettingsFile.h"
#include "tests/common/WindowFixtures.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Files.h"
#include "tests/support/Input.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace testsupport;
using platform::DriveKind;

TEST(MainWindow, FirstStartWritesEnglishSettingsAndComesUpReady)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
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
    MOKRAN_NEEDS_DRIVE_ROOTS();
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

// Where the settings file cannot be made (here a folder of its name; a copy
// unpacked where the user may not write is the same), start-up says so once
// and goes on in English, with its drives.
TEST(MainWindow, FolderNamedLikeTheSettingsFileIsReportedAndStartUpGoesOn)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    AppFixture f;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    const auto file = settings::settingsPath(f.settingsDir.path());
    std::filesystem::create_directory(file);
    f.start();

    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].title, "Mokran");
    EXPECT_EQ(f.boxes.shown[0].text, "Accès au fichier refusé.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(f.boxes.shown[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(f.window().isVisible());
    expectLanguage(f, text::English);
    EXPECT_EQ(f.child<QComboBox>("lastFNumber")->count(), 255);
    ASSERT_EQ(f.child<QListWidget>("driveList")->count(), 1);
    f.clickDrive(0);
    EXPECT_EQ(f.window().statusText(), "c: [system]");

    // Nothing was read, so the close writes nothing and says nothing more.
    f.window().close();
    EXPECT_FALSE(f.window().isVisible());
    EXPECT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// Without a settings folder (the executable's own path could not be read),
// the settings are neither read nor written anywhere else, the working
// folder least of all, even when a language is chosen.
TEST(MainWindow, WithoutASettingsFolderTheSettingsAreWrittenNowhere)
{
    TempDir working;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(working.path());
    struct Restore {
        std::filesystem::path folder;
        ~Restore() { std::filesystem::current_path(folder); }
    } const restore{before};
    BoxAnswerer boxes;
    app::Environment env;
    env.settingsFolderFailure = platform::IoCode::FileNotFound;
    env.title = QStringLiteral("Mokran");
    env.dialogRunner = boxes.runner();
    MainWindow window(std::move(env));
    window.show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Fichier introuvable.");

    window.findChild<QAction*>("frenchAction")->trigger();
    window.close();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.shown.size(), 2u) << "the chosen language was written somewhere";
    EXPECT_EQ(boxes.shown[1].text, "Fichier introuvable.");
    EXPECT_TRUE(namesIn(working.path()).empty());
}

TEST(AboutBox, ShowsTheLanguageInForceEachTime)
{
    AppFixture f;
    f.start();
    AboutBox about;
    f.window().setAboutBox(&about);

    const std::pair<const char*, text::LanguageId> runs[] = {
        {"englishAction", text::English},
        {"frenchAction", text::French},
    };
    for (const auto& [action, language] : runs) {
        SCOPED_TRACE(action);
        f.child<QAction>(action)->trigger();
        QTimer::singleShot(0, &about, [&about] {
            pressKey(&about, Qt::Key_Escape); // no cancel button: Escape does nothing
            EXPECT_TRUE(about.isVisible());
            pressKey(about.focusWidget(), Qt::Key_Return);
        });
        f.child<QAction>("aboutAction")->trigger();
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
        using text::Table;
        EXPECT_EQ(about.windowTitle(), app::tableText(Table::AboutTexts, language, 1));
        EXPECT_EQ(about.findChild<QLabel*>("productLine")->text(), app::tableText(Table::AboutTexts, language, 2));
        EXPECT_EQ(about.findChild<QLabel*>("versionLine")->text(), app::tableText(Table::AboutTexts, language, 3));
        // The maker's web address, as the build was told it.
        EXPECT_EQ(about.findChild<QLabel*>("addressLine")->text().toStdString(), MOKRAN_MAKER_ADDRESS);
    }
}

TEST(AboutBox, AWindowGivenNoneMakesItsOwnOnceAndKeepsIt)
{
    AppFixture f;
    f.start();
    QWidget* shown[2] = {};
    for (QWidget*& box : shown) {
        QTimer::singleShot(0, &f.window(), [&box] {
            box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            pressKey(box->focusWidget(), Qt::Key_Return);
        });
        f.child<QAction>("aboutAction")->trigger();
    }
    ASSERT_NE(qobject_cast<AboutBox*>(shown[0]), nullptr);
    EXPECT_EQ(shown[0]->windowTitle(), app::tableText(text::Table::AboutTexts, text::English, 1));
    EXPECT_FALSE(shown[0]->isVisible());
    EXPECT_EQ(shown[1], shown[0]); // the same box, where it was left
}

TEST(AboutBox, SpaceClosesWithOkAndTheCloseBoxWithCancel)
{
    AboutBox about;
    QTimer::singleShot(0, &about, [&about] { pressKey(about.focusWidget(), Qt::Key_Space); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    const QPoint placed = about.pos();
    QTimer::singleShot(0, &about, [&about] { about.close(); });
    EXPECT_EQ(about.exec(), QDialog::Rejected);
    EXPECT_EQ(about.pos(), placed); // shown again where it was
}

TEST_F(DriveSelection, OnlyFixedAndNetworkDrivesAreListed)
{
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(0)->text(), "c: [system]");
    EXPECT_EQ(list()->item(1)->text(), "f: [music]");
    EXPECT_EQ(list()->item(2)->text(), "x: \\\\nas\\share");
    // Fixed drives show the disk picture, network drives the network one.
    app::ImageList pictures(QSize(96, 96));
    pictures.add(app::artwork(QStringLiteral(":/fixed-drive.svg"), QSize(97, 97)));
    pictures.add(app::artwork(QStringLiteral(":/network-drive.svg"), QSize(97, 97)));
    ASSERT_NE(pictures.image(0).toImage(), pictures.image(1).toImage());
    const int pictureOfRow[] = {0, 0, 1};
    for (int row = 0; row < list()->count(); ++row) {
        const QPixmap icon = list()->item(row)->icon().pixmap(QSize(96, 96));
        EXPECT_EQ(icon.toImage(), pictures.image(pictureOfRow[row]).toImage()) << row;
    }
    // The tooltip holds the whole caption and the mount point; a screen reader
    // is told the mount point as the entry's description.
    const QString mountPoint = QString::fromStdString(f.drives[3].mountPoint.string());
    EXPECT_EQ(list()->item(1)->toolTip(), "f: [music]\n" + mountPoint);
    EXPECT_EQ(list()->item(1)->data(Qt::AccessibleDescriptionRole).toString(), mountPoint);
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
    click(list()->viewport(), QPoint(600, 120), Qt::LeftButton);
    EXPECT_EQ(f.window().selectedDrive(), -1);
    EXPECT_TRUE(f.folderTree().isEmpty());
    EXPECT_EQ(f.window().statusText(), "c: [system]");

    // A right click in the tree is no click; a left one anywhere in it is.
    f.clickDrive(1);
    auto* tree = f.child<QTreeView>("folderTree");
    click(tree->viewport(), QPoint(100, 10), Qt::RightButton);
    EXPECT_EQ(f.window().selectedDrive(), 1);
    click(tree->viewport(), QPoint(300, 200), Qt::LeftButton);
    EXPECT_EQ(f.window().selectedDrive(), -1);
    EXPECT_TRUE(f.folderTree().isEmpty());
    EXPECT_TRUE(list()->selectedItems().isEmpty());
}

TEST_F(DriveSelection, ArrowKeysMoveTheSelection)
{
    f.clickDrive(0);
    pressKey(list(), Qt::Key_Right);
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
    click(list()->viewport(), QPoint(600, 120), Qt::LeftButton);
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
    ASSERT_TRUE(waitForActive(&other));
    f.window().activateWindow();
    ASSERT_TRUE(waitForActive(&f.window()));
    f.clickDrive(0);
    EXPECT_EQ(f.folderTree(), QStringList{"Windows"});
}

// The real confirmation box, answered from the keyboard, with no window over
// it and over a window, where one box serves every confirmation: whatever had
// the focus last time, Return is Yes again.
TEST(Dialogs, ConfirmationKeys)
{
    const std::pair<std::vector<Qt::Key>, bool> cases[] = {
        {{Qt::Key_Return}, true},
        {{Qt::Key_O}, true},
        {{Qt::Key_Escape}, false},
        {{Qt::Key_N}, false},
        {{Qt::Key_Tab, Qt::Key_Space}, false},
        {{Qt::Key_Return}, true},
    };
    QWidget window;
    window.show();
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &window}) {
        app::Dialogs dialogs;
        for (const auto& [keys, yes] : cases) {
            QTimer::singleShot(0, qApp, [keys = keys] {
                QWidget* box = QApplication::activeModalWidget();
                ASSERT_NE(box, nullptr);
                for (const Qt::Key key : keys)
                    pressKey(box->focusWidget() ? box->focusWidget() : box, key);
            });
            EXPECT_EQ(dialogs.confirm(parent, QStringLiteral("?")), yes)
                << keys.front() << " over " << (parent ? "a window" : "nothing");
        }
    }
}

// A box of a kind shown while another of that kind still waits for its
// answer is a box of its own: the first keeps its text and is answered after.
TEST(Dialogs, ABoxShownWhileOneOfItsKindIsUpIsABoxOfItsOwn)
{
    QWidget window;
    window.show();
    app::Dialogs dialogs;
    QStringList answered;
    const auto answer = [&answered] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->defaultButton() == nullptr)
            return;
        answered << box->text();
        box->defaultButton()->click();
    };
    QTimer::singleShot(0, qApp, [&] {
        QTimer::singleShot(0, qApp, answer);
        dialogs.information(&window, QStringLiteral("second"));
        answer();
    });
    dialogs.information(&window, QStringLiteral("first"));
    EXPECT_EQ(answered.join(u'|').toStdString(), "second|first");
}

TEST(Dialogs, TheCloseBoxIsNotYes)
{
    app::Dialogs dialogs;
    QTimer::singleShot(0, qApp, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(dialogs.confirm(nullptr, QStringLiteral("?")));
}
