// The window as a screen-reader user meets it while it waits on a drive: on
// a real X server (Xvfb) with the accessibility bus (a D-Bus session of the
// tests' own, whose AT-SPI registry at-spi2-core starts), with Debian's
// screen reader (Orca) running, and followed by a client of the bus
// (tests/desktop/screen_reader.py) that asks for the commands as assistive
// tools do, reads what a screen reader reads and hears what it hears. The
// program answers the bus during every wait, whatever asked for the
// command, tells the status line's changes as they come, and its boxes are
// announced with their text, in both languages.

#include "tests/support/AppFixture.h"
#include "tests/support/Deadline.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/Sshfs.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

#include "create/FolderSets.h"
#include "text/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;
using platform::DriveKind;

namespace {

// What the client wrote: one record a line.
std::vector<QJsonObject> readRecords(const QString& path)
{
    std::vector<QJsonObject> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            records.push_back(QJsonDocument::fromJson(line).object());
    }
    return records;
}

// The screen reader's client, run beside the window: it does its steps
// while the test's own code waits in the window's event loop, as a user's
// screen reader runs beside the program.
class ScreenReader {
public:
    explicit ScreenReader(const QStringList& steps)
    {
        process_.setStandardOutputFile(QString::fromStdString((dir_.path() / "heard").string()));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A client that ends early leaves no box waiting for its answer.
        QObject::connect(&process_, &QProcess::finished, [] {
            for (int left = 10; left > 0 && QApplication::activeModalWidget() != nullptr; --left)
                QApplication::activeModalWidget()->close();
        });
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(MOKRAN_SCREEN_READER), QString::number(::getpid())} + steps);
    }
    ~ScreenReader()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Waits, taking the window's events meanwhile, until the client is done
    // with its steps; false when it is not within the limit.
    bool finish(std::chrono::milliseconds limit)
    {
        const bool ended = QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; },
                                           static_cast<int>(limit.count()));
        if (!ended)
            dump();
        return ended;
    }
    // What the client wrote, for a test that failed.
    void dump() const
    {
        for (const QJsonObject& record : records())
            std::fprintf(stderr, "    %s\n", QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
    }
    std::vector<QJsonObject> records() const
    {
        return readRecords(QString::fromStdString((dir_.path() / "heard").string()));
    }

private:
    TempDir dir_;
    QProcess process_;
};

QString tableText(text::Table table, text::LanguageId language, int item)
{
    const std::string_view text = text::lookup(table, language, item);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every set of folders: 273 of them.
void chooseEveryFolder(AppFixture& f)
{
    f.child<QCheckBox>("defaultFoldersBox")->setChecked(true);
    f.child<QCheckBox>("userFoldersBox")->setChecked(true);
    f.child<QCheckBox>("fSeriesBox")->click();
    auto* numbers = f.child<QComboBox>("lastFNumber");
    numbers->setCurrentIndex(numbers->count() - 1);
}

std::set<QString> everyFolder()
{
    std::set<QString> names;
    for (const std::string& name :
         create::chosenFolders([](const create::FolderSet&) { return true; }, create::FSeriesLast - 1))
        names.insert(QString::fromStdString(name));
    return names;
}

double seconds(const QJsonObject& record)
{
    return record.value(QStringLiteral("seconds")).toDouble();
}

double at(const QJsonObject& record)
{
    return record.value(QStringLiteral("t")).toDouble();
}

QString field(const QJsonObject& record, const char* name)
{
    return record.value(QString::fromLatin1(name)).toString();
}

QString shown(const QJsonObject& record)
{
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// What Orca, run in the session as a user runs it, did since this was made,
// from its debug log: what it said (its speech), what it handled.
class OrcaLog {
public:
    OrcaLog()
    {
        const char* log = std::getenv("MOKRAN_ORCA_LOG");
        path_ = log != nullptr ? QString::fromLocal8Bit(log) : QString();
        from_ = running() ? QFileInfo(path_).size() : 0;
    }
    bool running() const { return !path_.isEmpty(); }
    // The first group of each log line that matches pattern, in turn.
    QStringList logged(const QString& pattern) const
    {
        QStringList found;
        const QRegularExpression expression(pattern);
        for (const QString& line : lines()) {
            const QRegularExpressionMatch match = expression.match(line);
            if (match.hasMatch())
                found << match.captured(1);
        }
        return found;
    }
    // Where the first line holding text is in the log (-1: nowhere).
    qsizetype firstAt(const QString& text) const
    {
        const QStringList all = lines();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].contains(text))
                return i;
        }
        return -1;
    }
    QStringList spoken() const { return logged(QStringLiteral("SPEECH OUTPUT: '(.*?)' ?\\{")); }

