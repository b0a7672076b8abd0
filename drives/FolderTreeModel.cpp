/*
 * Feeds a flat list of names to a view: setFolders swaps the whole list inside one model reset,
 * and data answers each row from it with the one shared picture.
 */
#include "drives/FolderTreeModel.h"

namespace drives {

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractListModel(parent) {}

void FolderTreeModel::setPicture(const QPixmap& picture)
{
    picture_ = QIcon();
    // A null picture leaves the icon null, so data then gives no decoration.
    if (!picture.isNull()) {
        picture_.addPixmap(picture, QIcon::Normal);
        // Set for Selected too, or Qt would tint the picture on a selected row.
        picture_.addPixmap(picture, QIcon::Selected);
    }
}

void FolderTreeModel::setFolders(QStringList names)
{
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

void FolderTreeModel::clear()
{
    // Spares attached views a reset when there is nothing to remove.
    if (names_.isEmpty())
        return;
    setFolders({});
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= names_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return names_.at(index.row());
    case Qt::DecorationRole: return picture_.isNull() ? QVariant() : QVariant(picture_);
    default: return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QVariant FolderTreeModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

} // namespace drives
