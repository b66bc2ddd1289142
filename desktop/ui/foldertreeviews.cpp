#include "foldertreeviews.h"

#include "foldertreemodel.h"

#include <QHeaderView>
#include <QTreeView>

namespace qv::ui {

void setFolderColumnResizeModes(QTreeView *view)
{
    QHeaderView *header = view->header();
    header->setSectionResizeMode(FolderTreeModel::FolderColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FolderTreeModel::StatusColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FolderTreeModel::CounterpartColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(FolderTreeModel::FilesColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FolderTreeModel::SizeColumn, QHeaderView::ResizeToContents);
    header->setResizeContentsPrecision(kMeasuredContentRows);
}

void configureFolderTreeView(QTreeView *view)
{
    view->setAlternatingRowColors(true);
    view->setUniformRowHeights(true);
    view->setAnimated(true);
    view->setExpandsOnDoubleClick(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setStretchLastSection(false);
    setFolderColumnResizeModes(view);
    view->setColumnWidth(FolderTreeModel::CounterpartColumn, 150);
}

void expandFolders(QTreeView *view, const QModelIndexList &parentsFirst)
{
    if (parentsFirst.isEmpty())
        return;
    const bool animated = view->isAnimated();
    view->setAnimated(false);
    view->collapse(parentsFirst.first());
    for (auto index = parentsFirst.crbegin(); index != parentsFirst.crend(); ++index)
        view->expand(*index);
    view->setAnimated(animated);
}

} // namespace qv::ui