private:
    // The log's lines since this was made.
    QStringList lines() const
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from_))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n');
    }

    QString path_;
    qint64 from_ = 0;
};

// The box at the end as Orca says it: its role and title, then its text.
void checkSpoken(const OrcaLog& orca, const QString& boxTitle, const QString& boxText)
{
    if (!orca.running())
        MOKRAN_FIXTURE_MISSING("Orca is not running in the session (package orca)");
    const QStringList said = orca.spoken();
    const qsizetype box = said.indexOf("alert " + boxTitle + ".");
    EXPECT_GE(box, 0) << "Orca did not announce the box " << boxTitle.toStdString()
                      << "; it said: " << said.join(QStringLiteral(" | ")).toStdString();
    if (box >= 0) {
        EXPECT_TRUE(said.mid(box + 1).contains(boxText))
            << "Orca did not read the box's text; it said: " << said.join(QStringLiteral(" | ")).toStdString();
    }
}

// What a screen reader was told and how soon, checked against what a user
// must get: every call answered within a second, the status line read
// during the wait showing what the wait is about, its changes heard as they
// came, and the box at the end announced with its text.
struct Expected {
    QString statusPrefix;     // what every status line read during the wait starts with
    std::set<QString> inHand; // what may follow it (the folders in hand); empty: nothing
    int changesHeard = 0;     // at least this many changes of the status line heard during the wait
    QString boxTitle;         // the box at the end; empty when none comes
    QString boxText;
};

void checkHeard(const std::vector<QJsonObject>& records, const Expected& expected)
{
    // On a failure, what the client wrote, to see what happened.
    struct Dump {
        const std::vector<QJsonObject>& records;
        ~Dump()
        {
            if (::testing::Test::HasFailure())
                for (const QJsonObject& record : records)
                    std::fprintf(stderr, "    %s\n", shown(record).toUtf8().constData());
        }
        Dump(const Dump&) = delete;
        Dump& operator=(const Dump&) = delete;
    } dump{records};
    constexpr double answerLimit = 1.0; // seconds
    double boxAt = std::numeric_limits<double>::max();
    bool done = false;
    for (const QJsonObject& record : records) {
        if (record.contains(QStringLiteral("error")))
            ADD_FAILURE() << "the client: " << shown(record).toStdString();
        if (record.contains(QStringLiteral("box")))
            boxAt = std::min(boxAt, at(record));
        done = done || record.value(QStringLiteral("done")).toBool();
    }
    EXPECT_TRUE(done) << "the client did not get through its steps";

    std::set<QString> asked;
    std::set<QString> answered;
    int reads = 0;
    int changes = 0;
    bool boxShown = false;
    bool boxActivated = false;
    const auto isInHand = [&expected](const QString& text) {
        if (!text.startsWith(expected.statusPrefix))
            return false;
        return expected.inHand.empty() ? text == expected.statusPrefix
                                       : expected.inHand.count(text.mid(expected.statusPrefix.size())) > 0;
    };
    for (const QJsonObject& record : records) {
        if (record.contains(QStringLiteral("asked")))
            asked.insert(field(record, "asked"));
        if (record.contains(QStringLiteral("answered"))) {
            answered.insert(field(record, "answered"));
            EXPECT_LT(seconds(record), answerLimit) << "a call held: " << shown(record).toStdString();
        }
        if (record.contains(QStringLiteral("read")) && at(record) < boxAt) {
            EXPECT_LT(seconds(record), answerLimit) << "a read held: " << shown(record).toStdString();
            if (isInHand(field(record, "read")))
                ++reads;
        }
        const QString event = field(record, "event");
        if (event == "object:property-change:accessible-name" && field(record, "role") == "label" && at(record) < boxAt
            && isInHand(field(record, "name")))
            ++changes;
        if (!expected.boxTitle.isEmpty() && field(record, "role") == "alert"
            && field(record, "name") == expected.boxTitle) {
            if (event == "object:state-changed:showing" && record.value(QStringLiteral("detail1")).toInt() == 1)
                boxShown = true;
            if (event == "window:activate")
                boxActivated = true;
        }
    }
    EXPECT_EQ(asked, answered) << "a call was never answered";
    EXPECT_GE(reads, 2) << "too few reads of the status line during the wait showed what it is about";
    EXPECT_GE(changes, expected.changesHeard) << "the status line's changes were not heard during the wait";
    if (expected.boxTitle.isEmpty()) {
        EXPECT_EQ(boxAt, std::numeric_limits<double>::max()) << "a box came";
        return;
    }
    EXPECT_TRUE(boxShown) << "the box " << expected.boxTitle.toStdString() << " was not heard showing";
    EXPECT_TRUE(boxActivated) << "the box " << expected.boxTitle.toStdString() << " was not heard as activated";
    bool boxRead = false;
    for (const QJsonObject& record : records) {
        if (field(record, "box") == expected.boxTitle) {
            EXPECT_EQ(field(record, "text"), expected.boxText);
            boxRead = true;
        }
    }
    EXPECT_TRUE(boxRead) << "the box " << expected.boxTitle.toStdString() << " was not read";
}

