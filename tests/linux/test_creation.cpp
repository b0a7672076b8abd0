/*
 * Tests folder creation on two levels: names handed straight to the creation code on a mounted or
 * temporary root, and runs started from the application window. The direct tests mostly go through
 * runOn, which gathers the status texts and the error text of a run into an Outcome, and then
 * compare that with the names on disk. The parameterized tests plant one fault between reading the
 * drive and running, so the order of those two steps matters. The window tests select a drive,
 * click the create button, and read the recorded message boxes, the status line, the folder tree
 * and the disk.
 */
#include "create/CreationJob.h"
#include "create/FolderSets.h"
#include "create/RunTexts.h"
#include "tests/support/AppFixture.h"
#include "tests/support/Files.h"
#include "tests/support/Fixture.h"
#include "tests/support/TempFs.h"
#include "text/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;
using namespace testsupport;
using platform::DriveKind;
using testsupport::driveOn;

namespace {

// The names of fixed folder set number set, in creation order.
std::vector<std::string> setNames(std::size_t set)
{
    // at() throws on an index past the fixed sets instead of reading outside them.
    const auto& names = create::folderSets().at(set).names;
    return {names.begin(), names.end()};
}

// Both fixed sets followed by the first lastF names of the F series. lastF is a count that equals
// the number in the last name, so 3 ends at F003. It is not checked and must lie between 0 and
// 255.
std::vector<std::string> allSetNames(int lastF)
{
    std::vector<std::string> names = setNames(0);
    const std::vector<std::string> second = setNames(1);
    names.insert(names.end(), second.begin(), second.end());
    const auto f = create::fSeriesNames();
    names.insert(names.end(), f.begin(), f.begin() + lastF);
    return names;
}

// Runs names through the creation job on the drive whose root is root (a
// mount root); returns the status texts of the folders made and the error
// text, if any.
struct Outcome {
    // One text for each folder made, in the order of result.made; folders that already existed
    // have none.
    std::vector<std::string> statuses;
    // Stays empty when the run ended without a failure.
    std::string error;
};

// Uses the drive exactly as passed in, so a test can change the volume after the drive was read
// and before the run. The texts are built with the fixed letter c, whatever letter the drive has.
Outcome runOn(const platform::Drive& drive, const std::vector<std::string>& names,
              text::LanguageId language = text::English)
{
    Outcome outcome;
    platform::Progress progress;
    // A failure comes back inside the result, next to the folders made before it. An exception
    // thrown by the job itself is not caught here and fails the test.
    const create::RunResult result = create::CreationJob{names}(platform::CheckedRoot{drive, nullptr}, progress);
    for (const std::string& name : result.made)
        outcome.statuses.push_back(create::statusText('c', name, language));
    // The statuses are already collected at this point, so a failed run still reports what it
    // made.
    try {
        create::throwFailure('c', result, language);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

// Describes the drive from root at the moment of the call. Tests that need a drive read before a
// fault call runOn instead.
Outcome makeFolders(const fs::path& root, const std::vector<std::string>& names,
                    text::LanguageId language = text::English)
{
    return runOn(driveOn('c', DriveKind::Fixed, root), names, language);
}

} // namespace

TEST(FolderSets, NamesAndOrder)
{
    const auto f = create::fSeriesNames();
    // Has to be an ASSERT: the lines below index up to 99 and would read outside a shorter list.
    // Index n holds number n + 1, so f[9] is F010.
    ASSERT_EQ(f.size(), 255u);
    EXPECT_EQ(f.front(), "F001");
    EXPECT_EQ(f[9], "F010");
    EXPECT_EQ(f[99], "F100");
    EXPECT_EQ(f.back(), "F255");
}

TEST(FolderMaker, CreatesMissingFoldersInOrderAndReportsEach)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    // D3 lies between two missing names, so the run has to pass over it and still go on to F001.
    fs::create_directory(root.path() / "D3");
    const Outcome first = makeFolders(root.path(), {"SONG", "D3", "F001"}, text::French);
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.statuses,
              (std::vector<std::string>{"Création du répertoire c:\\SONG", "Création du répertoire c:\\F001"}));
    EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{"SONG", "D3", "F001"}));

    // A second run finds everything and reports nothing.
    EXPECT_TRUE(makeFolders(root.path(), {"SONG", "D3", "F001"}).statuses.empty());
}

