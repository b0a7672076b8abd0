#include "app/FolderTreeView.h"

#include <QMouseEvent>

namespace app {

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeView(parent) {}

void FolderTreeView::mousePressEvent(QMouseEvent* event)
{
    // A double click arrives as press, release, double-click, release: only
    // the first press is a click.
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
    QTreeView::mousePressEvent(event);
}

void FolderTreeView::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

} // namespace app
