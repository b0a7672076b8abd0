#pragma once

#include "app/Artwork.h"
#include "app/CommandRunner.h"
#include "app/Dialogs.h"
#include "app/Environment.h"
#include "create/CreationJob.h"
#include "drives/DriveLanes.h"
#include "drives/DriveTable.h"
#include "drives/FolderListing.h"
#include "platform/IoError.h"
#include "settings/SettingsStore.h"
#include "text/Text.h"

#include <QMainWindow>
#include <QTranslator>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QItemSelection;
class QListWidgetItem;
class AboutBox;

namespace Ui {
class MainWindow;
}
namespace drives {
class FolderTreeModel;
}

// The main window: drives above, the selected drive's folders below, the
// folder sets in the option strip, and the command that creates them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(app::Environment environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setAboutBox(AboutBox* box) noexcept { aboutBox_ = box; }
    int selectedDrive() const noexcept { return selectedDrive_; }
    text::LanguageId language() const noexcept { return language_; }
    QString statusText() const;

    // The commands, one per user action.
    void createFolders();
    void exitProgram();
    void chooseEnglish();
    void chooseFrench();
    void showAbout();
    void folderTreeClicked();
    void fSeriesBoxClicked();
    void switchPane();
    // An end of the program asked for from outside the window system.
    void closeOnRequest();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Start-up, in this order.
    void setFonts();
    void finishLayout();
    void loadPictures();
    void connectHandlers();
    void fitOnScreen();
    void startUp();
    void fillFSeriesList();
    void loadImageLists();
    void buildDriveList();

    void applyLanguage();
    void setLanguage(text::LanguageId language);
    void followLanguage();
    void loadSettings();
    void saveSettings();
    void readListedDrive();

    // Drive selection.
    void driveSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void selectDrive(QListWidgetItem* item);
    void deselectDrive();
    void fillFolderTree();
    char selectedLetter() const;

    // The creation command's steps.
    bool askedForADrive();
    std::vector<std::string> chosenFolders() const;
    std::optional<create::RunResult> runCreation(char letter, const std::vector<std::string>& names);
    void reportRun(char letter, create::RunResult result);

    void writeStatus(const QString& text);
    QString text(text::Table table, int item) const;

    std::unique_ptr<Ui::MainWindow> ui_;        // the widgets of the form
    app::Environment environment_;              // what the window takes from the machine
    app::Dialogs dialogs_;                      // the one way message boxes are shown
    app::CommandRunner commands_;               // runs the commands one at a time, shows their failures
    QLabel* statusText_ = nullptr;              // the status line's text, owned by the status bar
    drives::FolderTreeModel* folderModel_;      // the folder tree's rows, owned by the window
    platform::IoCode drivesUnread_{};           // why the drives could not be read; None when they were
    settings::SettingsStore settings_;          // the settings file, read and written within the time limit
    drives::DriveTable drives_;                 // the machine's drives, read once
    drives::DriveLanes lanes_;                  // the calls on each drive, each on its drive's own thread
    drives::FolderListing listing_;             // the listed drive's root folders, read when asked
    QPixmap fixedDrivePicture_;                 // the fixed-drive picture, copied into the drive icons
    QPixmap networkDrivePicture_;               // the network-drive picture, likewise
    QPixmap folderPicture_;                     // the folder picture, copied into the folder icons
    app::ImageList driveIcons_{QSize(96, 96)};  // fixed drive (0), network drive (1)
    app::ImageList folderIcons_{QSize(36, 37)}; // the folder (0)
    AboutBox* aboutBox_ = nullptr;              // the About box, owned by main()
    text::LanguageId language_ = text::English; // the interface language in force
    QTranslator qtTexts_;                       // Qt's own texts in French, loaded when first needed
    int selectedDrive_ = -1;                    // the selected drive-list entry, -1 when none
    bool activatedOnce_ = false;                // the first activation (the folder read) happened
    bool closed_ = false;                       // the settings were written at close
};
