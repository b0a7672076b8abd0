#include "app/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/AboutBox.h"
#include "app/Artwork.h"
#include "app/CommandRunner.h"
#include "app/Dialogs.h"
#include "app/DriveWait.h"
#include "app/Environment.h"
#include "app/FolderTreeView.h"
#include "app/Fonts.h"
#include "app/OptionBox.h"
#include "app/ScreenPlacement.h"
#include "app/TableText.h"
#include "create/CreationJob.h"
#include "create/FolderSets.h"
#include "create/RunTexts.h"
#include "drives/DriveLanes.h"
#include "drives/DriveList.h"
#include "drives/DriveTable.h"
#include "drives/FolderListing.h"
#include "drives/FolderTreeModel.h"
#include "platform/IoError.h"
#include "settings/SettingsStore.h"
#include "text/Text.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QShortcut>
#include <QTranslator>

#include <algorithm>
#include <stdexcept>

namespace {

char driveOfWorkingDirectory(const drives::DriveTable& drives, const std::filesystem::path& workingDirectory)
{
    const platform::Drive* drive = drives.containing(workingDirectory);
    return drive ? drive->letter : 'c';
}

// The drive list keeps each entry's drive letter here.
constexpr int LetterRole = Qt::UserRole;

// The machine's drives; none when they cannot be read, and why in failure.
std::vector<platform::Drive> readDrives(const app::Environment& environment, platform::IoCode& failure)
{
    if (!environment.readDrives)
        return {};
    try {
        return environment.readDrives();
    } catch (const platform::IoError& e) {
        failure = e.code();
        return {};
    }
}

} // namespace

struct MainWindow::State {
    State(app::Environment given, MainWindow& window);

    app::Environment environment;              // what the window takes from the machine
    app::Dialogs dialogs;                      // the one way message boxes are shown
    app::CommandRunner commands;               // runs the commands one at a time, shows their failures
    platform::IoCode drivesUnread{};           // why the drives could not be read; None when they were
    settings::SettingsStore settings;          // the settings file, read and written within the time limit
    drives::DriveTable drives;                 // the machine's drives, read once
    drives::DriveLanes lanes;                  // the calls on each drive of the table, each on its drive's own thread
    drives::FolderListing listing;             // the listed drive's root folders, read when asked
    QPixmap fixedDrivePicture;                 // the fixed-drive picture, copied into the drive icons
    QPixmap networkDrivePicture;               // the network-drive picture, likewise
    QPixmap folderPicture;                     // the folder picture, copied into the folder icons
    app::ImageList driveIcons{QSize(96, 96)};  // fixed drive (0), network drive (1)
    app::ImageList folderIcons{QSize(36, 37)}; // the folder (0)
    QTranslator qtTexts;                       // Qt's own texts in French, loaded when first needed
    std::unique_ptr<AboutBox> ownAboutBox;     // made at the first Help > About when none was given
};

MainWindow::State::State(app::Environment given, MainWindow& window)
    : environment(std::move(given)),
      dialogs(environment.dialogRunner),
      commands([this, &window](const QString& message) { dialogs.error(&window, environment.title, message); }),
      settings(environment.settingsFolder, environment.settingsFolderFailure),
      drives(readDrives(environment, drivesUnread)),
      lanes(drives),
      listing(lanes, driveOfWorkingDirectory(drives, environment.workingDirectory))
{}

MainWindow::MainWindow(app::Environment environment, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::MainWindow>()),
      state_(std::make_unique<State>(std::move(environment), *this)),
      folderModel_(new drives::FolderTreeModel(this))
{
    // The window's font first, so the form's widgets take it as they are made.
    setFont(app::arialFont(16));
    ui_->setupUi(this);
    makeFolderSetBoxes();
    setFonts();
    finishLayout();
    loadPictures();
    connectHandlers();

    state_->commands.run([this] { startUp(); });

    fitOnScreen();
}

