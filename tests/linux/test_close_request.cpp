// A close asked for through the window system while a creation run waits on
// its drive: the window manager's WM_DELETE_WINDOW message, sent through a
// real X server (Xvfb, started here) to the window of Qt's X11 back end.
// The run stops after the folder in hand, no completion is shown, and the
// window closes and writes the settings.

#include "platform/EndRequests.h"
#include "settings/SettingsFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/Sshfs.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;
using platform::DriveKind;

namespace {

// What a window manager sends when the user clicks a window's close box.
bool sendCloseRequest(WId window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'ed
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that the server has taken the request before this client
    // goes: the server may drop what a client that hung up left unread.
    xcb_generic_error_t* error =
        xcb_request_check(connection,
                          xcb_send_event_checked(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                 reinterpret_cast<const char*>(&message)));
    const bool sent = error == nullptr;
    std::free(error); // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'ed
    xcb_disconnect(connection);
    return sent;
}

// Notes the close events the window gets.
class CloseSeen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(CloseRequest, AWindowManagersCloseDuringARunStopsItAndClosesTheWindow)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    f.driveTimeLimit = std::chrono::milliseconds(30000);
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
    f.start();
    f.window().chooseFrench();
    f.clickDrive(1);

    // The share stops answering while the run is on its first folder; the
    // close is sent once the window waits (its busy cursor), and the share
    // answers again once the window got it: the folder in hand is made.
    share.freeze();
    const Watchdog watchdog(std::chrono::seconds(10), [&share] { share.thaw(); });
    CloseSeen closes;
    f.window().installEventFilter(&closes);
    bool sent = false;
    QTimer steps;
    steps.setInterval(10);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (!sent && QGuiApplication::overrideCursor() != nullptr) {
            sent = sendCloseRequest(f.window().winId());
        } else if (sent && closes.seen) {
            steps.stop();
            share.thaw();
        }
    });
    steps.start();
    f.child<QToolButton>("createButton")->click();
    QTest::qWait(100);

    EXPECT_TRUE(sent) << "the close request could not be sent";
    EXPECT_FALSE(watchdog.fired()) << "the close request did not reach the window while the run waited";
    EXPECT_FALSE(f.window().isVisible()) << "the close asked for during the run was lost";
    ASSERT_EQ(f.boxes.shown.size(), 1u) << "a box after the confirmation: " << f.boxes.shown.back().text.toStdString();
    // It stopped after the folder in hand: the share holds up the run as it
    // opens the drive's root, so no folder is made.
    EXPECT_TRUE(namesIn(share.exported()).empty()) << "the run went on after the close";
    EXPECT_EQ(readBytes(settings::settingsPath(f.settingsDir.path())), settings::settingsBytes(text::French))
        << "the settings were not written at close";
}

// A close asked for while a run waits on a share that never answers again:
// once the time limit passes, the time-out box is not shown (at a logout
// nobody would answer it), the window closes and the language is kept. The
// close comes from the window manager, or as a logout's SIGTERM caught as
// the program catches it.
TEST(CloseRequest, ACloseWhileARunWaitsOnADeadShareShowsNoBoxAndCloses)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    struct Way {
        const char* name;
        bool signal;
    };
    for (const Way way : {Way{"the window manager's close", false}, Way{"SIGTERM", true}}) {
        SCOPED_TRACE(way.name);
        SshfsMount share;
        if (!share.ok())
            MOKRAN_FIXTURE_MISSING(share.error());
        AppFixture f;
        f.driveTimeLimit = std::chrono::milliseconds(1500);
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
        f.start();
        f.window().chooseFrench();
        f.clickDrive(1);
        // As the program wires it: the request is taken to the window's thread.
        MainWindow& window = f.window();
        const platform::EndRequests endRequests(
            [&window] { QMetaObject::invokeMethod(&window, &MainWindow::closeOnRequest, Qt::QueuedConnection); });

        share.freeze();
        const Watchdog watchdog(std::chrono::seconds(20), [&share] { share.thaw(); });
        bool sent = false;
        QTimer steps;
        steps.setInterval(10);
        QObject::connect(&steps, &QTimer::timeout, [&] {
            if (sent || QGuiApplication::overrideCursor() == nullptr)
                return;
            sent = way.signal ? ::kill(::getpid(), SIGTERM) == 0 : sendCloseRequest(window.winId());
            steps.stop();
        });
        steps.start();
        f.child<QToolButton>("createButton")->click();
        QTest::qWait(100);

        EXPECT_TRUE(sent) << "the close could not be asked for";
        EXPECT_FALSE(watchdog.fired()) << "the run was not given up on";
        EXPECT_FALSE(window.isVisible()) << "the window did not close by itself";
        ASSERT_GE(f.boxes.shown.size(), 1u);
        for (std::size_t box = 1; box < f.boxes.shown.size(); ++box)
            ADD_FAILURE() << "a box after the close: " << f.boxes.shown[box].text.toStdString();
        EXPECT_EQ(readBytes(settings::settingsPath(f.settingsDir.path())), settings::settingsBytes(text::French))
            << "the settings were not written at close";
        share.thaw();
    }
}

