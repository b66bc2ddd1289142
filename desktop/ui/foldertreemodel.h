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
#include <optional>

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
    // path is the root's, found through its id "root". Of several rows with
    // one id or path, the last in depth-first order is found.
    QModelIndex indexForNodeId(const QString &id) const;
    QModelIndex indexForRelativePath(const QString &relativePath) const;
    // Column-0 indexes, parents first: the root and every folder reached from
    // it through folders that contain matched subfolders (the matched folders
    // below such chains are not in it).
    QModelIndexList matchedChains() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // One per node, made only when a view (or a lookup) first reaches it: a
    // node's wrapper makes the wrappers of all its children at once, in the
    // node's child order, the first time one of them is asked for, and they
    // stay where they are until the next tree (an index points at its
    // wrapper). A large tree of which the view shows a few levels is so never
    // wrapped whole.
    struct ItemWrapper {
        std::shared_ptr<HierarchyTreeNode> node;
        ItemWrapper *parent = nullptr;
        int row = 0;
        int childCount = 0;
        // Null until made; then childCount of them.
        std::unique_ptr<ItemWrapper[]> children;
    };

    void wrapChildren(ItemWrapper *wrapper) const;
    const ItemWrapper *child(const ItemWrapper *parent, int row) const;
    // Whether ids and paths follow the tree's shape, as the controller's trees
    // do: each folder's path lies under its parent's ("a/b" under "a", any
    // path under the empty one) and its id is the one its path gives ("root"
    // for the empty path, else "/" and the path). Worked out once per tree.
    bool pathsFollowTree() const;
    // In such a tree: the last wrapper, depth first, with that path, found by
    // following the path down from the root.
    const ItemWrapper *walkToPath(QStringView relativePath) const;
    // Wraps the whole tree and fills both lookup tables, once per tree, for
    // trees whose paths do not follow their shape.
    void indexAll() const;
    void indexBelow(ItemWrapper *wrapper) const;
    void collectMatchedChains(ItemWrapper *wrapper, QModelIndexList &opened) const;
    QModelIndex indexForWrapper(const ItemWrapper *wrapper, int column) const;
    static const ItemWrapper *wrapperOf(const QModelIndex &index);
    // The status icon of `kind`; painted once per kind and colour, since a
    // view asks for it on every row it paints.
    QIcon statusIcon(TreeStatusKind kind) const;

    // Holds the tree through its node; null without a tree.
    std::unique_ptr<ItemWrapper> rootWrapper;
    // Unknown until the first lookup.
    mutable std::optional<bool> followsTree;
    // Filled by indexAll().
    mutable bool indexed = false;
    mutable QHash<QString, ItemWrapper *> wrappersById;
    mutable QHash<QString, ItemWrapper *> wrappersByPath;

    struct PaintedIcon {
        QColor color;
        QIcon icon;
    };
    mutable std::array<PaintedIcon, 6> m_statusIcons;
};

} // namespace qv::ui
