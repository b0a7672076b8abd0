/*
 * Runs the main window: picking a drive lists its root folders, and the create button makes the
 * chosen folder sets on that drive. Work that can fail or wait goes through Guarded, which shows
 * exceptions in an error box and counts nested handlers; a close or first activation that comes
 * during a wait is held and later replayed by RunDeferred. SelectedDrive, a row of the drive list
 * or -1, links the list, the tree and the creation. Language is read from the settings at
 * start-up, changed by the menu and written back at close.
 */
#include "app/Main.h"
#include "ui_Main.h"

#include "app/BusyWait.h"
#include "app/Dialog1.h"
#include "app/TableText.h"
#include "app/Widgets.h"
#include "create/CreationRun.h"
#include "drives/DriveList.h"
#include "drives/FolderTreeModel.h"
#include "platform/IoError.h"
#include "settings/Settings.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

#include <exception>

// Captions are copied into the widgets, not looked up when painted, so a change of this value
// shows only after ApplyLanguage.
text::LanguageId Language = text::English;

namespace {

// The fallback letter is not checked against the table, so 'c' may name no drive there.
char driveOfWorkingDirectory(const drives::DriveTable& drives, const std::filesystem::path& workingDirectory)
{
    const platform::Drive* drive = drives.containing(workingDirectory);
    return drive ? drive->letter : 'c';
}

// The drive list keeps each entry's drive letter here.
constexpr int LetterRole = Qt::UserRole;

} // namespace

// The initialisers read environment_, because the parameter has been moved from by then. The drive
// table must be built before the listing, which takes a reference letter from it.
TForm1::TForm1(app::Environment environment, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      environment_(std::move(environment)),
      dialogs_(environment_.dialogRunner),
      folderModel_(new drives::FolderTreeModel(this)),
      DriveComboBox1(environment_.readDrives ? environment_.readDrives() : std::vector<platform::Drive>{}),
      DirectoryListBox1(DriveComboBox1, driveOfWorkingDirectory(DriveComboBox1, environment_.workingDirectory))
{
    ui->setupUi(this);
    SetFonts();
    FinishLayout();
    LoadPictures();
    ConnectHandlers();

    // Everything FormCreate fills must exist by now: the widgets, the model and the pictures. A
    // failure inside it is shown, and construction still goes on.
    Guarded([this] { FormCreate(); });

    app::centreOnScreen(*this);
}

// Defined here, where ui_Main.h makes Ui::TForm1 a complete type, as the unique_ptr needs to
// delete it.
TForm1::~TForm1() = default;

QString TForm1::statusText() const
{
    return statusText_->text();
}

// Handlers can nest: TreeView1Click clears the selection, whose signal enters ListView1SelectItem,
// so the depth goes 1, 2, 1, 0. Only the return to 0 runs what was held, never the end of an inner
// handler.
template <class Handler>
void TForm1::Guarded(Handler&& handler) noexcept
{
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::exception& failure) {
        dialogs_.error(this, environment_.title, QString::fromUtf8(failure.what()));
    } catch (...) {
        dialogs_.error(this, environment_.title, QStringLiteral("Erreur inconnue"));
    }
    if (--handlerDepth_ == 0)
        RunDeferred();
}