TEST(FolderMaker, ExistingFoldersCountAsTheFilesystemComparesNames)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    fs::create_directory(root.path() / ".hidden");
    fs::create_directory(root.path() / "song"); // this filesystem tells case apart
    fs::create_directory(root.path() / "target");
    fs::create_directory_symlink(root.path() / "target", root.path() / "D1"); // a link to a folder is a folder
    const Outcome outcome = makeFolders(root.path(), {".hidden", "SONG", "D1"});
    EXPECT_EQ(outcome.error, "");
    // Only SONG is reported: the dot folder and the link were found, while song does not count as
    // SONG here.
    EXPECT_EQ(outcome.statuses, std::vector<std::string>{"Creation of directory c:\\SONG"});
    EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{".hidden", "song", "SONG", "target", "D1"}));
}

TEST(FolderMaker, HiddenAndSystemFoldersOnNtfsArePassedOver)
{
    LoopMount mount("ntfs", 16);
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    const fs::path song = mount.mountPoint() / "SONG";
    fs::create_directory(song);
    // The bits add up as 0x02 + 0x04 + 0x10 = 0x16.
    const std::uint32_t hiddenSystem = 0x16; // hidden | system | directory
    // If the attributes were not set, SONG would be an ordinary folder and the test would pass
    // without proving its point, hence the ASSERT.
    ASSERT_EQ(::setxattr(song.c_str(), "system.ntfs_attrib", &hiddenSystem, sizeof hiddenSystem, 0), 0);
    const Outcome outcome = makeFolders(mount.mountPoint(), {"SONG", "D1"});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.statuses, std::vector<std::string>{"Creation of directory c:\\D1"});
}

// Real faults: each stops the run at the first folder that cannot be made,
// keeps what was made before it, tries nothing after it, and leaves a state
// that the next run picks up from.
struct Fault {
    // Also becomes the name of the generated test, so it must be unique among the cases and made
    // of characters that are valid there.
    const char* name;
    // Called after the drive has been read and before the run; returning false fails the test.
    std::function<bool(LoopMount&)> arrange; // false: cannot be arranged here
    std::vector<std::string> names;
    // The leading part of names that can still be made despite the fault. It yields both the
    // expected statuses and the expected additions on disk.
    std::vector<std::string> madeBefore;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fault.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class FolderMakerStops : public ::testing::TestWithParam<Fault> {};

TEST_P(FolderMakerStops, AtTheFirstFolderThatCannotBeMade)
{
    const Fault& fault = GetParam();
    // The options ask for no reserved blocks and 16 inodes. ext4 keeps the first 10 inodes for
    // itself and lost+found takes the 11th, which leaves 5. The inode case depends on this: F001
    // to F005 fit and F006 fails.
    LoopMount mount("ext4", 8, "-m 0 -N 16");
    if (!mount.ok())
        MOKRAN_FIXTURE_MISSING(mount.error());
    // The drive as the table read it, before the fault.
    const platform::Drive drive = driveOn('c', DriveKind::Fixed, mount.mountPoint());
    ASSERT_TRUE(fault.arrange(mount));
    // Taken after the fault, so a file planted by arrange belongs to the expected contents. For an
    // unmounted drive this lists the folder left behind, which must stay as it is.
    const auto before = namesIn(mount.mountPoint());

    const Outcome outcome = runOn(drive, fault.names);
    EXPECT_EQ(outcome.error, fault.error);
    std::vector<std::string> expectedStatuses;
    for (const auto& name : fault.madeBefore)
        expectedStatuses.push_back("Creation of directory c:\\" + name);
    EXPECT_EQ(outcome.statuses, expectedStatuses);

    auto expected = before;
    expected.insert(fault.madeBefore.begin(), fault.madeBefore.end());
    EXPECT_EQ(namesIn(mount.mountPoint()), expected); // nothing else made, nothing changed

    // The next run passes over what the failed one made and fails at the same place.
    const Outcome again = runOn(drive, fault.names);
    EXPECT_TRUE(again.statuses.empty());
    EXPECT_EQ(again.error, outcome.error);
}

namespace {

// Filled during static initialization and declared above the suite whose cases copy it.
const std::vector<std::string> firstSet = setNames(0);

// last is a count: 10 gives F001 to F010. A value above 255 would move the iterator past the end.
std::vector<std::string> fSeriesUpTo(std::size_t last)
{
    const auto names = create::fSeriesNames();
    return {names.begin(), names.begin() + static_cast<std::ptrdiff_t>(last)};
}

} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, FolderMakerStops, ::testing::Values(
    Fault{"AFileNamedSongInTheRoot",
          [](LoopMount& m) { return bool(std::ofstream(m.mountPoint() / "SONG")); },
          firstSet, {}, "Impossible to create c:\\SONG"},
    Fault{"AFileInTheMiddleOfTheFSeries",
          [](LoopMount& m) { return bool(std::ofstream(m.mountPoint() / "F003")); },
          fSeriesUpTo(10), {"F001", "F002"}, "Impossible to create c:\\F003"},
    Fault{"TheFilesystemMountedReadOnly",
          [](LoopMount& m) { return m.remountReadOnly(); },
          firstSet, {}, "Impossible to create c:\\SONG"},
    Fault{"NoInodesLeftInTheMiddleOfTheFSeries", // 5 free
          [](LoopMount&) { return true; },
          fSeriesUpTo(10), {"F001", "F002", "F003", "F004", "F005"}, "Impossible to create c:\\F006"},
    // The mount-point folder stays behind, on the parent filesystem: nothing
    // may be made in it.
    Fault{"TheDriveUnmountedAfterItWasChosen",
          [](LoopMount& m) { m.unmount(); return !m.ok(); },
          firstSet, {}, "Erreur E/S 15"},
    Fault{"TheDriveUnmountedLazilyAfterItWasChosen",
          [](LoopMount& m) { m.unmount(true); return !m.ok(); },
          firstSet, {}, "Erreur E/S 15"}),
    [](const ::testing::TestParamInfo<Fault>& test) { return std::string(test.param.name); });
