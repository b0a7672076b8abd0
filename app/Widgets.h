#pragma once

#include <QFont>
#include <QListWidget>
#include <QTreeView>
#include <QWidget>

namespace app {

// Arial at a character height in pixels (fontconfig maps it to a metric twin).
QFont arialFont(int pixels);

// Places a window's frame at the centre of its screen's available area.
void centreOnScreen(QWidget& window);

// The drive icons. A click on empty space clears the selection, so the drive
// can be deselected with the mouse; the highlight is hidden while the list
// does not have the focus (the entry stays selected).
class DriveListView : public QListWidget {
    Q_OBJECT
public:
    explicit DriveListView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The folder tree: a flat list of folders drawn with no lines or expand
// buttons, each picture indented like a first-level node. Reports every left
// click inside it, on a folder or on empty space; a double click counts once.
class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeView(QWidget* parent = nullptr);

signals:
    void leftClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
};

// A rounded frame in the face colour, behind a group of options.
class RoundedShape : public QWidget {
    Q_OBJECT
public:
    explicit RoundedShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
