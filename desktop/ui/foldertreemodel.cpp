/*
 * Presents a tree of folder nodes to Qt views, with the tree's root as the one top-level row. Each
 * node gets a wrapper that knows its parent and row, and model indexes carry a pointer to it;
 * wrappers are made one level at a time, when a view or a search first reaches them. Lookups by id
 * or path walk down the tree when its ids and paths follow its structure, and otherwise fall back
 * to hash tables over the whole tree. setRootNode drops all of this together, inside a model
 * reset.
 */
#include "foldertreemodel.h"

#include "platform/platform.h"
#include "theme.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QVarLengthArray>

namespace qv::ui {

namespace {

// An int, so that it converts straight into the QVariant that data and headerData return.
constexpr int kRightAligned = Qt::AlignRight | Qt::AlignVCenter;

QString statusTextOf(const HierarchyTreeNode &node)
{
    return treeStatusText(node.status);
}

} // namespace

// The count matters for three kinds: a superset with 3 reads "Superset (+3)", a subset with 3
// "Subset (-3)", and matched subfolders use it to choose singular or plural.
QString treeStatusText(const TreeNodeStatus &status)
{
    switch (status.kind) {
    case TreeStatusKind::ExactMatch: return QStringLiteral("Exact Match");
    case TreeStatusKind::Superset: return QStringLiteral("Superset (+%1)").arg(status.count);
    case TreeStatusKind::Subset: return QStringLiteral("Subset (-%1)").arg(status.count);
    case TreeStatusKind::Diverged: return QStringLiteral("Diverged");
    case TreeStatusKind::ContainsMatches:
        return status.count == 1 ? QStringLiteral("1 matched subfolder")
                                 : QStringLiteral("%1 matched subfolders").arg(status.count);
    // Leaves the switch for the shared return below, which also catches a value outside the enum.
    case TreeStatusKind::Unique: break;
    }
    return QStringLiteral("Unique");
}

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

FolderTreeModel::~FolderTreeModel() = default;

// A null root leaves the model empty. The hash tables and all indexes handed out point into the
// wrappers, so they must go out of use together: the tables are cleared here, and the reset tells
// views to drop their indexes.
void FolderTreeModel::setRootNode(std::shared_ptr<HierarchyTreeNode> root)
{
    beginResetModel();
    wrappersById.clear();
    wrappersByPath.clear();
    indexed = false;
    followsTree.reset();
    rootWrapper.reset();
    if (root) {
        rootWrapper = std::make_unique<ItemWrapper>();
        // Read before the move below, which leaves `root` null.
        rootWrapper->childCount = int(root->children.size());
        rootWrapper->node = std::move(root);
    }
    endResetModel();
}

// Makes the wrappers of one level, once. The array is never resized afterwards, so its addresses
// can live in model indexes and hash tables. Each child's count is stored now, so rowCount and
// hasChildren answer without wrapping the next level. The node's child list must keep the length
// it had when its wrapper was made.
void FolderTreeModel::wrapChildren(ItemWrapper *wrapper) const
{
    if (wrapper->children || wrapper->childCount == 0)
        return;
    const QList<std::shared_ptr<HierarchyTreeNode>> &nodes = wrapper->node->children;
    wrapper->children = std::make_unique<ItemWrapper[]>(std::size_t(wrapper->childCount));
    for (int row = 0; row < wrapper->childCount; ++row) {
        ItemWrapper &made = wrapper->children[std::size_t(row)];
        made.node = nodes.at(row);
        made.parent = wrapper;
        made.row = row;
        made.childCount = int(made.node->children.size());
    }
}

// Does not check `row`: the caller must pass 0 to childCount - 1, as index does.
const FolderTreeModel::ItemWrapper *FolderTreeModel::child(const ItemWrapper *parent, int row) const
{
    // Wrappers are made on demand behind a const interface; the tree they
    // wrap stays as it is.
    auto *wrapper = const_cast<ItemWrapper *>(parent);
    wrapChildren(wrapper);
    return &wrapper->children[std::size_t(row)];
}

namespace {

// `path` lies under `parentPath`: any non-empty path under the empty one,
// else the parent's path, a "/" and more.
bool liesUnder(QStringView path, QStringView parentPath)
{
    if (parentPath.isEmpty())
        return !path.isEmpty();
    // With parent "a", "a/b" passes (3 > 2, and a slash at position 1). "abc" fails on the slash,
    // and "a/" fails on the length, as nothing follows the separator.
    return path.size() > parentPath.size() + 1 && path.startsWith(parentPath)
           && path.at(parentPath.size()) == QLatin1Char('/');
}

// The id must be the path with a slash in front: "a/b" goes with "/a/b", 4 characters against 3 +
// 1. An empty path goes with "root".
bool idFollowsPath(const HierarchyTreeNode &node)
{
    if (node.relativePath.isEmpty())
        return node.id == QLatin1String("root");
    return node.id.size() == node.relativePath.size() + 1 && node.id.startsWith(QLatin1Char('/'))
           && QStringView(node.id).mid(1) == node.relativePath;
}

// Checks each child against its direct parent and stops at the first failure. That is enough for
// the whole tree, since a path under its parent's is also under every ancestor's. It also means
// that no node below the top has an empty path.
bool followsTreeBelow(const HierarchyTreeNode &node)
{
    for (const std::shared_ptr<HierarchyTreeNode> &child : node.children) {
        if (!liesUnder(child->relativePath, node.relativePath) || !idFollowsPath(*child) || !followsTreeBelow(*child))
            return false;
    }
    return true;
}

} // namespace

// Decided once for each tree and kept until setRootNode. The check reads the nodes directly and
// makes no wrappers. A true answer lets a lookup descend only where the path leads; a false one
// sends it to indexAll, which wraps everything.
bool FolderTreeModel::pathsFollowTree() const
{
    if (!followsTree)
        followsTree = rootWrapper && idFollowsPath(*rootWrapper->node) && followsTreeBelow(*rootWrapper->node);
    return *followsTree;
}

// Valid only when pathsFollowTree is true. For "a/b/c" it tries the root's children from the last
// back, enters "a", then "a/b", and returns the child whose path is equal. Going backwards finds
// the same node as the hash tables, where the later of two equal paths wins.
const FolderTreeModel::ItemWrapper *FolderTreeModel::walkToPath(QStringView relativePath) const
{
    // Every folder's path is longer than its parent's, so the root is the
    // only row that can have its own path; below it, of the children whose
    // subtrees can hold the path, the later ones come later depth first.
    auto *wrapper = rootWrapper.get();
    if (!wrapper)
        return nullptr;
    if (wrapper->node->relativePath == relativePath)
        return wrapper;
    // Siblings may share a path, so a child that leads nowhere gives way to
    // the one before it.
    struct Step {
        ItemWrapper *wrapper;
        int nextRow;
    };
    QVarLengthArray<Step, 16> steps;
    steps.append({wrapper, wrapper->childCount - 1});
    while (!steps.isEmpty()) {
        Step &step = steps.last();
        // All children of this folder were tried in vain, so the search resumes with the next
        // earlier sibling one level up.
        if (step.nextRow < 0) {
            steps.removeLast();
            continue;
        }
        wrapChildren(step.wrapper);
        // The row moves on before the append below, which may relocate the steps; `step` must not
        // be used after it.
        ItemWrapper *candidate = &step.wrapper->children[std::size_t(step.nextRow--)];
        const QString &path = candidate->node->relativePath;
        if (path == relativePath)
            return candidate;
        if (liesUnder(relativePath, path))
            steps.append({candidate, candidate->childCount - 1});
    }
    return nullptr;
}

// Fallback for trees whose ids or paths do not follow the structure. It wraps every node, so it
// runs at most once for each tree.
void FolderTreeModel::indexAll() const
{
    if (indexed || !rootWrapper)
        return;
    indexed = true;
    indexBelow(rootWrapper.get());
}

void FolderTreeModel::indexBelow(ItemWrapper *wrapper) const
{
    // Depth first in child order, so that of two nodes with one id or path
    // the later one holds the entry.
    wrappersById.insert(wrapper->node->id, wrapper);
    wrappersByPath.insert(wrapper->node->relativePath, wrapper);
    // Must come before the loop, as the child array does not exist until then. A leaf has a count
    // of 0 and ends the recursion.
    wrapChildren(wrapper);
    for (int row = 0; row < wrapper->childCount; ++row)
        indexBelow(&wrapper->children[std::size_t(row)]);
}

// The pointer is cast without a check, so the index must come from this model and from the present
// tree.
const FolderTreeModel::ItemWrapper *FolderTreeModel::wrapperOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<const ItemWrapper *>(index.internalPointer()) : nullptr;
}