MainWindow::~MainWindow() = default;

// On a screen too small for the whole window (a small screen at 200 %), the
// panes give way, the folder tree first, down to a row each, so that the
// menus, the tool bar, the option strip, the drive icons with their captions
// and the status line stay on the screen.
void MainWindow::fitOnScreen()
{
    const QSize least = minimumSizeHint();
    int excess = least.height() - app::roomOnScreen(*this).height();
    if (excess > 0) {
        const int freed = excess;
        const std::pair<QWidget*, int> panes[] = {{ui_->folderTree, ui_->folderTree->iconSize().height() + 4},
                                                  {ui_->driveList, ui_->driveList->iconSize().height() / 2}};
        for (const auto& [pane, floor] : panes) {
            const int height = std::max(floor, pane->minimumHeight() - excess);
            excess -= pane->minimumHeight() - height;
            pane->setMinimumHeight(height);
        }
        setMinimumSize(least.width(), least.height() - (freed - std::max(excess, 0)));
    }
    app::fitOnScreen(*this);
}

QString MainWindow::statusText() const
{
    return statusText_->text();
}

QString MainWindow::text(text::Table table, int item) const
{
    return app::tableText(table, language_, item);
}

void MainWindow::setFonts()
{
    ui_->createButton->setFont(app::arialFont(11));
    ui_->exitButton->setFont(app::arialFont(11));
    for (const create::FolderSet& set : create::folderSets())
        folderSetBox(set).setFont(app::arialFont(11));
    for (QWidget* option : {static_cast<QWidget*>(ui_->fSeriesBox), static_cast<QWidget*>(ui_->lastFNumber)})
        option->setFont(app::arialFont(11));
    ui_->driveList->setFont(app::arialFont(13));
    ui_->folderTree->setFont(app::arialFont(13));
}

// The check box of each fixed folder set, in the frame the form gives the set,
// as the F-series box sits in its own; in the Tab order, the sets in the
// table's order, then the F-series and its number list.
void MainWindow::makeFolderSetBoxes()
{
    QWidget* previous = nullptr;
    for (const create::FolderSet& set : create::folderSets()) {
        const QString key = QString::fromUtf8(set.key.data(), static_cast<int>(set.key.size()));
        const auto* frame = ui_->optionStrip->findChild<QWidget*>(key + QStringLiteral("Frame"));
        if (frame == nullptr)
            throw std::logic_error("the form has no frame for a folder set");
        auto* box = new app::OptionBox(ui_->optionStrip);
        box->setObjectName(key + QStringLiteral("Box"));
        box->setText(QString::fromUtf8(set.caption.data(), static_cast<int>(set.caption.size())));
        box->setGeometry(frame->x() + 8, frame->y() + 9, frame->width() - 11, 17);
        if (previous != nullptr)
            QWidget::setTabOrder(previous, box);
        previous = box;
    }
    if (previous != nullptr)
        QWidget::setTabOrder(previous, ui_->fSeriesBox);
    QWidget::setTabOrder(ui_->fSeriesBox, ui_->lastFNumber);
}

void MainWindow::finishLayout()
{
    ui_->fSeriesBox->setText(
        QString::fromUtf8(create::FSeriesCaption.data(), static_cast<int>(create::FSeriesCaption.size())));
    statusText_ = new QLabel(ui_->statusLine);
    ui_->statusLine->addWidget(statusText_, 1);
    ui_->folderTree->setModel(folderModel_);
    ui_->paneSplitter->setStretchFactor(1, 1);
    ui_->paneSplitter->setSizes({130, 300});
    // The window never gets narrower than the tool bar and the option strip,
    // whose controls stand where the form puts them.
    for (QWidget* strip : {ui_->toolBar, ui_->optionStrip})
        strip->setMinimumWidth(strip->childrenRect().right() + 1);
    QPalette strip = ui_->optionStrip->palette();
    strip.setColor(QPalette::Window, strip.color(QPalette::Dark));
    ui_->optionStrip->setPalette(strip);
    auto* languages = new QActionGroup(this);
    languages->addAction(ui_->englishAction);
    languages->addAction(ui_->frenchAction);
}

