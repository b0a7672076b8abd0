#pragma once

#include "text/Language.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QItemSelection;
class QListWidgetItem;
class AboutBox;

namespace Ui {
class MainWindow;
}
namespace app {
class DriveWait;
struct Environment;
} // namespace app
namespace create {
struct FolderSet;
struct RunResult;
} // namespace create
namespace drives {
class FolderTreeModel;
}
namespace text {
enum class Table;
}

// The main window: drives above, the selected drive's folders below, the
// folder sets in the option strip, and the command that creates them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(app::Environment environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The box Help > About shows; without one, the window makes its own.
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
    // What the window holds of the layers below it and of the machine; kept
    // out of this header, so that a change to one of those layers rebuilds
    // only the code that uses it.
    struct State;

    // Start-up, in this order.
    void makeFolderSetBoxes();
    void setFonts();
    void finishLayout();
    void loadPictures();
    void connectHandlers();
    void fitOnScreen();
    void startUp();
    void fillFSeriesList();
    void loadImageLists();
    void buildDriveList();

    void applyLanguage(text::LanguageId language);
    text::LanguageId readSettings();
    app::DriveWait waitOnDrive() const;
    void saveSettings();
    void readListedDrive();

    // Drive selection.
    void driveSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void selectDrive(QListWidgetItem* item);
    void deselectDrive();
    void fillFolderTree();
    char selectedLetter() const;

    // The creation command's steps.
    bool noDriveSelected();
    std::vector<std::string> chosenFolders() const;
    QCheckBox& folderSetBox(const create::FolderSet& set) const;
    std::optional<create::RunResult> runCreation(char letter, const std::vector<std::string>& names);
    void reportRun(char letter, create::RunResult result);

    void writeStatus(const QString& text);
    QString text(text::Table table, int item) const;

    std::unique_ptr<Ui::MainWindow> ui_;        // the widgets of the form
    std::unique_ptr<State> state_;              // the drives, the settings, the commands and the pictures
    QLabel* statusText_ = nullptr;              // the status line's text, owned by the status bar
    drives::FolderTreeModel* folderModel_;      // the folder tree's rows, owned by the window
    AboutBox* aboutBox_ = nullptr;              // the About box; null until given or first shown
    text::LanguageId language_ = text::English; // the interface language in force
    int selectedDrive_ = -1;                    // the selected drive-list entry, -1 when none
    bool activatedOnce_ = false;                // the first activation (the folder read) happened
    bool settingsKnown_ = false;                // the file was read or made, or a language chosen: the close writes it
    bool closeHandled_ = false;                 // the close ran its settings step (once, whatever way it came)
};
