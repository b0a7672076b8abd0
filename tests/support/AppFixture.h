#pragma once

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "platform/Drives.h"
#include "tests/support/DriveRoot.h"
#include "tests/support/Fixture.h"
#include "tests/support/TempDir.h"

#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// At the start of a test whose drives' roots are made for it (a drive added
// without a root of its own, a DriveRoot): where none can be made, the test
// skips, or fails under CI.
#define MOKRAN_NEEDS_DRIVE_ROOTS()                                                                                     \
    do {                                                                                                               \
        const std::string whyNot = testsupport::DriveRoot::unavailableHere();                                          \
        if (!whyNot.empty())                                                                                           \
            MOKRAN_FIXTURE_MISSING(whyNot);                                                                            \
    } while (false)

namespace testsupport {

// What a message box showed.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QRect frame;      // where a real box stood, its frame included
    QRect screenArea; // the available area of the screen it stood on
};

// Stands in for the user in front of the message boxes: records each box and
// answers it by clicking the button named in the next queued answer (the
// default button when none is queued).
class BoxAnswerer {
public:
    std::vector<ShownBox> shown;
    std::deque<QString> answers;

    int answer(QMessageBox& box);
    app::Dialogs::Runner runner();
};

// A main window on temporary folders: the settings folder and drives whose
// roots are temporary folders, with the boxes answered by a BoxAnswerer.
class AppFixture {
public:
    AppFixture();

    // Drives the next window will see.
    std::vector<platform::Drive> drives;
    // When set, the next window reads its drives from here instead (the
    // machine's own: platform::systemDrives).
    std::function<std::vector<platform::Drive>()> readDrives;
    TempDir settingsDir;
    // When set, the next window keeps its settings here instead of in settingsDir.
    std::filesystem::path settingsFolder;
    BoxAnswerer boxes;

    // Adds a drive whose root is a fresh DriveRoot (or root, a mount root,
    // when given). caption is what the drive list is
    // to show ("c: [system]", "x: \\\\nas\\share", "d:"): the drive's label
    // or server and share are taken from it.
    const platform::Drive& addDrive(char letter, platform::DriveKind kind, const std::string& caption,
                                    std::filesystem::path root = {});

    // The boxes run for real (their own modal loop) and are answered once
    // they are up and hold the keyboard focus, as a user would.
    bool realBoxes = false;
    // With realBoxes, false leaves the boxes to be answered from elsewhere
    // (a screen reader's client on the accessibility bus).
    bool answerRealBoxes = true;

    // How long the window waits on a drive (short, so a dead drive's test is quick).
    std::chrono::milliseconds driveTimeLimit{2000};

    // Unmounts the temporary root of drive letter; its folder stays behind.
    void unmountDrive(char letter);

    // Whether start() shows the window (and so, as a desktop does, gives it
    // the focus: its first activation); a test that shows it later says no.
    bool showAtStart = true;

    MainWindow& start(); // creates the window (running its start-up) and shows it
    MainWindow& window() { return *window_; }
    void restart(); // closes the window and starts a new one

    template <class W>
    W* child(const char* name)
    {
        return window_->findChild<W*>(QString::fromLatin1(name));
    }

    // Selects drive-list entry row with a real mouse click.
    void clickDrive(int row);
    // The folder names the tree shows, top to bottom.
    QStringList folderTree();

private:
    void answerFocusedBox();

    std::vector<std::unique_ptr<DriveRoot>> roots_;
    std::unique_ptr<QTimer> boxWatch_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace testsupport