void MainWindow::loadPictures()
{
    state_->fixedDrivePicture = app::artwork(QStringLiteral(":/fixed-drive.svg"), QSize(97, 97));
    state_->networkDrivePicture = app::artwork(QStringLiteral(":/network-drive.svg"), QSize(97, 97));
    state_->folderPicture = app::artwork(QStringLiteral(":/folder.svg"), QSize(36, 37));
    ui_->createButton->setIcon(app::artwork(QStringLiteral(":/create-glyph.svg"), QSize(48, 48)));
    ui_->exitButton->setIcon(app::artwork(QStringLiteral(":/exit-glyph.svg"), QSize(48, 48)));
}

void MainWindow::connectHandlers()
{
    connect(ui_->createButton, &QToolButton::clicked, this, &MainWindow::createFolders);
    connect(ui_->createAction, &QAction::triggered, this, &MainWindow::createFolders);
    connect(ui_->exitButton, &QToolButton::clicked, this, &MainWindow::exitProgram);
    connect(ui_->exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(ui_->englishAction, &QAction::triggered, this, &MainWindow::chooseEnglish);
    connect(ui_->frenchAction, &QAction::triggered, this, &MainWindow::chooseFrench);
    connect(ui_->aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui_->driveList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::driveSelectionChanged);
    connect(ui_->folderTree, &app::FolderTreeView::leftClicked, this, &MainWindow::folderTreeClicked);
    connect(ui_->fSeriesBox, &QCheckBox::clicked, this, &MainWindow::fSeriesBoxClicked);
    // Keys beyond the described ones: Ctrl+Q quits, F6 takes the focus to the
    // drive list (the arrows then select) and on to the folder tree, which
    // stay out of the Tab order.
    ui_->exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, &MainWindow::switchPane);
    // Text typed into the number list is never read: once edited, no entry
    // counts as selected until one is picked from the list again. The combo
    // box would take typed text that names an entry as a pick when its field
    // loses the focus (to the confirmation box, say) or completes it: neither
    // is let happen.
    QLineEdit* typed = ui_->lastFNumber->lineEdit();
    ui_->lastFNumber->setCompleter(nullptr);
    disconnect(typed, &QLineEdit::editingFinished, ui_->lastFNumber, nullptr);
    connect(ui_->lastFNumber, &QComboBox::activated, typed, [typed] { typed->setModified(false); });
}

// The window's first state: the option strip's defaults, the language of the
// settings file, the pictures and the drives. A failure stops it where it
// happened and the window opens in the state reached; a settings file that
// cannot be read or made is reported on its own and costs the session its
// language only (English), never the drives.
void MainWindow::startUp()
{
    selectedDrive_ = -1;
    ui_->englishAction->setChecked(true);
    ui_->lastFNumber->setEnabled(false);
    for (const create::FolderSet& set : create::folderSets())
        folderSetBox(set).setChecked(set.chosenAtStart);
    fillFSeriesList();
    language_ = text::English;
    state_->commands.run([this] { language_ = readSettings(); });
    applyLanguage(language_);
    loadImageLists();
    buildDriveList();
}

void MainWindow::fillFSeriesList()
{
    QStringList names;
    for (const std::string& name : create::fSeriesNames())
        names << QString::fromStdString(name);
    ui_->lastFNumber->addItems(names);
    ui_->lastFNumber->setCurrentIndex(0);
}

void MainWindow::loadImageLists()
{
    state_->driveIcons.add(state_->fixedDrivePicture);
    state_->driveIcons.add(state_->networkDrivePicture);
    state_->folderIcons.add(state_->folderPicture);
    folderModel_->setPicture(state_->folderIcons.image(0));
}