// The window on two drives: c:, and x: on the share.
void startOnShare(AppFixture& f, const SshfsMount& share, text::LanguageId language,
                  std::chrono::milliseconds driveTimeLimit = std::chrono::milliseconds(2000))
{
    f.realBoxes = true;
    f.answerRealBoxes = false;
    f.driveTimeLimit = driveTimeLimit;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    f.addDrive('x', DriveKind::Remote, "x: \\\\127.0.0.1\\export", share.mountPoint());
    f.start();
    if (language == text::French)
        f.window().chooseFrench();
}

} // namespace

// A run of 273 folders on a share that answers slowly but steadily, well
// over the time limit, asked for as a screen-reader user does, through the
// buttons' "press" action, the box answered by that action or by the
// Enter key.
TEST(ScreenReader, FollowsARunOnASlowShare)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    struct Way {
        const char* name;
        text::LanguageId language;
        const char* confirm; // the confirmation box's answer
    };
    for (const Way& way : {Way{"English, Oui pressed", text::English, "press:Oui"},
                           Way{"French, the Enter key", text::French, "key:36"}}) {
        SCOPED_TRACE(way.name);
        SshfsMount share(std::chrono::milliseconds(5));
        if (!share.ok())
            MOKRAN_FIXTURE_MISSING(share.error());
        AppFixture f;
        startOnShare(f, share, way.language);
        f.clickDrive(1);
        chooseEveryFolder(f);
        const QString create = tableText(text::Table::ButtonCaptions, way.language, 1);
        const QString complete = tableText(text::Table::StatusMessages, way.language, 2);

        const OrcaLog orca;
        ScreenReader reader({"press:" + create, QStringLiteral("await:Confirmation"), QString::fromLatin1(way.confirm),
                             QStringLiteral("follow:Information"), QStringLiteral("wait:1"),
                             QStringLiteral("answer:Information:OK")});
        ASSERT_TRUE(reader.finish(std::chrono::seconds(100))) << "the client did not end";

        EXPECT_EQ(namesIn(share.exported()).size(), 273u) << "the run did not make every folder";
        checkHeard(reader.records(),
                   {tableText(text::Table::StatusMessages, way.language, 1) + "x:\\", everyFolder(), 5,
                    QStringLiteral("Information"), complete});
        EXPECT_EQ(f.window().statusText(), complete);
        checkSpoken(orca, QStringLiteral("Information"), complete);
    }
}

// A run that stops at a folder it cannot make (a file of that name on the
// share): the failure box is announced with its text, in either language.
TEST(ScreenReader, HearsTheFailureBoxOfARun)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    for (const text::LanguageId language : {text::English, text::French}) {
        SCOPED_TRACE(language == text::English ? "English" : "French");
        SshfsMount share(std::chrono::milliseconds(5));
        if (!share.ok())
            MOKRAN_FIXTURE_MISSING(share.error());
        writeBytes(share.exported() / "F100", "a file");
        AppFixture f;
        startOnShare(f, share, language);
        f.clickDrive(1);
        chooseEveryFolder(f);
        const QString failure = tableText(text::Table::CreateErrorPrefix, language, 1) + "x:\\F100.";

        const OrcaLog orca;
        ScreenReader reader({"press:" + tableText(text::Table::ButtonCaptions, language, 1),
                             QStringLiteral("press:Oui"), QStringLiteral("follow:Mokran"), QStringLiteral("wait:1"),
                             QStringLiteral("answer:Mokran:OK")});
        ASSERT_TRUE(reader.finish(std::chrono::seconds(100))) << "the client did not end";

        checkHeard(reader.records(),
                   {tableText(text::Table::StatusMessages, language, 1) + "x:\\", everyFolder(), 3,
                    QStringLiteral("Mokran"), failure});
        checkSpoken(orca, QStringLiteral("Mokran"), failure);
    }
}

