#pragma once

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QListWidget>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

namespace app {

// Arial at a character height in pixels (fontconfig maps it to a metric twin).
QFont arialFont(int pixels);

// Places a window's frame at the centre of its screen's available area,
// keeping its top-left corner on that area.
void centreOnScreen(QWidget& window);

// The room a window has on its screen, its frame left out: the available
// area less the frame (before the window is mapped, less a frame reckoned
// from the style's title bar).
QSize roomOnScreen(const QWidget& window);

// Opens a window at its size, or at the largest size that fits its screen's
// available area, the frame included, and centres it there.
void fitOnScreen(QWidget& window);

// A drive caption in at most maxLines lines of width pixels: lines break
// only after the blank behind the letter and between the parts of a network
// path (never inside "\\" or a name); what does not fit is elided.
QStringList captionLines(const QString& caption, const QFontMetrics& metrics, int width, int maxLines);

// The drive icons. A click on empty space clears the selection, so the drive
// can be deselected with the mouse; the highlight is hidden while the list
// does not have the focus (the entry stays selected). Every entry takes one
// cell of a fixed grid, its icon on the top row of the cell, its caption in
// at most two lines below.
class DriveListView : public QListWidget {
    Q_OBJECT
public:
    explicit DriveListView(QWidget* parent = nullptr);

    static constexpr int CellWidth = 124;
    static constexpr int CaptionLines = 2;

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void sizeCells();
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

// A check box of the option strip. The strip is laid out for Arial; in a
// wider font (DejaVu Sans, where no font with Arial's metrics is installed)
// its letters are set closer, down to a point, so the caption keeps within
// the box's width and off its frame.
class OptionBox : public QCheckBox {
    Q_OBJECT
public:
    explicit OptionBox(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCaption();

    bool fitting_ = false; // the fitted font is being set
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
