#pragma once

// What the window tests of both systems share (common/ and the Linux cases).
#include "tests/support/AppFixture.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace testsupport {

struct Captions {
    QString createButton, exitButton, file, exit, actions, createAction, language, english, french, help, about;
};

inline Captions captionsOf(AppFixture& f)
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

inline void expectLanguage(AppFixture& f, text::LanguageId language)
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

} // namespace testsupport

// The drive selection's window: a fixed drive holding "Windows", a removable
// and a CD drive (not listed), a fixed drive holding "Albums" and a network
// drive.
class DriveSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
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