// clang-format on

// A root that a run already went through: folders removed since are made
// again, not taken as there.
TEST(FolderMaker, AFolderRemovedAfterAnEarlierRunIsMadeAgain)
{
    TempDir root;
    // Both runs share this one object on purpose. If it kept the names seen in the first run, SONG
    // would wrongly be passed over in the second.
    platform::FolderRoot folders(root.path());
    platform::Progress progress;
    fs::create_directory(root.path() / "D1");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the run starts.
    std::ofstream(root.path() / "D2") << "a file";
    const create::RunResult first = create::makeFolders(folders, {"SONG", "D1", "D2", "D3"}, progress);
    // SONG was made, D1 was already there, the file D2 stopped the run, and D3 was not tried.
    ASSERT_EQ(first.failed, "D2");

    fs::remove(root.path() / "SONG");
    fs::remove(root.path() / "D2");
    const create::RunResult again = create::makeFolders(folders, {"SONG", "D1", "D2", "D3"}, progress);
    // D1 is the only one of the four still present, so the other three are made, in the order
    // asked for.
    EXPECT_EQ(again.made, (std::vector<std::string>{"SONG", "D2", "D3"}));
    EXPECT_TRUE(again.failed.empty());
}

TEST(FolderMaker, AFileNamedSongOnlyStopsTheFirstSet)
{
    BindMount root;
    if (!root.ok())
        MOKRAN_FIXTURE_MISSING(root.error());
    std::ofstream(root.path() / "SONG") << "not a folder";
    // These nine names do not include SONG, so the file is not in the way of this run.
    const std::vector<std::string> userSet = setNames(1);
    const Outcome outcome = makeFolders(root.path(), userSet);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.statuses.size(), 9u);
    EXPECT_TRUE(fs::is_regular_file(root.path() / "SONG"));
}

// The creation command on the real window.
class CreationRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        MOKRAN_NEEDS_DRIVE_ROOTS();
        f.addDrive('c', DriveKind::Fixed, "c: [system]");
        root = f.drives.back().mountPoint;
        // These two folders are the starting contents, so the expected names and counts in the
        // tests below include them.
        fs::create_directory(root / "Data");
        fs::create_directory(root / "Programs");
        f.start();
    }
    void select() { f.clickDrive(0); }
    // The tests look at boxes and disk right after this returns, so they rely on the click handler
    // finishing the whole run first.
    void create() { f.child<QToolButton>("createButton")->click(); }
    // Entry n stands for F series number n + 1: index 2 is F003 and index 254 is F255.
    QComboBox* numbers() { return f.child<QComboBox>("lastFNumber"); }

    AppFixture f;
    fs::path root;
};