// The settings file reached through a link on a share that stops
// answering: the window waits on it as on a drive. Reading it at start-up
// gives the time-out box and the window opens; writing it at close gives
// the box after the limit and the window closes, or, when the close came as
// a signal (a logout), no box and the window closes all the same.
TEST(CloseRequest, ASettingsFileOnAShareThatStopsAnsweringHoldsNothingBeyondTheLimit)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    struct Way {
        const char* name;
        bool frozenAtStart;
        bool signal;
        std::size_t boxes; // after the limit
    };
    for (const Way way : {Way{"read at start-up", true, false, 1}, Way{"the window manager's close", false, false, 1},
                          Way{"SIGTERM", false, true, 0}}) {
        SCOPED_TRACE(way.name);
        SshfsMount share;
        if (!share.ok())
            MOKRAN_FIXTURE_MISSING(share.error());
        writeBytes(share.exported() / "MOKRAN.cfg", settings::settingsBytes(text::English));
        AppFixture f;
        f.driveTimeLimit = std::chrono::milliseconds(1500);
        fs::create_symlink(share.mountPoint() / "MOKRAN.cfg", settings::settingsPath(f.settingsDir.path()));
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        const Watchdog watchdog(std::chrono::seconds(15), [&share] { share.thaw(); });
        if (way.frozenAtStart)
            share.freeze();
        MainWindow& window = f.start();
        ASSERT_EQ(f.boxes.shown.size(), way.frozenAtStart ? 1u : 0u);
        if (way.frozenAtStart) {
            EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 121.");
            EXPECT_TRUE(window.isVisible()) << "the window did not open after the time-out";
            EXPECT_EQ(window.language(), text::English);
            share.thaw();
            continue;
        }
        window.chooseFrench();
        const platform::EndRequests endRequests(
            [&window] { QMetaObject::invokeMethod(&window, &MainWindow::closeOnRequest, Qt::QueuedConnection); });
        share.freeze();
        QTest::qWait(50);
        if (way.signal) {
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        } else {
            ASSERT_TRUE(sendCloseRequest(window.winId()));
        }
        (void)QTest::qWaitFor([&] { return !window.isVisible() || watchdog.fired(); }, 20000);

        EXPECT_FALSE(watchdog.fired()) << "the close waited on the share beyond the limit";
        EXPECT_FALSE(window.isVisible()) << "the window did not close";
        ASSERT_EQ(f.boxes.shown.size(), way.boxes);
        if (way.boxes > 0) {
            EXPECT_EQ(f.boxes.shown[0].text, "Erreur E/S 121.");
        }
        share.thaw();
    }
}

// The tests run on an X server of their own, through Qt's X11 back end.
int main(int argc, char** argv)
{
    const testsupport::XServer xServer;
    if (!xServer.ok()) {
        std::fprintf(stderr, "Xvfb did not start (package xvfb)\n");
        return underCi() ? 1 : 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