// Null becomes an invalid index, so the lookups can pass on a failed search without a test of
// their own.
QModelIndex FolderTreeModel::indexForWrapper(const ItemWrapper *wrapper, int column) const
{
    if (!wrapper)
        return {};
    return createIndex(wrapper->row, column, const_cast<ItemWrapper *>(wrapper));
}

std::shared_ptr<HierarchyTreeNode> FolderTreeModel::nodeForIndex(const QModelIndex &index) const
{
    const ItemWrapper *wrapper = wrapperOf(index);
    return wrapper ? wrapper->node : nullptr;
}

QModelIndex FolderTreeModel::indexForNodeId(const QString &id) const
{
    if (!rootWrapper)
        return {};
    if (pathsFollowTree()) {
        // Ids and paths go one to one: the root's "root", any other "/path".
        if (id == QLatin1String("root"))
            return indexForWrapper(walkToPath(QStringView()), FolderColumn);
        // The size test turns away a bare "/", whose remainder would be the empty path.
        if (id.size() > 1 && id.startsWith(QLatin1Char('/')))
            return indexForWrapper(walkToPath(QStringView(id).mid(1)), FolderColumn);
        return {};
    }
    indexAll();
    // value() gives null for an unknown id, which becomes an invalid index.
    return indexForWrapper(wrappersById.value(id), FolderColumn);
}