// What the window system asked for while a handler waited on a drive runs
// once that handler is over.
void TForm1::RunDeferred()
{
    // Each flag is cleared before its action, because Guarded calls this method again when it ends
    // and a flag still set would repeat the action without end. That inner call may already do the
    // held close; the test below then finds nothing left.
    if (activationPending_) {
        activationPending_ = false;
        Guarded([this] { FormActivate(); });
    }
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

// Looks the text up in the language of the moment. Items are counted from 1 in the calls here.
QString TForm1::Text(text::Table table, int item) const
{
    return app::tableText(table, Language, item);
}

void TForm1::FinishLayout()
{
    statusText_ = new QLabel(ui->StatusBar1);
    ui->StatusBar1->addWidget(statusText_, 1);
    ui->TreeView1->setModel(folderModel_);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({130, 300});
    QPalette strip = ui->Panel1->palette();
    strip.setColor(QPalette::Window, strip.color(QPalette::Dark));
    ui->Panel1->setPalette(strip);
    // An action group is exclusive by default, so checking one language unchecks the other; the
    // code that sets a language therefore checks just its own action.
    auto* languages = new QActionGroup(this);
    languages->addAction(ui->English1);
    languages->addAction(ui->French1);
}

void TForm1::LoadPictures()
{
    Image1 = app::artwork(QStringLiteral(":/fixed-drive.svg"), QSize(97, 97));
    Image2 = app::artwork(QStringLiteral(":/network-drive.svg"), QSize(97, 97));
    Image3 = app::artwork(QStringLiteral(":/folder.svg"), QSize(36, 37));
    ui->SpeedButton1->setIcon(app::artwork(QStringLiteral(":/create-glyph.svg"), QSize(48, 48)));
    ui->SpeedButton2->setIcon(app::artwork(QStringLiteral(":/exit-glyph.svg"), QSize(48, 48)));
}

// The buttons and their menu items share slots, so both ways take the same path. The clicked and
// triggered signals are not sent by setChecked, so setting the boxes and menu marks from code
// starts no handler.
void TForm1::ConnectHandlers()
{
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(ui->CreateDir1, &QAction::triggered, this, &TForm1::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(ui->Exit1, &QAction::triggered, this, &TForm1::SpeedButton2Click);
    connect(ui->English1, &QAction::triggered, this, &TForm1::English1Click);
    connect(ui->French1, &QAction::triggered, this, &TForm1::French1Click);
    connect(ui->about1, &QAction::triggered, this, &TForm1::about1Click);
    connect(ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::ListView1SelectionChanged);
    connect(ui->TreeView1, &app::FolderTreeView::leftClicked, this, &TForm1::TreeView1Click);
    connect(ui->CheckBox3, &QCheckBox::clicked, this, &TForm1::CheckBox3Click);
    // Text typed into the number list is never read: once edited, no entry
    // counts as selected until one is picked from the list again.
    connect(ui->ComboBox2, &QComboBox::activated, ui->ComboBox2->lineEdit(),
            [edit = ui->ComboBox2->lineEdit()] { edit->setModified(false); });
}

void TForm1::SetFonts()
{
    setFont(app::arialFont(16));
    ui->SpeedButton1->setFont(app::arialFont(11));
    ui->SpeedButton2->setFont(app::arialFont(11));
    for (QWidget* option : {static_cast<QWidget*>(ui->CheckBox1), static_cast<QWidget*>(ui->CheckBox2),
                            static_cast<QWidget*>(ui->CheckBox3), static_cast<QWidget*>(ui->ComboBox2)})
        option->setFont(app::arialFont(11));
    ui->ListView1->setFont(app::arialFont(13));
    ui->TreeView1->setFont(app::arialFont(13));
}

// The order matters: the language is loaded before the captions are written, and the icons are in
// their lists before the drive entries ask for them.
void TForm1::FormCreate()
{
    SelectedDrive = -1;
    ui->English1->setChecked(true);
    ui->ComboBox2->setEnabled(false);
    ui->CheckBox1->setChecked(true);
    FillFSeriesList();
    Language = text::English;
    LoadSettings();
    ApplyLanguage();
    LoadImageLists();
    BuildDriveList();
}

// A name's row is the number SpeedButton1Click hands to create::chosenFolders, so the list must
// keep the order of fSeriesNames and hold nothing else.
void TForm1::FillFSeriesList()
{
    QStringList names;
    for (const std::string& name : create::fSeriesNames())
        names << QString::fromStdString(name);
    ui->ComboBox2->addItems(names);
    ui->ComboBox2->setCurrentIndex(0);
}

// The order of the add calls fixes the indexes: 0 is the fixed drive and 1 the network drive,
// which BuildDriveList picks through entry.image.
void TForm1::LoadImageLists()
{
    ImageList1.add(Image1);
    ImageList1.add(Image2);
    ImageList2.add(Image3);
    folderModel_->setPicture(ImageList2.image(0));
}

// Entries are appended without clearing the list, so a second call would double them. The letter
// is stored with each item, which lets later handlers find the drive without parsing the caption.
void TForm1::BuildDriveList()
{
    for (const drives::DriveListEntry& entry : drives::driveListEntries(DriveComboBox1.drives())) {
        auto* item = new QListWidgetItem(QIcon(ImageList1.image(entry.image)), entry.caption);
        item->setToolTip(entry.tooltip);
        item->setData(LetterRole, QChar::fromLatin1(entry.letter));
        ui->ListView1->addItem(item);
    }
}

// A status text already on display is not rewritten; it keeps the language it was written in.
void TForm1::ApplyLanguage()
{
    using text::Table;
    ui->SpeedButton1->setText(Text(Table::ButtonCaptions, 1));
    ui->SpeedButton2->setText(Text(Table::ButtonCaptions, 2));
    ui->File1->setTitle(Text(Table::FileMenuTexts, 1));
    ui->Exit1->setText(Text(Table::FileMenuTexts, 2));
    ui->Actions1->setTitle(Text(Table::ActionsMenuTexts, 1));
    ui->CreateDir1->setText(Text(Table::ActionsMenuTexts, 2));
    ui->Language1->setTitle(Text(Table::LanguageMenuTexts, 1));
    ui->English1->setText(Text(Table::LanguageMenuTexts, 2));
    ui->French1->setText(Text(Table::LanguageMenuTexts, 3));
    ui->help1->setTitle(Text(Table::HelpMenuTexts, 1));
    ui->about1->setText(Text(Table::HelpMenuTexts, 2));
    ui->SpeedButton1->setToolTip(Text(Table::ButtonHints, 1));
    ui->SpeedButton2->setToolTip(Text(Table::ButtonHints, 2));
}

void TForm1::English1Click()
{
    Guarded([this] {
        ui->English1->setChecked(true);
        Language = text::English;
        ApplyLanguage();
    });
}

void TForm1::French1Click()
{
    Guarded([this] {
        ui->French1->setChecked(true);
        Language = text::French;
        ApplyLanguage();
    });
}

// Anything the settings give other than English counts as French.
void TForm1::LoadSettings()
{
    if (settings::readLanguage(environment_.settingsFolder) == text::English) {
        ui->English1->setChecked(true);
        Language = text::English;
    } else {
        ui->French1->setChecked(true);
        Language = text::French;
    }
}

void TForm1::SaveSettings()
{
    settings::writeLanguage(environment_.settingsFolder, Language);
}

void TForm1::FormClose()
{
    SaveSettings();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A handler waiting on a drive ends first (within its time limit); the
    // window closes right after it.
    if (handlerDepth_ > 0) {
        closeRequested_ = true;
        // Ignoring the event keeps the window open until RunDeferred calls close() again at depth
        // 0.
        event->ignore();
        return;
    }
    // Whatever way the window is closed, the settings are written once, and a
    // failure to write them is shown without keeping the program open.
    if (!closed_) {
        // Set before the write, so a failed write is not tried again by a later close event.
        closed_ = true;
        Guarded([this] { FormClose(); });
    }
    event->accept();
}

bool TForm1::event(QEvent* event)
{
    // Only the first activation after start-up counts: coming back from a
    // dialog, the About box or another program reads nothing again.
    if (event->type() == QEvent::WindowActivate && !activatedOnce_) {
        // Set even when the read is put off, so further activations during the wait add nothing.
        activatedOnce_ = true;
        if (handlerDepth_ > 0)
            activationPending_ = true;
        else
            Guarded([this] { FormActivate(); });
    }
    return QMainWindow::event(event);
}

// Both callers in this class wrap it in Guarded, which shows a failed read. Only the listing is
// refreshed; the tree keeps its rows, since FillFolderTree is not called.
void TForm1::FormActivate()
{
    const app::BusyWait wait(environment_.driveTimeLimit);
    DirectoryListBox1.reread(wait.waiting());
}

// Stays outside Guarded: inside it the depth would be at least 1, and closeEvent would put the
// close off.
void TForm1::SpeedButton2Click()
{
    close();
}

// Does nothing until setAboutBox has supplied a box. The depth stays above 0 while the box is
// open, so a close of this window is held until then.
void TForm1::about1Click()
{
    Guarded([this] {
        if (aboutBox_)
            aboutBox_->exec();
    });
}

void TForm1::WriteStatus(const QString& text)
{
    statusText_->setText(text);
}

// The letter of the selected drive, in the case of its caption's first
// character (the two are the same by construction).
char TForm1::SelectedLetter() const
{
    // QListWidget::item gives null for a row that does not exist, -1 included, so no selection
    // yields '\0'.
    const QListWidgetItem* item = ui->ListView1->item(SelectedDrive);
    return item ? item->data(LetterRole).toChar().toLatin1() : '\0';
}

// The first entry is left out: three entries give two rows, while none or one clears the tree.
void TForm1::FillFolderTree()
{
    const QStringList& entries = DirectoryListBox1.entries();
    if (entries.size() < 2) {
        folderModel_->clear();
        return;
    }
    folderModel_->setFolders(entries.mid(1));
}

// Going from row 2 to row 0 first sets SelectedDrive to -1 and empties the tree, then sets 0 and
// fills it. The other order would wipe out the new choice.
void TForm1::ListView1SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The old entry is let go before the new one is taken.
    for (const QModelIndex& index : deselected.indexes())
        ListView1SelectItem(ui->ListView1->item(index.row()), false);
    for (const QModelIndex& index : selected.indexes())
        ListView1SelectItem(ui->ListView1->item(index.row()), true);
}

void TForm1::ListView1SelectItem(QListWidgetItem* item, bool selected)
{
    Guarded([&] {
        if (!selected) {
            folderModel_->clear();
            SelectedDrive = -1;
            return;
        }
        // The choice and its caption are recorded before the drive is read, so if pointAt throws,
        // the drive stays selected and the tree is not filled.
        SelectedDrive = ui->ListView1->row(item);
        WriteStatus(item->text());
        const app::BusyWait wait(environment_.driveTimeLimit);
        DirectoryListBox1.pointAt(item->data(LetterRole).toChar().toLatin1(), wait.waiting());
        FillFolderTree();
    });
}

void TForm1::TreeView1Click()
{
    Guarded([this] {
        // Done here as well as in the deselection handler, because clearSelection sends no signal
        // when nothing was selected.
        folderModel_->clear();
        SelectedDrive = -1;
        ui->ListView1->clearSelection();
    });
}

// Flips the list's state instead of copying the check box's, so the two must start in step and
// each click must arrive exactly once.
void TForm1::CheckBox3Click()
{
    ui->ComboBox2->setEnabled(!ui->ComboBox2->isEnabled());
}

void TForm1::SpeedButton1Click()
{
    Guarded([this] {
        using text::Table;
        if (SelectedDrive < 0) {
            WriteStatus(Text(Table::StatusMessages, 3));
            dialogs_.message(this, environment_.title, Text(Table::StatusMessages, 3));
            return;
        }
        if (!dialogs_.confirm(this, Text(Table::ConfirmQuestion, 1)))
            return;

        const char letter = SelectedLetter();
        const platform::Drive* drive = DriveComboBox1.ofLetter(letter);
        // Thrown into the enclosing Guarded, which shows it and ends the command before anything
        // is created.
        if (drive == nullptr)
            throw platform::IoError(platform::IoCode::NoSuchDrive);
        // Nothing else can happen while the run goes on (no input is taken),
        // so the check boxes and the number list read now are as at their turn.
        QComboBox* numbers = ui->ComboBox2;
        // -1 stands for no usable number: the box is unchecked or the field was edited by hand.
        // Otherwise it is the row picked, so the third entry gives 2.
        const int lastF =
            !ui->CheckBox3->isChecked() || numbers->lineEdit()->isModified() ? -1 : numbers->currentIndex();
        std::vector<std::string> names =
            create::chosenFolders(ui->CheckBox1->isChecked(), ui->CheckBox2->isChecked(), lastF);
        // The lambda limits the life of the wait object to the call itself, so it is gone before
        // any status or box is shown.
        create::RunResult result = [&] {
            const app::BusyWait wait(environment_.driveTimeLimit);
            return DriveComboBox1.call(*drive, create::CreationJob{*drive, std::move(names)}, wait.waiting());
        }();
        // Nothing is painted during a run, so only the last folder's status
        // is ever seen: it is written once, also when a folder failed.
        if (!result.made.empty())
            WriteStatus(QString::fromStdString(create::statusText(letter, result.made.back(), Language)));
        // A failed folder ends the command here: the status line keeps the last folder made, if
        // there was one, the tree is left alone and no completion box appears.
        if (!result.failed.empty())
            throw create::createError(letter, result.failed, Language);

        WriteStatus(Text(Table::StatusMessages, 2));
        // The tree shows the drive the run worked on, read by the run itself.
        DirectoryListBox1.show(letter, std::move(result.rootFolders));
        FillFolderTree();
        // Comes last, when the status line and the tree already hold the new state.
        dialogs_.information(this, Text(Table::StatusMessages, 2));
    });
}
