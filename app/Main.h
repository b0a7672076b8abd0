#pragma once

#include "app/Artwork.h"
#include "app/Dialogs.h"
#include "app/Environment.h"
#include "app/Language.h"
#include "drives/DriveTable.h"
#include "drives/FolderListing.h"
#include "text/Text.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QLabel;
class QItemSelection;
class QListWidgetItem;
class TOKBottomDlg;

namespace Ui {
class TForm1;
}
namespace drives {
class FolderTreeModel;
}

// The main window: drives above, the selected drive's folders below, the
// folder sets in the option strip, and the command that creates them.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(app::Environment environment, QWidget* parent = nullptr);
    ~TForm1() override;

    void setAboutBox(TOKBottomDlg* box) noexcept { aboutBox_ = box; }
    int selectedDrive() const noexcept { return SelectedDrive; }
    QString statusText() const;

    // Handlers, one per user action or window event.
    void FormCreate();
    void FormActivate();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void English1Click();
    void French1Click();
    void about1Click();
    void ListView1SelectItem(QListWidgetItem* item, bool selected);
    void TreeView1Click();
    void CheckBox3Click();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyLanguage();
    void LoadSettings();
    void SaveSettings();
    void FillFolderTree();
    void BuildDriveList();
    void FillFSeriesList();
    void LoadImageLists();
    void SetFonts();
    void FinishLayout();
    void LoadPictures();
    void ConnectHandlers();
    void ListView1SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void WriteStatus(const QString& text);
    char SelectedLetter() const;
    QString Text(text::Table table, int item) const;

    // Runs a handler; a failure ends it there and is shown in the error box.
    template <class Handler>
    void Guarded(Handler&& handler) noexcept;
    void RunDeferred();

    std::unique_ptr<Ui::TForm1> ui;           // the components of the form
    app::Environment environment_;            // what the window takes from the machine
    app::Dialogs dialogs_;                    // the one way message boxes are shown
    QLabel* statusText_ = nullptr;            // the status line's text, owned by the status bar
    drives::FolderTreeModel* folderModel_;    // the folder tree's rows, owned by the window
    drives::DriveTable DriveComboBox1;        // the drive table: the machine's drives, read once
    drives::FolderListing DirectoryListBox1;  // the listed drive's root folders, read when asked
    QPixmap Image1, Image2, Image3;           // the fixed-drive, network-drive and folder pictures
    app::ImageList ImageList1{QSize(96, 96)}; // the drive icons
    app::ImageList ImageList2{QSize(36, 37)}; // the folder icon
    TOKBottomDlg* aboutBox_ = nullptr;        // the About box, owned by main()
    int SelectedDrive = -1;                   // the selected drive-list entry, -1 when none
    bool activatedOnce_ = false;              // the first activation (the folder read) happened
    bool closed_ = false;                     // the settings were written at close
    int handlerDepth_ = 0;                    // handlers running now (nested through a selection change)
    bool closeRequested_ = false;             // a close that came while a handler waited on a drive
    bool activationPending_ = false;          // the first activation came while a handler waited
};