QModelIndex FolderTreeModel::indexForRelativePath(const QString &relativePath) const
{
    // The empty path stands for the root, which is found by its id.
    if (relativePath.isEmpty())
        return indexForNodeId(QStringLiteral("root"));
    if (!rootWrapper)
        return {};
    if (pathsFollowTree())
        return indexForWrapper(walkToPath(relativePath), FolderColumn);
    indexAll();
    return indexForWrapper(wrappersByPath.value(relativePath), FolderColumn);
}

// Lists the folders to expand so that matches come into view: the root, then each folder marked
// ContainsMatches that is reached through folders so marked. Parents come before their children.
QModelIndexList FolderTreeModel::matchedChains() const
{
    QModelIndexList opened;
    if (rootWrapper) {
        opened.append(indexForWrapper(rootWrapper.get(), FolderColumn));
        collectMatchedChains(rootWrapper.get(), opened);
    }
    return opened;
}

void FolderTreeModel::collectMatchedChains(ItemWrapper *wrapper, QModelIndexList &opened) const
{
    wrapChildren(wrapper);
    for (int row = 0; row < wrapper->childCount; ++row) {
        ItemWrapper *childWrapper = &wrapper->children[std::size_t(row)];
        // Any other kind ends the chain. If "a" contains matches and "a/b" is an exact match, "a"
        // is listed and "a/b" is not, since opening "a" already shows it.
        if (childWrapper->node->status.kind != TreeStatusKind::ContainsMatches)
            continue;
        opened.append(indexForWrapper(childWrapper, FolderColumn));
        collectMatchedChains(childWrapper, opened);
    }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || !rootWrapper)
        return {};
    // The top level has a single row, the tree's root itself.
    if (!parent.isValid())
        return row == 0 ? indexForWrapper(rootWrapper.get(), column) : QModelIndex();
    // Only column 0 has children: a child's parent is always a column-0 index.
    const ItemWrapper *parentWrapper = wrapperOf(parent);
    if (parent.column() != FolderColumn || row >= parentWrapper->childCount)
        return {};
    return indexForWrapper(child(parentWrapper, row), column);
}

QModelIndex FolderTreeModel::parent(const QModelIndex &index) const
{
    const ItemWrapper *wrapper = wrapperOf(index);
    // The root's wrapper has no parent, and the invalid index returned for it makes it the
    // top-level row.
    if (!wrapper || !wrapper->parent)
        return {};
    return indexForWrapper(wrapper->parent, FolderColumn);
}