TEST_F(CreationRun, AsksForADriveWhenNoneIsSelected)
{
    create();
    EXPECT_EQ(f.window().statusText(), "Please select a drive.");
    // Just one box: without a drive the confirmation question is not asked.
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].title, "Mokran");
    EXPECT_EQ(f.boxes.shown[0].text, "Please select a drive.");
    EXPECT_EQ(f.boxes.shown[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(f.boxes.shown[0].buttons, QStringList{"OK"});

    f.child<QAction>("frenchAction")->trigger();
    // Goes through the action instead of the button, so both ways of starting a run are covered.
    f.child<QAction>("createAction")->trigger();
    EXPECT_EQ(f.window().statusText(), "Veuillez sélectionner un lecteur.");
    EXPECT_EQ(f.boxes.shown.back().text, "Veuillez sélectionner un lecteur.");
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Data", "Programs"}));
}

TEST_F(CreationRun, AnsweringNoChangesNothing)
{
    select();
    // Answers the confirmation box by its button text. Tests that leave this unset see the run go
    // ahead.
    f.boxes.answers = {"&Non"};
    create();
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    const ShownBox& question = f.boxes.shown[0];
    EXPECT_EQ(question.title, "Confirmation");
    EXPECT_EQ(question.text, "Do you want create the default directories?");
    EXPECT_EQ(question.icon, QMessageBox::Question);
    // The button texts are French even while the question is in English.
    EXPECT_EQ(question.buttons, (QStringList{"&Oui", "&Non"}));
    EXPECT_EQ(question.defaultButton, "&Oui");
    EXPECT_EQ(f.window().statusText(), "c: [system]");
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Data", "Programs"}));
}

TEST_F(CreationRun, FirstSetThenCompletionThenTreeThenInformation)
{
    select();
    create();
    // Box 0 is the confirmation, box 1 the closing message.
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].title, "Information");
    EXPECT_EQ(f.boxes.shown[1].text, "Creation of directories complete.");
    EXPECT_EQ(f.boxes.shown[1].icon, QMessageBox::Information);
    EXPECT_EQ(f.boxes.shown[1].buttons, QStringList{"OK"});
    EXPECT_EQ(f.window().statusText(), "Creation of directories complete.");
    EXPECT_EQ(f.folderTree(),
              (QStringList{"D1", "D2", "D3", "D4", "D5", "D6", "D7", "Data", "IN", "Programs", "SONG"}));

    // A second run makes nothing and only writes the closing texts.
    const auto mtime = fs::last_write_time(root);
    f.child<QAction>("frenchAction")->trigger();
    create();
    // Adding or removing an entry changes a directory's modification time, so an equal time shows
    // that nothing was created, not even briefly.
    EXPECT_EQ(fs::last_write_time(root), mtime);
    EXPECT_EQ(f.window().statusText(), "Création des répertoires terminée.");
    EXPECT_EQ(f.boxes.shown.back().text, "Création des répertoires terminée.");
}

TEST_F(CreationRun, AllSetsUpToTheChosenNumber)
{
    // The first set is ticked from the start, so these two clicks bring the selection to all
    // three.
    f.child<QCheckBox>("userFoldersBox")->click();
    f.child<QCheckBox>("fSeriesBox")->click();
    numbers()->setCurrentIndex(2); // F003
    select();
    create();
    std::set<std::string> expected{"Data", "Programs"};
    for (const auto& name : allSetNames(3))
        expected.insert(name);
    EXPECT_EQ(namesIn(root), expected);

    numbers()->setCurrentIndex(254);
    create();
    // The 2 starting folders, 9 names from each fixed set and 255 from the F series make 275. F001
    // to F003 already exist from the first run and are passed over.
    EXPECT_EQ(namesIn(root).size(), 2u + 9u + 9u + 255u);
    EXPECT_EQ(f.folderTree().size(), 9 + 9 + 255 + 2);
}

