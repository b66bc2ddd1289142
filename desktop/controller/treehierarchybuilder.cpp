#include "treehierarchybuilder.h"

#include "searchtext.h"
#include "analysisthreadpool.h"

#include <QFuture>
#include <QHash>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace qv {

namespace {

struct BuildContext {
    const QHash<QUuid, const FolderMatch *> &matchIndex;
    QHash<QString, QList<const FolderNode *>> &childIndex;
    bool isSideA;
    AnalysisMode mode;
};

QString counterpartText(const FolderNode &other)
{
    return other.relativePathFromRoot.isEmpty() ? other.name : other.relativePathFromRoot;
}

TreeNodeStatus statusForMatch(const FolderNode &record, const FolderMatch &match,
                              const BuildContext &context)
{
    const bool isASide = (context.mode == AnalysisMode::DualVolume
                          && match.scope == MatchScope::CrossVolume)
                             ? context.isSideA
                             : record.id == match.folderA.id;
    TreeNodeStatus status;
    status.counterpart = counterpartText(isASide ? match.folderB : match.folderA);
    switch (match.category) {
    case MatchCategory::ExactDuplicate:
        status.kind = TreeStatusKind::ExactMatch;
        break;
    case MatchCategory::SourceBIsSuperset:
        status.kind = isASide ? TreeStatusKind::Subset : TreeStatusKind::Superset;
        status.count = match.onlyInBFilesCount;
        break;
    case MatchCategory::SourceAIsSuperset:
        status.kind = isASide ? TreeStatusKind::Superset : TreeStatusKind::Subset;
        status.count = match.onlyInAFilesCount;
        break;
    case MatchCategory::Diverged:
    default:
        status.kind = TreeStatusKind::Diverged;
        break;
    }
    return status;
}

// Builds the node of `record` and its subtree; `matchedCount` receives the
// number of folders with a match in that subtree, the record included.
std::shared_ptr<HierarchyTreeNode> buildNode(const FolderNode &record, const BuildContext &context,
                                             int &matchedCount)
{
    auto node = std::make_shared<HierarchyTreeNode>();

    // Each parent's list is read once, so it is sorted where it lies.
    static const QList<const FolderNode *> noChildren;
    const auto found = context.childIndex.find(record.relativePathFromRoot);
    const QList<const FolderNode *> &childRecords =
        found == context.childIndex.end() ? noChildren : *found;
    if (found != context.childIndex.end()) {
        std::sort(found->begin(), found->end(), [](const FolderNode *left, const FolderNode *right) {
            return QString::compare(left->name, right->name, Qt::CaseInsensitive) < 0;
        });
    }

    int childrenMatched = 0;
    node->children.reserve(childRecords.size());
    for (const FolderNode *child : childRecords) {
        int childMatched = 0;
        node->children.append(buildNode(*child, context, childMatched));
        childrenMatched += childMatched;
    }

    if (const FolderMatch *match = context.matchIndex.value(record.id, nullptr)) {
        node->status = statusForMatch(record, *match, context);
        node->match = *match;
        matchedCount = childrenMatched + 1;
    } else {
        if (childrenMatched >= 1) {
            node->status.kind = TreeStatusKind::ContainsMatches;
            node->status.count = childrenMatched;
        }
        matchedCount = childrenMatched;
    }

    node->id = TreeHierarchyBuilder::nodeIdFor(record.relativePathFromRoot);
    node->name = record.name;
    node->relativePath = record.relativePathFromRoot;
    node->absolutePath = record.path;
    node->fileCount = record.totalFilesCount;
    node->totalSize = record.totalByteSize;
    return node;
}

std::shared_ptr<HierarchyTreeNode> filterNode(const std::shared_ptr<HierarchyTreeNode> &node,
                                              bool showUniqueFolders, const QString &query)
{
    QList<std::shared_ptr<HierarchyTreeNode>> keptChildren;
    for (const auto &child : node->children) {
        if (auto kept = filterNode(child, showUniqueFolders, query))
            keptChildren.append(std::move(kept));
    }
    const bool childKept = !keptChildren.isEmpty();
    const bool relevant = showUniqueFolders || childKept
                          || node->status.kind != TreeStatusKind::Unique;
    // The texts are searched only when the answer depends on them.
    if (!relevant)
        return nullptr;
    if (!childKept && !loweredContains(node->name, query)
        && !loweredContains(node->relativePath, query))
        return nullptr;

    auto copy = std::make_shared<HierarchyTreeNode>();
    copy->id = node->id;
    copy->name = node->name;
    copy->relativePath = node->relativePath;
    copy->absolutePath = node->absolutePath;
    copy->fileCount = node->fileCount;
    copy->totalSize = node->totalSize;
    copy->status = node->status;
    copy->match = node->match;
    copy->children = std::move(keptChildren);
    return copy;
}

} // namespace

