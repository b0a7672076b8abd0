#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

namespace drives {

// The folders shown in the folder tree: one flat row per name, each with the
// folder picture. Filled in one go, so a root with many folders costs one
// relayout, not one per folder.
class FolderTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    void setPicture(const QPixmap& picture);
    void setFolders(QStringList names);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // No column title: the tree shows none, so a screen reader reads none.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList names_;
    QIcon picture_; // the same picture, selected or not
};

} // namespace drives