TEST_F(CreationRun, OnlyTheFSeriesInOrderAfterAFailure)
{
    f.child<QCheckBox>("defaultFoldersBox")->click();
    f.child<QCheckBox>("userFoldersBox")->click();
    f.child<QCheckBox>("fSeriesBox")->click();
    // Index 4 is F005, so F004 and F005 are requested as well; their absence below shows that the
    // run stopped at F003.
    numbers()->setCurrentIndex(4);
    std::ofstream(root / "F003") << "a file";
    select();
    const QStringList treeBefore = f.folderTree();
    EXPECT_EQ(treeBefore, (QStringList{"Data", "Programs"}));
    create();
    // U1 ... U9 came first, then F001 and F002; F003 stopped the run.
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[1].title, "Mokran");
    EXPECT_EQ(f.boxes.shown[1].icon, QMessageBox::Critical);
    // The box ends the sentence with a full stop, which the error text in the direct tests does
    // not have.
    EXPECT_EQ(f.boxes.shown[1].text, "Impossible to create c:\\F003.");
    // The status line keeps the last folder made; the failure itself appears only in the box.
    EXPECT_EQ(f.window().statusText(), "Creation of directory c:\\F002");
    EXPECT_EQ(namesIn(root),
              (std::set<std::string>{"Data", "Programs", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9", "F001",
                                     "F002", "F003"}));
    EXPECT_EQ(f.folderTree(), treeBefore); // the tree was not refreshed
}

TEST_F(CreationRun, NoSetChosenStillCompletes)
{
    // Unticks the one set that is on by default, which leaves an empty list of names. Such a run
    // still asks, completes and informs.
    f.child<QCheckBox>("defaultFoldersBox")->click();
    select();
    create();
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Data", "Programs"}));
    EXPECT_EQ(f.window().statusText(), "Creation of directories complete.");
    EXPECT_EQ(f.folderTree(), (QStringList{"Data", "Programs"}));
    EXPECT_EQ(f.boxes.shown.back().title, "Information");
}

TEST_F(CreationRun, TextTypedIntoTheNumberListIsNeverRead)
{
    f.child<QCheckBox>("defaultFoldersBox")->click();
    f.child<QCheckBox>("fSeriesBox")->click();
    QLineEdit* edit = numbers()->lineEdit();
    // Selecting first makes the typed keys replace the text in the field instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, "F009");
    select();
    create();
    // Not even F001 is made, so the typed text does not fall back to the entry that was current
    // before.
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Data", "Programs"}));

    // Picking an entry from the list again makes it count.
    QTest::keyClick(numbers(), Qt::Key_Down);
    // The key moves from entry 0 to entry 1, which is F002, so F001 and F002 are expected and F003
    // is not.
    ASSERT_EQ(numbers()->currentIndex(), 1);
    create();
    EXPECT_TRUE(fs::is_directory(root / "F001"));
    EXPECT_TRUE(fs::is_directory(root / "F002"));
    EXPECT_FALSE(fs::exists(root / "F003"));
}

// The confirmation box, run for real, takes the focus from the number field:
// what was typed there still does not count, though it names an entry.
TEST(CreationRunWithRealBoxes, TypedNumberIsNotTakenWhenTheBoxTakesTheFocus)
{
    MOKRAN_NEEDS_DRIVE_ROOTS();
    AppFixture f;
    f.realBoxes = true;
    f.addDrive('c', DriveKind::Fixed, "c: [system]");
    const fs::path root = f.drives.back().mountPoint;
    f.start();
    f.clickDrive(0);
    f.child<QCheckBox>("defaultFoldersBox")->click();
    f.child<QCheckBox>("fSeriesBox")->click();
    auto* numbers = f.child<QComboBox>("lastFNumber");
    QLineEdit* edit = numbers->lineEdit();
    edit->setFocus();
    // Focus arrives through the event loop. Without waiting for it, the box might have no focus to
    // take away and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 10000));
    edit->selectAll();
    QTest::keyClicks(edit, "F020");

    f.child<QToolButton>("createButton")->click();
    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[0].title, "Confirmation");
    EXPECT_EQ(f.boxes.shown[1].title, "Information");
    EXPECT_TRUE(namesIn(root).empty());
    // F020 is the text of entry 19. Had losing the focus selected the matching entry, the index
    // would be 19 and twenty folders would exist.
    EXPECT_EQ(numbers->currentIndex(), 0);

    // Enter in the field does not take it either.
    f.window().activateWindow();
    // The boxes took activation away from the window, and the field can get the focus back only
    // once the window is active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window(), 10000));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 10000));
    QTest::keyClick(edit, Qt::Key_Return);
    f.child<QToolButton>("createButton")->click();
    EXPECT_TRUE(namesIn(root).empty());
}