// A drive chosen through the list's accessibility interface while its share
// has stopped answering: the choice is answered at once, the status line
// (the drive's caption) is read during the wait, and the time-out box is
// announced.
TEST(ScreenReader, FollowsTheSelectionOfADriveThatStopsAnswering)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    startOnShare(f, share, text::French);
    share.freeze();
    const Watchdog watchdog(std::chrono::seconds(60), [&share] { share.thaw(); });

    const OrcaLog orca;
    ScreenReader reader({QStringLiteral("toggle:") + tableText(text::Table::AccessibleNames, text::French, 1) + ":1",
                         QStringLiteral("follow:Mokran"), QStringLiteral("wait:1"),
                         QStringLiteral("answer:Mokran:OK")});
    ASSERT_TRUE(reader.finish(std::chrono::seconds(100))) << "the client did not end";
    share.thaw();

    EXPECT_EQ(f.window().selectedDrive(), 1);
    checkHeard(reader.records(),
               {QStringLiteral("x: \\\\127.0.0.1\\export"),
                {},
                0,
                QStringLiteral("Mokran"),
                QStringLiteral("Erreur E/S 121.")});
    checkSpoken(orca, QStringLiteral("Mokran"), QStringLiteral("Erreur E/S 121."));
}

// The window closed through its Exit button's "press" action while a run
// waits on a share that stopped answering: both calls are answered at once,
// the status line is read during the wait, no box follows the confirmation
// and the window closes once the run has given up.
TEST(ScreenReader, FollowsACloseDuringAHeldRun)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    // Long enough for the client to press Exit while the run still waits,
    // on a busy machine too.
    startOnShare(f, share, text::English, std::chrono::milliseconds(6000));
    f.clickDrive(1);
    share.freeze();
    const Watchdog watchdog(std::chrono::seconds(60), [&share] { share.thaw(); });
    const QString exit = tableText(text::Table::ButtonCaptions, text::English, 2);

    ScreenReader reader({"press:" + tableText(text::Table::ButtonCaptions, text::English, 1),
                         QStringLiteral("press:Oui"), QStringLiteral("wait:1"), "press:" + exit,
                         QStringLiteral("follow:-")});
    ASSERT_TRUE(reader.finish(std::chrono::seconds(100))) << "the client did not end";
    share.thaw();

    EXPECT_FALSE(f.window().isVisible()) << "the window did not close";
    checkHeard(
        reader.records(),
        {tableText(text::Table::StatusMessages, text::English, 1) + "x:\\", {QStringLiteral("SONG")}, 1, {}, {}});
}

// Keys typed while a run waits on a share that stopped answering reach the
// screen reader, as every key does (it looks for its own commands among
// them), and none of them acts on the window: the wait drops them there.
TEST(ScreenReader, HearsTheKeysTypedDuringAWait)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    SshfsMount share;
    if (!share.ok())
        MOKRAN_FIXTURE_MISSING(share.error());
    AppFixture f;
    startOnShare(f, share, text::English, std::chrono::milliseconds(6000));
    f.clickDrive(1);
    // A space on it would tick it; the focus comes back to it after the box.
    auto* userFolders = f.child<QCheckBox>("userFoldersBox");
    ASSERT_FALSE(userFolders->isChecked());
    userFolders->setFocus();
    share.freeze();
    const Watchdog watchdog(std::chrono::seconds(60), [&share] { share.thaw(); });

    const OrcaLog orca;
    // 65: the space bar, which Orca leaves to the program; 104: the keypad's
    // Enter, Orca's "where am I", which Orca takes (so the registry tells no
    // listener after it).
    ScreenReader reader({QStringLiteral("listen:keys"),
                         "press:" + tableText(text::Table::ButtonCaptions, text::English, 1),
                         QStringLiteral("press:Oui"), QStringLiteral("wait:1"), QStringLiteral("key:65"),
                         QStringLiteral("wait:0.5"), QStringLiteral("key:104"), QStringLiteral("follow:Mokran"),
                         QStringLiteral("wait:1"), QStringLiteral("answer:Mokran:OK")});
    ASSERT_TRUE(reader.finish(std::chrono::seconds(100))) << "the client did not end";
    share.thaw();

    EXPECT_FALSE(userFolders->isChecked()) << "a key typed during the wait went through";
    const std::vector<QJsonObject> records = reader.records();
    checkHeard(records,
               {tableText(text::Table::StatusMessages, text::English, 1) + "x:\\",
                {QStringLiteral("SONG")},
                0,
                QStringLiteral("Mokran"),
                QStringLiteral("Erreur E/S 121.")});
    double runFrom = std::numeric_limits<double>::max();
    double boxAt = std::numeric_limits<double>::max();
    for (const QJsonObject& record : records) {
        if (field(record, "answered") == "press:Oui")
            runFrom = at(record);
        if (record.contains(QStringLiteral("box")))
            boxAt = std::min(boxAt, at(record));
    }
    const bool spaceHeard = std::any_of(records.begin(), records.end(), [&](const QJsonObject& record) {
        return field(record, "key-heard") == "space" && record.value(QStringLiteral("pressed")).toBool()
            && at(record) > runFrom && at(record) < boxAt;
    });
    EXPECT_TRUE(spaceHeard) << "the space typed during the wait did not reach the screen reader while it lasted";
    if (!spaceHeard)
        reader.dump();

    // Orca had both keys in hand before the first word of the box reached
    // it (what it then says of the box may come later on a busy machine).
    if (!orca.running())
        MOKRAN_FIXTURE_MISSING("Orca is not running in the session (package orca)");
    const QStringList handled = orca.logged(QStringLiteral("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '([^']*)'"));
    EXPECT_EQ(handled.join(QStringLiteral(", ")).toStdString(), "space, Return")
        << "Orca did not get the keys typed during the wait";
    const qsizetype keyLine = orca.firstAt(QStringLiteral("PROCESS ATSPI_KEY_PRESSED_EVENT: 'Return'"));
    const qsizetype boxLine = orca.firstAt(QStringLiteral("[alert | Mokran]"));
    EXPECT_GE(boxLine, 0) << "the box never reached Orca";
    EXPECT_LT(keyLine, boxLine) << "Orca got the keys only after the wait";
}