// Drives that could not be read are this step's failure.
void MainWindow::buildDriveList()
{
    if (state_->drivesUnread != platform::IoCode::None)
        throw platform::IoError(state_->drivesUnread);
    for (const drives::DriveListEntry& entry : drives::driveListEntries(state_->drives.drives())) {
        auto* item = new QListWidgetItem(QIcon(state_->driveIcons.image(entry.image)), entry.caption);
        item->setToolTip(entry.caption + u'\n' + entry.mountPoint);
        item->setData(Qt::AccessibleDescriptionRole, entry.mountPoint);
        item->setData(LetterRole, QChar::fromLatin1(entry.letter));
        ui_->driveList->addItem(item);
    }
}

// Everything the language changes, at once: the captions, the check mark,
// the names screen readers read, and Qt's own texts (a field's context menu,
// say), from Qt's translation when it is installed.
void MainWindow::applyLanguage(text::LanguageId language)
{
    using text::Table;
    language_ = language;
    (language == text::English ? ui_->englishAction : ui_->frenchAction)->setChecked(true);
    ui_->createButton->setText(text(Table::ButtonCaptions, 1));
    ui_->exitButton->setText(text(Table::ButtonCaptions, 2));
    ui_->fileMenu->setTitle(text(Table::FileMenuTexts, 1));
    ui_->exitAction->setText(text(Table::FileMenuTexts, 2));
    ui_->actionsMenu->setTitle(text(Table::ActionsMenuTexts, 1));
    ui_->createAction->setText(text(Table::ActionsMenuTexts, 2));
    ui_->languageMenu->setTitle(text(Table::LanguageMenuTexts, 1));
    ui_->englishAction->setText(text(Table::LanguageMenuTexts, 2));
    ui_->frenchAction->setText(text(Table::LanguageMenuTexts, 3));
    ui_->helpMenu->setTitle(text(Table::HelpMenuTexts, 1));
    ui_->aboutAction->setText(text(Table::HelpMenuTexts, 2));
    ui_->createButton->setToolTip(text(Table::ButtonHints, 1));
    ui_->exitButton->setToolTip(text(Table::ButtonHints, 2));

    ui_->driveList->setAccessibleName(text(Table::AccessibleNames, 1));
    ui_->folderTree->setAccessibleName(text(Table::AccessibleNames, 2));
    ui_->lastFNumber->setAccessibleName(text(Table::AccessibleNames, 3));
    ui_->lastFNumber->lineEdit()->setAccessibleName(text(Table::AccessibleNames, 3));

    const bool french = language == text::French;
    if (french && state_->qtTexts.isEmpty()) {
        // Qt's own folder, else one beside the program (where a build for
        // Windows would put it); without either Qt's texts stay English.
        const QLocale locale(QLocale::French);
        if (!state_->qtTexts.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            (void)state_->qtTexts.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                       QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    }
    if (french && !state_->qtTexts.isEmpty())
        QCoreApplication::installTranslator(&state_->qtTexts);
    else
        QCoreApplication::removeTranslator(&state_->qtTexts);
}

// A language chosen by the user is written at close, whatever the file held.
void MainWindow::chooseEnglish()
{
    state_->commands.run([this] {
        applyLanguage(text::English);
        settingsKnown_ = true;
    });
}

void MainWindow::chooseFrench()
{
    state_->commands.run([this] {
        applyLanguage(text::French);
        settingsKnown_ = true;
    });
}

// The language the settings file holds. The settings folder may be on a
// share that stops answering: it is waited on as a drive is.
text::LanguageId MainWindow::readSettings()
{
    const app::DriveWait wait = waitOnDrive();
    const text::LanguageId language =
        state_->settings.read(wait.waiting()) == text::English ? text::English : text::French;
    settingsKnown_ = true;
    return language;
}

void MainWindow::saveSettings()
{
    const app::DriveWait wait = waitOnDrive();
    state_->settings.write(language_, wait.waiting());
}

// The one way the window waits on a drive (or on the settings folder).
app::DriveWait MainWindow::waitOnDrive() const
{
    return app::DriveWait(state_->commands, state_->environment.driveTimeLimit);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A handler waiting on a drive ends first (within its time limit; a
    // creation run stops after the folder in hand); the window closes right
    // after it.
    if (state_->commands.busy()) {
        state_->commands.deferClose([this] { close(); });
        event->ignore();
        return;
    }
    // Whatever way the window is closed, the settings are written once, and a
    // failure to write them is shown without keeping the program open. A file
    // that could not be read is left as it is: the window's English would
    // replace a choice it never saw.
    if (!closeHandled_) {
        closeHandled_ = true;
        if (settingsKnown_)
            state_->commands.run([this] { saveSettings(); });
    }
    event->accept();
}

bool MainWindow::event(QEvent* event)
{
    // Only the first activation after start-up counts: coming back from a
    // dialog, the About box or another program reads nothing again.
    if (event->type() == QEvent::WindowActivate && !activatedOnce_) {
        activatedOnce_ = true;
        state_->commands.deferActivation([this] { readListedDrive(); });
    }
    return QMainWindow::event(event);
}

// The first activation reads the listed drive's root; the tree is left as it is.
void MainWindow::readListedDrive()
{
    const app::DriveWait wait = waitOnDrive();
    state_->listing.reread(wait.waiting());
}

void MainWindow::exitProgram()
{
    // Asked for by a screen reader, the close (and the settings written at
    // it) comes once its call is answered.
    state_->commands.outsideAssistiveCalls([this] { close(); });
}

// The boxes open are answered as by their close box (a question with its
// "no"), then the window closes as on a close request from the window
// manager, which the boxes would otherwise hold back; nobody may be there
// to answer a box that would come after.
void MainWindow::closeOnRequest()
{
    state_->commands.endUnattended();
    for (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != this;) {
        box->close();
        QWidget* next = QApplication::activeModalWidget();
        if (next == box)
            break;
        box = next;
    }
    close();
}

void MainWindow::showAbout()
{
    state_->commands.run([this] {
        // Made when first asked for, not before the window's first paint.
        if (!aboutBox_) {
            state_->ownAboutBox = std::make_unique<AboutBox>();
            aboutBox_ = state_->ownAboutBox.get();
        }
        aboutBox_->showIn(language_);
    });
}

void MainWindow::writeStatus(const QString& text)
{
    statusText_->setText(text);
}

// The letter of the selected drive, in the case of its caption's first
// character (the two are the same by construction).
char MainWindow::selectedLetter() const
{
    const QListWidgetItem* item = ui_->driveList->item(selectedDrive_);
    return item ? item->data(LetterRole).toChar().toLatin1() : '\0';
}

void MainWindow::fillFolderTree()
{
    const QStringList& entries = state_->listing.entries();
    if (entries.isEmpty()) {
        folderModel_->clear();
        return;
    }
    folderModel_->setFolders(entries);
}

void MainWindow::driveSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The old entry is let go before the new one is taken.
    if (!deselected.indexes().isEmpty())
        state_->commands.run([this] { deselectDrive(); });
    for (const QModelIndex& index : selected.indexes())
        state_->commands.run([this, item = ui_->driveList->item(index.row())] { selectDrive(item); });
}

// The drive is chosen and its caption shown before its root is read, so a
// drive that cannot be entered stays selected with an empty tree.
void MainWindow::selectDrive(QListWidgetItem* item)
{
    selectedDrive_ = ui_->driveList->row(item);
    writeStatus(item->text());
    const app::DriveWait wait = waitOnDrive();
    state_->listing.pointAt(item->data(LetterRole).toChar().toLatin1(), wait.waiting());
    fillFolderTree();
}

void MainWindow::deselectDrive()
{
    folderModel_->clear();
    selectedDrive_ = -1;
}

void MainWindow::folderTreeClicked()
{
    state_->commands.run([this] {
        deselectDrive();
        ui_->driveList->clearSelection();
    });
}

void MainWindow::switchPane()
{
    if (ui_->driveList->hasFocus()) {
        ui_->folderTree->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    ui_->driveList->setFocus(Qt::ShortcutFocusReason);
    // Without a chosen drive the first arrow chooses the first one.
    if (ui_->driveList->selectedItems().isEmpty())
        ui_->driveList->selectionModel()->clearCurrentIndex();
}

void MainWindow::fSeriesBoxClicked()
{
    ui_->lastFNumber->setEnabled(!ui_->lastFNumber->isEnabled());
}

void MainWindow::createFolders()
{
    state_->commands.run([this] {
        if (noDriveSelected() || !state_->dialogs.confirm(this, text(text::Table::ConfirmQuestion, 1)))
            return;
        const char letter = selectedLetter();
        if (std::optional<create::RunResult> result = runCreation(letter, chosenFolders()))
            reportRun(letter, std::move(*result));
    });
}

// Without a selected drive the run only asks for one: true then.
bool MainWindow::noDriveSelected()
{
    if (selectedDrive_ >= 0)
        return false;
    writeStatus(text(text::Table::StatusMessages, 3));
    state_->dialogs.message(this, state_->environment.title, text(text::Table::StatusMessages, 3));
    return true;
}

// Nothing else can happen while the run goes on (no input is taken), so the
// check boxes and the number list read now are as at their turn. Only an
// entry picked from the number list counts, never typed text.
std::vector<std::string> MainWindow::chosenFolders() const
{
    const QComboBox* numbers = ui_->lastFNumber;
    const int lastF = !ui_->fSeriesBox->isChecked() || numbers->lineEdit()->isModified() ? -1 : numbers->currentIndex();
    return create::chosenFolders([this](const create::FolderSet& set) { return folderSetBox(set).isChecked(); }, lastF);
}

// The check box of a folder set, in the form's option strip.
QCheckBox& MainWindow::folderSetBox(const create::FolderSet& set) const
{
    auto* box = ui_->optionStrip->findChild<QCheckBox*>(
        QString::fromUtf8(set.key.data(), static_cast<int>(set.key.size())) + QStringLiteral("Box"));
    if (box == nullptr)
        throw std::logic_error("the form has no check box for a folder set");
    return *box;
}

// The run on its drive's lane. While it waits on its drive, the status line
// shows the folder in hand; once it is over, the status line is as before
// (the report writes the last folder made). Nothing when a close asked for
// meanwhile stopped it: what was made stays, and nothing more is shown.
std::optional<create::RunResult> MainWindow::runCreation(char letter, const std::vector<std::string>& names)
{
    app::DriveWait wait = waitOnDrive();
    wait.showProgress(*statusText_, [letter, &names, language = language_](unsigned inHand) {
        return inHand < names.size() ? QString::fromStdString(create::statusText(letter, names[inHand], language))
                                     : QString();
    });
    create::RunResult result = state_->lanes.call(letter, create::CreationJob{names}, wait.waiting());
    if (wait.closeAsked())
        return std::nullopt;
    return result;
}

// A run paints nothing while its drive answers at once, so the last folder's
// status is written once at the end, when the run stopped short; a complete
// run's completion text would replace it before any paint. A complete run
// shows the drive it worked on, as the run itself read it.
void MainWindow::reportRun(char letter, create::RunResult result)
{
    if (!result.made.empty() && !result.complete())
        writeStatus(QString::fromStdString(create::statusText(letter, result.made.back(), language_)));
    create::throwFailure(letter, result, language_);

    writeStatus(text(text::Table::StatusMessages, 2));
    state_->listing.takeReading(letter, std::move(result.rootFolders));
    fillFolderTree();
    state_->dialogs.information(this, text(text::Table::StatusMessages, 2));
}