QString TreeHierarchyBuilder::rootNodeId()
{
    return QStringLiteral("root");
}

QString TreeHierarchyBuilder::nodeIdFor(const QString &relativePathFromRoot)
{
    if (relativePathFromRoot.isEmpty())
        return rootNodeId();
    return QLatin1Char('/') + relativePathFromRoot;
}

std::shared_ptr<HierarchyTreeNode> TreeHierarchyBuilder::buildTree(const QList<FolderNode> &nodes,
                                                                   const QList<FolderMatch> &matches,
                                                                   bool isSideA, AnalysisMode mode)
{
    if (nodes.isEmpty())
        return nullptr;

    const FolderNode *root = &nodes.first();
    for (const FolderNode &record : nodes) {
        if (record.relativePathFromRoot.isEmpty()) {
            root = &record;
            break;
        }
    }

    QHash<QUuid, const FolderMatch *> matchIndex;
    matchIndex.reserve(matches.size() * 2);
    for (const FolderMatch &match : matches) {
        if (mode == AnalysisMode::SingleVolume) {
            matchIndex.insert(match.folderA.id, &match);
            matchIndex.insert(match.folderB.id, &match);
            continue;
        }
        switch (match.scope) {
        case MatchScope::CrossVolume:
            matchIndex.insert(isSideA ? match.folderA.id : match.folderB.id, &match);
            break;
        case MatchScope::InternalA:
            if (isSideA) {
                matchIndex.insert(match.folderA.id, &match);
                matchIndex.insert(match.folderB.id, &match);
            }
            break;
        case MatchScope::InternalB:
            if (!isSideA) {
                matchIndex.insert(match.folderA.id, &match);
                matchIndex.insert(match.folderB.id, &match);
            }
            break;
        }
    }

    QHash<QString, QList<const FolderNode *>> childIndex;
    childIndex.reserve(nodes.size());
    for (const FolderNode &record : nodes) {
        const QString &path = record.relativePathFromRoot;
        if (path.isEmpty())
            continue;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        childIndex[slash < 0 ? QString() : path.left(slash)].append(&record);
    }

    BuildContext context{matchIndex, childIndex, isSideA, mode};
    int matchedCount = 0;
    return buildNode(*root, context, matchedCount);
}

HierarchyTrees TreeHierarchyBuilder::buildTrees(const QList<FolderNode> &nodesA,
                                                const QList<FolderNode> &nodesB,
                                                const QList<FolderMatch> &matches, AnalysisMode mode)
{
    const QList<FolderNode> &sideB = mode == AnalysisMode::SingleVolume ? nodesA : nodesB;
    // The two trees are independent: B's is built on a pool thread while this
    // thread builds A's and then waits. Both only read the records and matches.
    QFuture<std::shared_ptr<HierarchyTreeNode>> treeB =
        QtConcurrent::run(analysisThreadPool(),
                          [&sideB, &matches, mode] { return buildTree(sideB, matches, false, mode); });
    HierarchyTrees trees;
    trees.rootA = buildTree(nodesA, matches, true, mode);
    trees.rootB = treeB.takeResult();
    return trees;
}

std::shared_ptr<HierarchyTreeNode>
TreeHierarchyBuilder::filterTree(const std::shared_ptr<HierarchyTreeNode> &node,
                                 bool showUniqueFolders, const QString &searchText)
{
    if (!node)
        return nullptr;
    return filterNode(node, showUniqueFolders, searchText.trimmed().toLower());
}

} // namespace qv
