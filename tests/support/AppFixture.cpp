/*
 * Runs the application's main window in tests on prepared drives and settings, with message boxes
 * answered by the fixture. A test fills the fixture's fields and adds drives first, because
 * start() builds the window's environment from them at that moment. Boxes reach
 * BoxAnswerer::answer() either directly through the runner or, for real boxes, from a timer that
 * polls for a focused one. Both routes share the same queue of answers and the same record of
 * boxes shown.
 */
#include "tests/support/AppFixture.h"
#include "tests/support/Input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <gtest/gtest.h>

namespace testsupport {

int BoxAnswerer::answer(QMessageBox& box)
{
    ShownBox record;
    record.title = box.windowTitle();
    record.text = box.text();
    record.icon = box.icon();
    for (QAbstractButton* button : box.buttons())
        record.buttons << button->text();
    if (box.defaultButton())
        record.defaultButton = box.defaultButton()->text();
    record.frame = box.frameGeometry();
    if (const QScreen* screen = box.screen())
        record.screenArea = screen->availableGeometry();
    // Recorded before the click, which can close the box.
    shown.push_back(record);

    QAbstractButton* choice = box.defaultButton();
    // An answer is used up even when no button's text equals it; the default button is then
    // clicked.
    if (!answers.empty()) {
        const QString wanted = answers.front();
        answers.pop_front();
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == wanted)
                choice = button;
        }
    }
    if (choice)
        choice->click();
    return 0;
}

app::Dialogs::Runner BoxAnswerer::runner()
{
    return [this](QMessageBox& box) { return answer(box); };
}

AppFixture::AppFixture() = default;

const platform::Drive& AppFixture::addDrive(char letter, platform::DriveKind kind, const std::string& caption,
                                            std::filesystem::path root)
{
    if (root.empty()) {
        roots_.push_back(std::make_unique<DriveRoot>());
        // A test that adds such a drive says so first (MOKRAN_NEEDS_DRIVE_ROOTS).
        EXPECT_TRUE(roots_.back()->ok()) << DriveRoot::unavailableHere();
        root = roots_.back()->path();
    }
    platform::Drive drive = driveOn(letter, kind, root);
    // "c: [label]" or "x: \\server\share"
    const std::string rest = caption.size() > 3 ? caption.substr(3) : std::string();
    // "c: [system]" leaves "[system]" and gives the label "system"; "x: \\nas\share" gives host
    // "nas" and share "share"; "d:" leaves nothing, so no field is set.
    if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']') {
        drive.label = rest.substr(1, rest.size() - 2);
    } else if (rest.rfind("\\\\", 0) == 0) {
        const std::string name = rest.substr(2);
        const auto slash = name.find('\\');
        drive.remoteHost = name.substr(0, slash);
        drive.remoteShare = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    }
    drives.push_back(std::move(drive));
    // The reference points into the vector, so a later addDrive() may invalidate it.
    return drives.back();
}

void AppFixture::unmountDrive(char letter)
{
    for (const platform::Drive& drive : drives) {
        if (drive.letter != letter)
            continue;
        // Only roots made by addDrive() are found here; a root passed in by the caller stays
        // mounted.
        for (const auto& root : roots_) {
            if (root->path() == drive.mountPoint)
                root->unmount();
        }
    }
}

MainWindow& AppFixture::start()
{
    app::Environment env;
    env.settingsFolder = settingsFolder.empty() ? settingsDir.path() : settingsFolder;
    env.title = QStringLiteral("Mokran");
    // The lambda holds a copy, so drives added after this reach only a window started later.
    env.readDrives = readDrives ? readDrives : [list = drives] { return list; };
    env.workingDirectory = drives.empty() ? std::filesystem::path("/") : drives.front().mountPoint;
    env.driveTimeLimit = driveTimeLimit;
    env.dialogRunner = realBoxes ? app::Dialogs::Runner() : boxes.runner();
    // The timer keeps firing inside a box's own modal loop, and one timer serves every restart.
    if (realBoxes && answerRealBoxes && !boxWatch_) {
        boxWatch_ = std::make_unique<QTimer>();
        QObject::connect(boxWatch_.get(), &QTimer::timeout, [this] { answerFocusedBox(); });
        boxWatch_->start(10);
    }
    window_ = std::make_unique<MainWindow>(std::move(env));
    if (!showAtStart)
        return *window_;
    window_->show();
    // As on a desktop, the window gets the focus once it is up.
    window_->activateWindow();
    // (A test may close it during its first activation.)
    const bool active = waitForActive(window_.get());
    EXPECT_TRUE(active || !window_->isVisible()) << "the window never got the focus";
    return *window_;
}

void AppFixture::answerFocusedBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const QWidget* focus = QApplication::focusWidget();
    // A box not yet focused is left for a later tick.
    if (box && box->isVisible() && box->isActiveWindow() && focus && focus->window() == box)
        boxes.answer(*box);
}

void AppFixture::restart()
{
    window_->close();
    window_.reset();
    start();
}

void AppFixture::clickDrive(int row)
{
    auto* list = child<QListWidget>("driveList");
    // Item rectangles are in viewport coordinates, so the click goes to the viewport.
    const QRect where = list->visualItemRect(list->item(row));
    click(list->viewport(), where.center());
}

QStringList AppFixture::folderTree()
{
    QStringList names;
    auto* tree = child<QTreeView>("folderTree");
    // Counts top-level rows only, not the folders beneath them.
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        names << tree->model()->index(row, 0).data().toString();
    return names;
}

} // namespace testsupport