// Uses the stored count, so asking for it wraps no children.
int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!rootWrapper)
        return 0;
    if (!parent.isValid())
        return 1;
    if (parent.column() != FolderColumn)
        return 0;
    return wrapperOf(parent)->childCount;
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    // Asked by a view for every row it lays out: answered from the wrapper alone.
    if (!parent.isValid())
        return rootWrapper != nullptr;
    return parent.column() == FolderColumn && wrapperOf(parent)->childCount > 0;
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

// Keeps one painted icon for each kind together with its colour, and paints again only when the
// theme gives another colour, as data asks for the icon on every decoration request of the folder
// column.
QIcon FolderTreeModel::statusIcon(TreeStatusKind kind) const
{
    const QColor color = Theme::colorForTreeStatus(kind);
    // Through unsigned, a negative kind becomes a huge slot, so the one test below catches both
    // ends; such a kind gets an icon that is not kept.
    const auto slot = std::size_t(unsigned(kind));
    if (slot >= m_statusIcons.size())
        return Theme::symbolIcon(Theme::iconForTreeStatus(kind), color, 16);
    PaintedIcon &painted = m_statusIcons[slot];
    if (painted.icon.isNull() || painted.color != color) {
        painted.color = color;
        painted.icon = Theme::symbolIcon(Theme::iconForTreeStatus(kind), color, 16);
    }
    return painted.icon;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    const ItemWrapper *wrapper = wrapperOf(index);
    if (!wrapper || !wrapper->node)
        return {};
    const HierarchyTreeNode &node = *wrapper->node;
    const TreeStatusKind kind = node.status.kind;
    const int column = index.column();

    // A role or column with nothing to say breaks out to the empty QVariant at the end, which
    // leaves the view to its defaults.
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case FolderColumn: return node.name;
        case StatusColumn: return statusTextOf(node);
        case CounterpartColumn:
            return node.status.counterpart.isEmpty() ? QStringLiteral("\u2014")
                                                     : QStringLiteral("\u27F7 ") + node.status.counterpart;
        case FilesColumn: return QString::number(node.fileCount);
        case SizeColumn: return platform::formatFileSize(node.totalSize);
        }
        break;
    case Qt::DecorationRole:
        if (column == FolderColumn)
            return statusIcon(kind);
        break;
    case Qt::ToolTipRole:
        // One arg call with all four values fills the markers in a single pass, so a folder name
        // that contains "%2" is not taken for a marker.
        return QStringLiteral("%1\n%2 files \u00B7 %3\nStatus: %4")
            .arg(node.absolutePath, QString::number(node.fileCount), platform::formatFileSize(node.totalSize),
                 statusTextOf(node));
    case Qt::FontRole:
        if (column == FolderColumn && node.match) {
            QFont font = QApplication::font();
            font.setWeight(QFont::Weight(500));
            return font;
        }
        if (column == StatusColumn && kind != TreeStatusKind::Unique) {
            QFont font = Theme::captionFont();
            font.setWeight(QFont::DemiBold);
            return font;
        }
        if (column == FilesColumn || column == SizeColumn)
            return Theme::monospaceDigitsFont(-1);
        break;
    case Qt::TextAlignmentRole:
        if (column == FilesColumn || column == SizeColumn)
            return kRightAligned;
        break;
    case Qt::ForegroundRole:
        // Unique folders are toned down; for the others the empty value keeps the view's normal
        // text colour.
        if (column == FolderColumn)
            return kind == TreeStatusKind::Unique ? QVariant(QBrush(Theme::secondaryText())) : QVariant();
        if (column == StatusColumn)
            return QBrush(Theme::colorForTreeStatus(kind));
        return QBrush(Theme::secondaryText());
    case NodeIdRole: return node.id;
    case RelativePathRole: return node.relativePath;
    // Passed as an int, so a reader needs no registered enum type to get it out of the QVariant.
    case StatusKindRole: return int(kind);
    default: break;
    }
    return {};
}

QVariant FolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        // Indexed by column number: each column needs its title here in that order, because the
        // check above lets through every section below ColumnCount.
        static const char *const titles[] = {"Folder", "Status", "Counterpart", "Files", "Size"};
        return QString::fromLatin1(titles[section]);
    }
    // Aligns the two number headings with the cells below them.
    if (role == Qt::TextAlignmentRole && (section == FilesColumn || section == SizeColumn))
        return kRightAligned;
    return {};
}

} // namespace qv::ui
