#pragma once

#include <QTreeView>

namespace app {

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

} // namespace app
