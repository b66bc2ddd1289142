#include "foldertreemodel.h"

#include "platform/platform.h"
#include "theme.h"

#include <QApplication>
#include <QBrush>
#include <QFont>

namespace qv::ui {

namespace {

constexpr int kRightAligned = Qt::AlignRight | Qt::AlignVCenter;

QString statusTextOf(const HierarchyTreeNode &node)
{
    return treeStatusText(node.status);
}

} // namespace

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
    case TreeStatusKind::Unique: break;
    }
    return QStringLiteral("Unique");
}

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

FolderTreeModel::~FolderTreeModel() = default;

namespace {

std::size_t countNodes(const HierarchyTreeNode &node)
{
    std::size_t count = 1;
    for (const auto &child : node.children)
        count += countNodes(*child);
    return count;
}

} // namespace

void FolderTreeModel::setRootNode(std::shared_ptr<HierarchyTreeNode> root)
{
    beginResetModel();
    wrappersById.clear();
    wrappersByPath.clear();
    wrappers.clear();
    placedWrappers = 0;
    rootNode = std::move(root);
    if (rootNode) {
        const std::size_t count = countNodes(*rootNode);
        wrappers.resize(count);
        wrappersById.reserve(qsizetype(count));
        wrappersByPath.reserve(qsizetype(count));
        ItemWrapper &rootWrapper = wrappers[placedWrappers++];
        rootWrapper.node = rootNode;
        buildWrappers(&rootWrapper);
    }
    endResetModel();
}

void FolderTreeModel::buildWrappers(ItemWrapper *wrapper)
{
    const HierarchyTreeNode &node = *wrapper->node;
    wrappersById.insert(node.id, wrapper);
    wrappersByPath.insert(node.relativePath, wrapper);
    wrapper->firstChild = placedWrappers;
    wrapper->childCount = std::size_t(node.children.size());
    placedWrappers += wrapper->childCount;
    for (std::size_t row = 0; row < wrapper->childCount; ++row) {
        ItemWrapper &childWrapper = wrappers[wrapper->firstChild + row];
        childWrapper.node = node.children.at(qsizetype(row));
        childWrapper.parent = wrapper;
        childWrapper.row = int(row);
        buildWrappers(&childWrapper);
    }
}

const FolderTreeModel::ItemWrapper *FolderTreeModel::child(const ItemWrapper *parent, std::size_t row) const
{
    return &wrappers[parent->firstChild + row];
}

const FolderTreeModel::ItemWrapper *FolderTreeModel::wrapperOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<const ItemWrapper *>(index.internalPointer()) : nullptr;
}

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
    return indexForWrapper(wrappersById.value(id), FolderColumn);
}

QModelIndex FolderTreeModel::indexForRelativePath(const QString &relativePath) const
{
    if (relativePath.isEmpty())
        return indexForNodeId(QStringLiteral("root"));
    return indexForWrapper(wrappersByPath.value(relativePath), FolderColumn);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || wrappers.empty())
        return {};
    if (!parent.isValid())
        return row == 0 ? indexForWrapper(&wrappers.front(), column) : QModelIndex();
    // Only column 0 has children: a child's parent is always a column-0 index.
    const ItemWrapper *parentWrapper = wrapperOf(parent);
    if (parent.column() != FolderColumn || std::size_t(row) >= parentWrapper->childCount)
        return {};
    return indexForWrapper(child(parentWrapper, std::size_t(row)), column);
}

QModelIndex FolderTreeModel::parent(const QModelIndex &index) const
{
    const ItemWrapper *wrapper = wrapperOf(index);
    if (!wrapper || !wrapper->parent)
        return {};
    return indexForWrapper(wrapper->parent, FolderColumn);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (wrappers.empty())
        return 0;
    if (!parent.isValid())
        return 1;
    if (parent.column() != FolderColumn)
        return 0;
    return int(wrapperOf(parent)->childCount);
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QIcon FolderTreeModel::statusIcon(TreeStatusKind kind) const
{
    const QColor color = Theme::colorForTreeStatus(kind);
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
        if (column == FolderColumn)
            return kind == TreeStatusKind::Unique ? QVariant(QBrush(Theme::secondaryText())) : QVariant();
        if (column == StatusColumn)
            return QBrush(Theme::colorForTreeStatus(kind));
        return QBrush(Theme::secondaryText());
    case NodeIdRole: return node.id;
    case RelativePathRole: return node.relativePath;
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
        static const char *const titles[] = {"Folder", "Status", "Counterpart", "Files", "Size"};
        return QString::fromLatin1(titles[section]);
    }
    if (role == Qt::TextAlignmentRole && (section == FilesColumn || section == SizeColumn))
        return kRightAligned;
    return {};
}

} // namespace qv::ui
