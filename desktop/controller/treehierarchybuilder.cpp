#include "treehierarchybuilder.h"

#include "searchtext.h"
#include "analysisthreadpool.h"
#include "parallelrun.h"

#include <QFuture>
#include <QHash>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>
#include <vector>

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

struct FilterRule {
    bool showUniqueFolders;
    QString query;
};

using NodePtr = std::shared_ptr<HierarchyTreeNode>;

// The copy of `node` with `keptChildren`, or null when the rule drops it.
NodePtr keepOrDrop(const HierarchyTreeNode &node, QList<NodePtr> &&keptChildren, const FilterRule &rule)
{
    const bool childKept = !keptChildren.isEmpty();
    const bool relevant = rule.showUniqueFolders || childKept || node.status.kind != TreeStatusKind::Unique;
    // The texts are searched only when the answer depends on them.
    if (!relevant)
        return nullptr;
    if (!childKept && !loweredContains(node.name, rule.query) && !loweredContains(node.relativePath, rule.query))
        return nullptr;
    // Copied whole in one go (the child list only gains a reference), then
    // given the kept children in place of the original ones.
    auto copy = std::make_shared<HierarchyTreeNode>(node);
    copy->children = std::move(keptChildren);
    return copy;
}

NodePtr filterNode(const HierarchyTreeNode &node, const FilterRule &rule)
{
    QList<NodePtr> keptChildren;
    for (const NodePtr &child : node.children) {
        if (NodePtr kept = filterNode(*child, rule)) {
            if (keptChildren.isEmpty())
                keptChildren.reserve(node.children.size());
            keptChildren.append(std::move(kept));
        }
    }
    return keepOrDrop(node, std::move(keptChildren), rule);
}

// A large tree is filtered in pieces side by side: the subtrees at one depth
// below the root (the first depth with at least kWantedPieces folders, at
// most kDeepestSplit) are filtered on the analysis pool and the calling
// thread, then the few folders above them are judged on their results.
constexpr qsizetype kWantedPieces = 64;
constexpr int kDeepestSplit = 4;

// One tree's split: the pieces in the order assemble() takes them back.
class SplitTree {
public:
    SplitTree(const HierarchyTreeNode &root, const FilterRule &rule) : m_root(root), m_rule(rule)
    {
        std::vector<const HierarchyTreeNode *> level{&root};
        while (qsizetype(level.size()) < kWantedPieces && m_splitDepth < kDeepestSplit) {
            std::vector<const HierarchyTreeNode *> below;
            for (const HierarchyTreeNode *node : level) {
                for (const NodePtr &child : node->children)
                    below.push_back(child.get());
            }
            if (below.empty())
                break;
            level = std::move(below);
            ++m_splitDepth;
        }
        // A small tree is one piece, the root itself. Otherwise the pieces
        // are that level, whose left-to-right order is the order in which
        // assemble() reaches it depth first.
        if (qsizetype(level.size()) < kWantedPieces) {
            m_splitDepth = 0;
            m_pieces.assign(1, &root);
        } else {
            m_pieces = std::move(level);
        }
        m_results.resize(m_pieces.size());
    }

    std::size_t pieceCount() const { return m_pieces.size(); }
    // Each piece only reads its own const subtree and writes its own slot;
    // its copies share the source's strings and lists, whose counts are atomic.
    void filterPiece(std::size_t index) { m_results[index] = filterNode(*m_pieces[index], m_rule); }
    NodePtr assemble()
    {
        m_nextResult = 0;
        return assemble(m_root, 0);
    }

private:
    NodePtr assemble(const HierarchyTreeNode &node, int depth)
    {
        if (depth == m_splitDepth)
            return std::move(m_results[m_nextResult++]);
        QList<NodePtr> keptChildren;
        for (const NodePtr &child : node.children) {
            if (NodePtr kept = assemble(*child, depth + 1))
                keptChildren.append(std::move(kept));
        }
        return keepOrDrop(node, std::move(keptChildren), m_rule);
    }

    const HierarchyTreeNode &m_root;
    const FilterRule &m_rule;
    int m_splitDepth = 0;
    std::vector<const HierarchyTreeNode *> m_pieces;
    std::vector<NodePtr> m_results;
    std::size_t m_nextResult = 0;
};

// Filters every given tree (null ones stay null) in one run over the pieces
// of all of them.
std::vector<NodePtr> filterInPieces(const std::vector<const HierarchyTreeNode *> &roots, const FilterRule &rule)
{
    std::vector<std::unique_ptr<SplitTree>> splits;
    std::vector<std::pair<SplitTree *, std::size_t>> pieces;
    for (const HierarchyTreeNode *root : roots) {
        if (!root) {
            splits.push_back(nullptr);
            continue;
        }
        splits.push_back(std::make_unique<SplitTree>(*root, rule));
        for (std::size_t piece = 0; piece < splits.back()->pieceCount(); ++piece)
            pieces.emplace_back(splits.back().get(), piece);
    }
    if (!pieces.empty()) {
        ParallelRun::run(pieces.size(), [&pieces](std::size_t index, bool) {
            pieces[index].first->filterPiece(pieces[index].second);
        });
    }
    std::vector<NodePtr> filtered;
    filtered.reserve(splits.size());
    for (const std::unique_ptr<SplitTree> &split : splits)
        filtered.push_back(split ? split->assemble() : nullptr);
    return filtered;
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
    const FilterRule rule{showUniqueFolders, trimmedLowered(searchText)};
    return filterInPieces({node.get()}, rule).front();
}

HierarchyTrees TreeHierarchyBuilder::filterTrees(const HierarchyTrees &trees, bool showUniqueFolders,
                                                 const QString &searchText)
{
    const FilterRule rule{showUniqueFolders, trimmedLowered(searchText)};
    std::vector<NodePtr> filtered = filterInPieces({trees.rootA.get(), trees.rootB.get()}, rule);
    return HierarchyTrees{std::move(filtered[0]), std::move(filtered[1])};
}

} // namespace qv