namespace {

// Debian's screen reader in the session, with a home of its own, its speech
// written to its debug log (no speech synthesis is needed for that); the
// tests find the log in MOKRAN_ORCA_LOG once it has said it is on.
class Orca {
public:
    Orca()
    {
        if (::access("/usr/bin/orca", X_OK) != 0) {
            std::fprintf(stderr, "Orca is missing (package orca)\n");
            return;
        }
        const QString home = QString::fromStdString(home_.path().string());
        const QString log = home + "/orca.log";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        process_.setProcessEnvironment(environment);
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardOutputFile(home + "/orca.out");
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(
            QStringLiteral("/usr/bin/orca"),
            {QStringLiteral("-u"), home, QStringLiteral("--disable"), QStringLiteral("speech"), "--debug-file=" + log});
        const bool on = QTest::qWaitFor(
            [&log] {
                QFile file(log);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("ORCA: Startup complete");
            },
            30000);
        if (on)
            ::setenv("MOKRAN_ORCA_LOG", log.toLocal8Bit().constData(), 1);
        else
            std::fprintf(stderr, "Orca did not start\n");
    }
    ~Orca()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

private:
    TempDir home_;
    QProcess process_;
};

} // namespace

// The tests run on an X server of their own, through Qt's X11 back end, with
// a D-Bus session of their own for the accessibility bus.
int main(int argc, char** argv)
{
    const testsupport::XServer xServer;
    if (!xServer.ok()) {
        std::fprintf(stderr, "Xvfb did not start (package xvfb)\n");
        return underCi() ? 1 : 0;
    }
    char c = 0;
    int status = 0;
    // The accessibility bus puts its socket in the runtime folder: one of
    // the tests' own, away from any other session's.
    const TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    int busPipe[2];
    if (::pipe(busPipe) != 0)
        return 1;
    const pid_t bus = ::fork();
    if (bus == 0) {
        ::close(busPipe[0]);
        // A process group of its own, which the services it starts (the
        // accessibility bus and its registry) join: all end with it.
        ::setpgid(0, 0);
        const std::string fd = "--print-address=" + std::to_string(busPipe[1]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(busPipe[1]);
    std::string address;
    while (::read(busPipe[0], &c, 1) == 1 && c != '\n')
        address += c;
    ::close(busPipe[0]);
    if (address.empty()) {
        std::fprintf(stderr, "dbus-daemon did not start (package dbus-daemon)\n");
        ::waitpid(bus, &status, 0);
        return underCi() ? 1 : 0;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // For a look from outside (another client of the bus, a screen reader).
    std::fprintf(stderr, "session: DISPLAY=%s DBUS_SESSION_BUS_ADDRESS=%s XDG_RUNTIME_DIR=%s\n", std::getenv("DISPLAY"),
                 address.c_str(), runtime.path().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    int result = 1;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        // (Not for ctest's listing of the tests.)
        const std::unique_ptr<Orca> orca = GTEST_FLAG_GET(list_tests) ? nullptr : std::make_unique<Orca>();
        result = RUN_ALL_TESTS();
    }
    ::kill(-bus, SIGTERM);
    ::waitpid(bus, &status, 0);
    return result;
}
