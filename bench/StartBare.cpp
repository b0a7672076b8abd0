// A bare main window with the same kinds of widgets as the program's, to
// its first paint: what any Qt window of this shape costs to start.

#include "bench/StartExit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Fills a main window with fixed sample contents, shows it and lets the event loop run until
// ExitAtFirstPaint ends the process from inside it. The widgets made with new belong to a Qt
// parent, so none is deleted here. Status 0 means the first paint came, 3 that none came within 30
// seconds.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(640, 480);
    for (const char* title : {"File", "Actions", "Language", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));

    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* tools = new QWidget(central);
    auto* toolsLayout = new QHBoxLayout(tools);
    for (const char* text : {"Create", "Quit"}) {
        auto* button = new QToolButton(tools);
        button->setText(QString::fromLatin1(text));
        button->setAutoRaise(true);
        toolsLayout->addWidget(button);
    }
    layout->addWidget(tools);
    auto* options = new QWidget(central);
    auto* optionsLayout = new QHBoxLayout(options);
    for (const char* text : {"One", "Two", "Three"})
        optionsLayout->addWidget(new QCheckBox(QString::fromLatin1(text), options));
    auto* numbers = new QComboBox(options);
    numbers->setEditable(true);
    numbers->addItem(QStringLiteral("F001"));
    optionsLayout->addWidget(numbers);
    layout->addWidget(options);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    auto* drives = new QListWidget(splitter);
    drives->setViewMode(QListView::IconMode);
    drives->addItem(QStringLiteral("c: []"));
    auto* folders = new QTreeView(splitter);
    // A view does not take ownership of its model, so the window is made its parent.
    auto* model = new QStandardItemModel(&window);
    model->appendRow(new QStandardItem(QStringLiteral("Folder")));
    folders->setModel(model);
    folders->setHeaderHidden(true);
    // Being children of the splitter, both views are already in it; adding them again only moves
    // each to the end, which leaves the list above the tree.
    splitter->addWidget(drives);
    splitter->addWidget(folders);
    layout->addWidget(splitter);
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("Ready"));

    // The event filter must be in place before the loop delivers the first paint, or that paint
    // would go unseen.
    bench::ExitAtFirstPaint exit(window);
    window.show();
    // The queued exit needs this loop to run; it leaves through _Exit, so the destructors of
    // main's locals do not run.
    return application.exec();
}
