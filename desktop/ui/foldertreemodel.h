#pragma once

// One side's folder hierarchy as a read-only, five-column item model: folder,
// status, counterpart, files and size. The root folder is the single
// top-level row. A new tree replaces the old one with a full reset; the model
// shares the tree it shows, so the tree outlives the controller's next one.

#include "controllerrecords.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace qv::ui {

// "Exact Match", "Superset (+3)", "Subset (-3)", "Diverged",
// "1 matched subfolder", "4 matched subfolders" or "Unique".
QString treeStatusText(const TreeNodeStatus &status);

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { FolderColumn = 0, StatusColumn, CounterpartColumn, FilesColumn, SizeColumn, ColumnCount };
    // Further roles, answered in every column.
    enum Role { NodeIdRole = Qt::UserRole + 1, RelativePathRole = Qt::UserRole + 2, StatusKindRole = Qt::UserRole + 3 };

    explicit FolderTreeModel(QObject *parent = nullptr);
    ~FolderTreeModel() override;

    void setRootNode(std::shared_ptr<HierarchyTreeNode> root);

    std::shared_ptr<HierarchyTreeNode> nodeForIndex(const QModelIndex &index) const;
    // Column-0 indexes; invalid when no row has that id or path. The empty
    // path is the root's, found through its id "root".
    QModelIndex indexForNodeId(const QString &id) const;
    QModelIndex indexForRelativePath(const QString &relativePath) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // One per node. All wrappers of a tree live in one array, and the
    // children of a node lie side by side in it, in the node's child order.
    struct ItemWrapper {
        std::shared_ptr<HierarchyTreeNode> node;
        ItemWrapper *parent = nullptr;
        int row = 0;
        std::size_t firstChild = 0;
        std::size_t childCount = 0;
    };

    // Enters `wrapper` (already holding its node, parent and row) in both
    // hashes, then places its children and builds them, depth first.
    void buildWrappers(ItemWrapper *wrapper);
    const ItemWrapper *child(const ItemWrapper *parent, std::size_t row) const;
    QModelIndex indexForWrapper(const ItemWrapper *wrapper, int column) const;
    static const ItemWrapper *wrapperOf(const QModelIndex &index);
    // The status icon of `kind`; painted once per kind and colour, since a
    // view asks for it on every row it paints.
    QIcon statusIcon(TreeStatusKind kind) const;

    std::shared_ptr<HierarchyTreeNode> rootNode;
    // The root's wrapper is the first; empty without a tree.
    std::vector<ItemWrapper> wrappers;
    std::size_t placedWrappers = 0;
    QHash<QString, ItemWrapper *> wrappersById;
    QHash<QString, ItemWrapper *> wrappersByPath;

    struct PaintedIcon {
        QColor color;
        QIcon icon;
    };
    mutable std::array<PaintedIcon, 6> m_statusIcons;
};

} // namespace qv::ui
