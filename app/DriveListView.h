#pragma once

#include <QListWidget>

namespace app {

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

} // namespace app
