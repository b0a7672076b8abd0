#pragma once

// What the window tests of both systems share (common/ and the Linux cases).
#include "app/TableText.h"
#include "tests/support/AppFixture.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace testsupport {

// Each caption of the window and the text of the tables it shows.
struct Caption {
    const char* what;
    std::function<QString(AppFixture&)> shown;
    text::Table table;
    int item;
};

// clang-format off
inline const Caption captions[] = {
    {"create button", [](AppFixture& f) { return f.child<QToolButton>("createButton")->text(); }, text::Table::ButtonCaptions, 1},
    {"exit button", [](AppFixture& f) { return f.child<QToolButton>("exitButton")->text(); }, text::Table::ButtonCaptions, 2},
    {"create button's hint", [](AppFixture& f) { return f.child<QToolButton>("createButton")->toolTip(); }, text::Table::ButtonHints, 1},
    {"exit button's hint", [](AppFixture& f) { return f.child<QToolButton>("exitButton")->toolTip(); }, text::Table::ButtonHints, 2},
    {"File menu", [](AppFixture& f) { return f.child<QMenu>("fileMenu")->title(); }, text::Table::FileMenuTexts, 1},
    {"File > Exit", [](AppFixture& f) { return f.child<QAction>("exitAction")->text(); }, text::Table::FileMenuTexts, 2},
    {"Actions menu", [](AppFixture& f) { return f.child<QMenu>("actionsMenu")->title(); }, text::Table::ActionsMenuTexts, 1},
    {"Actions > Create", [](AppFixture& f) { return f.child<QAction>("createAction")->text(); }, text::Table::ActionsMenuTexts, 2},
    {"Language menu", [](AppFixture& f) { return f.child<QMenu>("languageMenu")->title(); }, text::Table::LanguageMenuTexts, 1},
    {"Language > English", [](AppFixture& f) { return f.child<QAction>("englishAction")->text(); }, text::Table::LanguageMenuTexts, 2},
    {"Language > French", [](AppFixture& f) { return f.child<QAction>("frenchAction")->text(); }, text::Table::LanguageMenuTexts, 3},
    {"Help menu", [](AppFixture& f) { return f.child<QMenu>("helpMenu")->title(); }, text::Table::HelpMenuTexts, 1},
    {"Help > About", [](AppFixture& f) { return f.child<QAction>("aboutAction")->text(); }, text::Table::HelpMenuTexts, 2},
};
// clang-format on

// Every caption reads its row of the tables in the language (the texts
// themselves are checked in the text tables' own test).
inline void expectLanguage(AppFixture& f, text::LanguageId language)
{
    for (const Caption& c : captions)
        EXPECT_EQ(c.shown(f), app::tableText(c.table, language, c.item)) << c.what;
    EXPECT_EQ(f.child<QAction>("englishAction")->isChecked(), language == text::English);
    EXPECT_EQ(f.child<QAction>("frenchAction")->isChecked(), language == text::French);
    EXPECT_EQ(f.window().language(), language);
}

} // namespace testsupport

// The drive selection's window: a fixed drive holding "Windows", a removable
// and a CD drive (not listed), a fixed drive holding "Albums" and a network
// drive.
class DriveSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        MOKRAN_NEEDS_DRIVE_ROOTS();
        f.addDrive('c', platform::DriveKind::Fixed, "c: [system]");
        f.addDrive('d', platform::DriveKind::Removable, "d:");
        f.addDrive('e', platform::DriveKind::CdRom, "e: [disc]");
        f.addDrive('f', platform::DriveKind::Fixed, "f: [music]");
        f.addDrive('x', platform::DriveKind::Remote, "x: \\\\nas\\share");
        std::filesystem::create_directory(f.drives[0].mountPoint / "Windows");
        std::filesystem::create_directory(f.drives[3].mountPoint / "Albums");
        f.start();
    }
    QListWidget* list() { return f.child<QListWidget>("driveList"); }

    testsupport::AppFixture f;
};
