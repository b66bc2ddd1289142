#pragma once

// The desktop controller's own records: its phase and view enumerations, the
// nodes of the hierarchy trees, and the groupings and advice it hands to views.

#include "analysisrecords.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace qv {

enum class AnalysisPhase : int {
    Idle = 0,
    ScanningSourceA = 1,
    ScanningSourceB = 2,
    ScanningBoth = 3,
    Comparing = 4,
    Completed = 5,
    Failed = 6,
};

enum class ViewLayoutMode : int {
    DualTree = 0,
    DecisionStudio = 1,
    LinkedTree = 2,
    SingleTree = 3,
    MatchList = 4,
};

enum class SortOption : int {
    Category = 0,
    TotalSize = 1,
    FileCount = 2,
    Similarity = 3,
    Name = 4,
};

enum class TreePerspective : int {
    SourceA = 0,
    SourceB = 1,
};

enum class TreeStatusKind : int {
    ExactMatch = 0,
    Superset = 1,
    Subset = 2,
    Diverged = 3,
    ContainsMatches = 4,
    Unique = 5,
};

struct TreeNodeStatus {
    TreeStatusKind kind = TreeStatusKind::Unique;
    QString counterpart;
    int count = 0;
};

// One folder of a displayed tree. Never changed once its parent holds it.
struct HierarchyTreeNode {
    QString id;
    QString name;
    QString relativePath;
    QString absolutePath;
    int fileCount = 0;
    qint64 totalSize = 0;
    TreeNodeStatus status;
    std::optional<FolderMatch> match;
    QList<std::shared_ptr<HierarchyTreeNode>> children;
};

// Both sides' trees of one set of results.
struct HierarchyTrees {
    std::shared_ptr<HierarchyTreeNode> rootA;
    std::shared_ptr<HierarchyTreeNode> rootB;
};

// Both sides' trees filtered by one tree filter, with that filter.
struct FilteredHierarchyTrees {
    bool showUniqueFolders = false;
    // The search text as the filter applies it: trimmed and lower-cased.
    QString search;
    HierarchyTrees trees;
};

// What the analysis job works out for its results off the GUI thread, so
// that the GUI thread only has to install it.
struct PreparedResults {
    // Unfiltered.
    HierarchyTrees trees;
    // Filtered by the tree filter the run started with.
    FilteredHierarchyTrees filteredTrees;
    // The text naming the folders the scans could not read; empty when all were read.
    QString unreadFoldersStatus;
};

// The filtered matches that share one A folder.
struct LinkedFolderGroup {
    FolderNode anchor;
    QList<FolderMatch> matches;
};

struct StagedSummary {
    int deletions = 0;
    int syncs = 0;
    qint64 reclaimableBytes = 0;
};

struct RecommendationExplanation {
    QString title;
    QString body;
    bool isSafe = false;
};

} // namespace qv
