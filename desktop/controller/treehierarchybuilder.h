#pragma once

// Turns the flat folder records of one scanned root and the match list into
// the hierarchy tree that the desktop views show, and makes filtered copies.

#include "analysisrecords.h"
#include "controllerrecords.h"

#include <QList>
#include <QString>

#include <memory>

namespace qv {

class TreeHierarchyBuilder {
public:
    TreeHierarchyBuilder() = delete;

    // Id of the scanned root's node.
    static QString rootNodeId();
    // Id of the node of a folder. Folder ids begin with '/', so no folder
    // (not even one named "root") can take the root's id.
    static QString nodeIdFor(const QString &relativePathFromRoot);

    // Null when `nodes` is empty.
    static std::shared_ptr<HierarchyTreeNode> buildTree(const QList<FolderNode> &nodes,
                                                        const QList<FolderMatch> &matches,
                                                        bool isSideA, AnalysisMode mode);

    // Both sides' trees: A's from `nodesA`, B's from `nodesB`, or from `nodesA`
    // again in single-volume mode. B's is built on the analysis pool meanwhile.
    static HierarchyTrees buildTrees(const QList<FolderNode> &nodesA, const QList<FolderNode> &nodesB,
                                     const QList<FolderMatch> &matches, AnalysisMode mode);

    // A new tree with the nodes kept by the show-unique flag and the search
    // text (trimmed and lower-cased here); null when nothing is kept.
    static std::shared_ptr<HierarchyTreeNode>
    filterTree(const std::shared_ptr<HierarchyTreeNode> &node, bool showUniqueFolders,
               const QString &searchText);
    // Both trees filtered so, side by side.
    static HierarchyTrees filterTrees(const HierarchyTrees &trees, bool showUniqueFolders,
                                      const QString &searchText);
};

} // namespace qv
