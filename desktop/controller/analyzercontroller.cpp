/*
 * Holds the desktop state of one analysis: the inputs, the running job's phase and progress, the
 * installed results, the filters over them and the staged actions. startAnalysis copies the inputs
 * into a background job, whose reports come back through the apply methods and are checked against
 * runGeneration, so that those of an abandoned run are dropped. Results from a job, a session or a
 * test pass through installResults. The filtered matches and groups are rebuilt lazily behind
 * dirty flags, and filtered trees are kept only while they fit the current filter. Views follow
 * through signals emitted after the fields are set.
 */
#include "analyzercontroller.h"

#include "analysisjob.h"
#include "platform/platform.h"
#include "reportgenerator.h"
#include "scannerengine.h"
#include "saturatingmath.h"
#include "searchtext.h"
#include "treehierarchybuilder.h"

#include <QDateTime>

#include <algorithm>

namespace qv {

namespace {

// Compares field by field, so a new field of AnalyzerSettings has to be added here; otherwise
// setSettings would ignore a change to that field alone.
bool sameSettings(const AnalyzerSettings &left, const AnalyzerSettings &right)
{
    return left.minFilesThreshold == right.minFilesThreshold
           && left.minSizeBytesThreshold == right.minSizeBytesThreshold
           && left.similarityThreshold == right.similarityThreshold
           && left.ignoreHiddenAndSystemFiles == right.ignoreHiddenAndSystemFiles
           && left.enableSampleHashing == right.enableSampleHashing
           && left.parallelDistinctVolumes == right.parallelDistinctVolumes;
}

// Stores `value` and says so when it differs from what `field` holds.
template <typename T>
bool assignIfChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// The query must come in as trimmedLowered makes it, which rebuildFilteredCache sees to. A hit in
// the name or relative path of either folder is enough.
bool matchesQuery(const FolderMatch &match, const QString &query)
{
    return loweredContains(match.folderA.name, query) || loweredContains(match.folderB.name, query)
           || loweredContains(match.folderA.relativePathFromRoot, query)
           || loweredContains(match.folderB.relativePathFromRoot, query);
}

// The status text that names the folders the scans could not read, the
// first few of them by path; empty when every folder was read. An unread
// folder is told by its fingerprint, which a saved session keeps as well.
QString unreadFoldersStatus(const QList<FolderNode> &nodesA, const QList<FolderNode> &nodesB)
{
    constexpr qsizetype kShownPaths = 3;
    int count = 0;
    QStringList shown;
    for (const QList<FolderNode> *nodes : {&nodesA, &nodesB}) {
        for (const FolderNode &node : *nodes) {
            if (!node.structuralFingerprint.startsWith(kUnreadFolderFingerprintPrefix))
                continue;
            // The count goes on after the list of paths is full: five unread folders give a count
            // of 5 and three paths, those of side A first.
            ++count;
            if (shown.size() < kShownPaths)
                shown.append(node.path);
        }
    }
    return count == 0 ? QString() : ScannerEngine::describeUnreadFolders(count, shown);
}

} // namespace

AnalyzerController::AnalyzerController(QObject *parent)
    : QObject(parent), m_relay(makeJobReportRelay(this))
{
    // Gives the snapshots valid values before the first run, so that a session saved then
    // describes the inputs as constructed.
    m_resultInputs = currentInputs();
    m_runInputs = m_resultInputs;
}

AnalyzerController::~AnalyzerController()
{
    // The job shares the flag and stops at its next look; nothing waits for
    // it, and whatever it still reports finds no controller at the relay.
    if (cancelFlag)
        cancelFlag->store(true, std::memory_order_relaxed);
    // Queued reports test this pointer on the relay's thread before they use it, so it has to be
    // cleared before the members here go away.
    m_relay->controller = nullptr;
}

AnalyzerController::ResultInputs AnalyzerController::currentInputs() const
{
    return ResultInputs{mode, folderA, folderB, settings, includeIntraVolumeDuplicates};
}

// ---------------------------------------------------------------- setters

void AnalyzerController::setMode(AnalysisMode newMode)
{
    if (mode == newMode)
        return;
    mode = newMode;
    // One volume has no second tree to show, so the dual layout cannot stay. layoutMode is changed
    // before the signals so that a slot finds mode and layout in agreement.
    if (mode == AnalysisMode::SingleVolume && layoutMode == ViewLayoutMode::DualTree) {
        layoutMode = ViewLayoutMode::DecisionStudio;
        emit layoutChanged();
    }
    emit inputsChanged();
}

void AnalyzerController::setFolderA(const QString &path)
{
    if (assignIfChanged(folderA, path))
        emit inputsChanged();
}

void AnalyzerController::setFolderB(const QString &path)
{
    if (assignIfChanged(folderB, path))
        emit inputsChanged();
}

void AnalyzerController::swapFolders()
{
    // Only the inputs swap. Installed results keep their sides, because they are described by
    // m_resultInputs.
    std::swap(folderA, folderB);
    emit inputsChanged();
}

void AnalyzerController::setSettings(const AnalyzerSettings &newSettings)
{
    if (sameSettings(settings, newSettings))
        return;
    settings = newSettings;
    emit settingsChanged();
}

void AnalyzerController::setIncludeIntraVolumeDuplicates(bool include)
{
    if (assignIfChanged(includeIntraVolumeDuplicates, include))
        emit inputsChanged();
}

void AnalyzerController::setLayoutMode(ViewLayoutMode newLayout)
{
    // Asking for the dual tree with one volume gives the single tree, which keeps the rule that
    // setMode enforces from the other side.
    if (mode == AnalysisMode::SingleVolume && newLayout == ViewLayoutMode::DualTree)
        newLayout = ViewLayoutMode::SingleTree;
    if (assignIfChanged(layoutMode, newLayout))
        emit layoutChanged();
}

void AnalyzerController::setTreePerspective(TreePerspective perspective)
{
    if (assignIfChanged(treePerspective, perspective))
        emit layoutChanged();
}

void AnalyzerController::setShowUniqueFolders(bool show)
{
    if (!assignIfChanged(showUniqueFolders, show))
        return;
    // The match caches stay valid, since rebuildFilteredCache does not read this option; the kept
    // trees were filtered with the old value.
    m_filteredTrees.reset();
    emit filtersChanged();
}

void AnalyzerController::setFilterCategory(std::optional<MatchCategory> category)
{
    if (!assignIfChanged(filterCategory, category))
        return;
    invalidateCaches();
    emit filtersChanged();
}

void AnalyzerController::setFilterScope(std::optional<MatchScope> scope)
{
    if (!assignIfChanged(filterScope, scope))
        return;
    invalidateCaches();
    emit filtersChanged();
}

void AnalyzerController::setSearchQuery(const QString &query)
{
    if (!assignIfChanged(searchQuery, query))
        return;
    invalidateCaches();
    // The kept trees stay when the new text differs just in case or outer spaces: "Photos" and
    // "photos " compare equal after trimmedLowered.
    if (m_filteredTrees && !keptFilteredTrees())
        m_filteredTrees.reset();
    emit filtersChanged();
}

void AnalyzerController::setSortOption(SortOption option)
{
    if (!assignIfChanged(sortOption, option))
        return;
    invalidateCaches();
    emit filtersChanged();
}

// Marks both caches as stale without computing anything; the next read rebuilds them. The groups
// are made from the filtered matches, so the two flags go up together.
void AnalyzerController::invalidateCaches()
{
    filteredDirty = true;
    groupsDirty = true;
}

// ---------------------------------------------------------------- phase

bool AnalyzerController::isRunning() const
{
    switch (phase) {
    case AnalysisPhase::ScanningSourceA:
    case AnalysisPhase::ScanningSourceB:
    case AnalysisPhase::ScanningBoth:
    case AnalysisPhase::Comparing:
        return true;
    default:
        return false;
    }
}

bool AnalyzerController::canStartAnalysis() const
{
    if (isRunning() || folderA.isEmpty())
        return false;
    // Folder B counts only with two volumes; with one, it may be empty or left over from an
    // earlier choice.
    return mode == AnalysisMode::SingleVolume || !folderB.isEmpty();
}

void AnalyzerController::startAnalysis()
{
    if (!canStartAnalysis())
        return;
    if (cancelFlag)
        cancelFlag->store(true, std::memory_order_relaxed);
    // A fresh flag is made instead of lowering the old one, because an earlier job may still hold
    // that one and would carry on if it were lowered.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    // From here on, reports still queued by an earlier run no longer match and are dropped by the
    // apply methods.
    ++runGeneration;

    matches.clear();
    summary.reset();
    scannedNodesA.clear();
    scannedNodesB.clear();
    fullTreeRootA.reset();
    fullTreeRootB.reset();
    m_filteredTrees.reset();
    // The selection and the staged actions refer to matches by id, so they go when the matches go.
    selectedMatchId = QUuid();
    selectedTreeNode.reset();
    plannedActions.clear();
    errorMessage.clear();
    progressA = ScanProgress();
    progressB = ScanProgress();
    invalidateCaches();

    // Whatever this run produces is described by the inputs as they are now.
    m_runInputs = currentInputs();
    m_resultInputs = m_runInputs;
    // Copied before the signals below, so a slot that edits the inputs does not alter the run
    // being started. The order of the values must follow AnalysisJobInput.
    AnalysisJobInput input{cancelFlag, runGeneration, mode, folderA, folderB, settings,
                           includeIntraVolumeDuplicates, showUniqueFolders, searchQuery};

    // Set here and not left to the job's first report, so that isRunning is true at once and a
    // second start is refused.
    phase = AnalysisPhase::ScanningSourceA;
    statusMessage = QStringLiteral("Starting filesystem metadata crawl...");
    emit phaseChanged();
    emit resultsChanged();
    emit plannedActionsChanged();

    startAnalysisJob(std::move(input), m_relay);
}

void AnalyzerController::cancelAnalysis()
{
    if (cancelFlag)
        cancelFlag->store(true, std::memory_order_relaxed);
    // The job may need a while to see the flag, so the controller goes idle now and the new number
    // shuts out its late reports. If run 3 is cancelled, runGeneration becomes 4 and a queued
    // result of run 3 is ignored.
    ++runGeneration;
    phase = AnalysisPhase::Idle;
    statusMessage.clear();
    emit phaseChanged();
}

void AnalyzerController::dismissError()
{
    errorMessage.clear();
    phase = AnalysisPhase::Idle;
    emit phaseChanged();
}

// ---------------------------------------------------------------- trees

void AnalyzerController::rebuildTrees()
{
    // Built with the mode of the run that produced the records, which the
    // inputs may no longer hold.
    HierarchyTrees trees =
        TreeHierarchyBuilder::buildTrees(scannedNodesA, scannedNodesB, matches, m_resultInputs.mode);
    fullTreeRootA = std::move(trees.rootA);
    fullTreeRootB = std::move(trees.rootB);
    m_filteredTrees.reset();
}

const HierarchyTrees *AnalyzerController::keptFilteredTrees() const
{
    // Returns null unless the kept trees were made with the options in force now. The search is
    // compared in its normalised form, the form prepareResults stores.
    if (!m_filteredTrees || m_filteredTrees->showUniqueFolders != showUniqueFolders
        || m_filteredTrees->search != trimmedLowered(searchQuery))
        return nullptr;
    return &m_filteredTrees->trees;
}

std::shared_ptr<HierarchyTreeNode> AnalyzerController::treeRootA() const
{
    if (const HierarchyTrees *kept = keptFilteredTrees())
        return kept->rootA;
    // Filters anew at each call when no kept trees fit, and the result is not stored, so a caller
    // should hold on to the root instead of asking repeatedly.
    return TreeHierarchyBuilder::filterTree(fullTreeRootA, showUniqueFolders, searchQuery);
}

std::shared_ptr<HierarchyTreeNode> AnalyzerController::treeRootB() const
{
    if (const HierarchyTrees *kept = keptFilteredTrees())
        return kept->rootB;
    return TreeHierarchyBuilder::filterTree(fullTreeRootB, showUniqueFolders, searchQuery);
}

HierarchyTrees AnalyzerController::treeRoots() const
{
    if (const HierarchyTrees *kept = keptFilteredTrees())
        return *kept;
    return TreeHierarchyBuilder::filterTrees(HierarchyTrees{fullTreeRootA, fullTreeRootB}, showUniqueFolders,
                                             searchQuery);
}

std::shared_ptr<HierarchyTreeNode> AnalyzerController::activeTreeRoot() const
{
    // With one volume the perspective is ignored, as a single-volume run fills side A alone.
    if (mode == AnalysisMode::DualVolume && treePerspective == TreePerspective::SourceB)
        return treeRootB();
    return treeRootA();
}

// ---------------------------------------------------------------- filters

void AnalyzerController::rebuildFilteredCache() const
{
    // Normalised once here and not per match. A query of blanks becomes empty and filters nothing.
    const QString query = trimmedLowered(searchQuery);
    QList<FolderMatch> kept;
    kept.reserve(matches.size());
    for (const FolderMatch &match : matches) {
        // An unset filter lets everything through; the tests that are set must all pass.
        if (filterCategory && *filterCategory != match.category)
            continue;
        if (filterScope && *filterScope != match.scope)
            continue;
        if (!query.isEmpty() && !matchesQuery(match, query))
            continue;
        kept.append(match);
    }

    switch (sortOption) {
    // Keeps the order in which the matches were installed.
    case SortOption::Category:
        break;
    case SortOption::TotalSize:
        // Largest first by the two sides together: 3 GB and 1 GB come before 2 GB and 1 GB.
        // std::sort is not stable, so matches with equal sums may change places.
        std::sort(kept.begin(), kept.end(), [](const FolderMatch &l, const FolderMatch &r) {
            return l.folderA.totalByteSize + l.folderB.totalByteSize
                   > r.folderA.totalByteSize + r.folderB.totalByteSize;
        });
        break;
    case SortOption::FileCount:
        std::sort(kept.begin(), kept.end(), [](const FolderMatch &l, const FolderMatch &r) {
            return l.folderA.totalFilesCount + l.folderB.totalFilesCount
                   > r.folderA.totalFilesCount + r.folderB.totalFilesCount;
        });
        break;
    case SortOption::Similarity:
        std::sort(kept.begin(), kept.end(), [](const FolderMatch &l, const FolderMatch &r) {
            return l.similarityScore > r.similarityScore;
        });
        break;
    case SortOption::Name:
        // Goes by the name of folder A alone, ignoring case, and unlike the other sorts it is
        // ascending.
        std::sort(kept.begin(), kept.end(), [](const FolderMatch &l, const FolderMatch &r) {
            return QString::compare(l.folderA.name, r.folderA.name, Qt::CaseInsensitive) < 0;
        });
        break;
    }

    filteredCache = std::move(kept);
    filteredDirty = false;
}

const QList<FolderMatch> &AnalyzerController::filteredMatches() const
{
    // The returned reference is to the cache itself, so its content changes at the first read
    // after a filter, sort or result change.
    if (filteredDirty)
        rebuildFilteredCache();
    return filteredCache;
}

const QList<LinkedFolderGroup> &AnalyzerController::linkedFolderGroups() const
{
    if (!groupsDirty)
        return groupsCache;
    const QList<FolderMatch> &filtered = filteredMatches();
    QList<LinkedFolderGroup> groups;
    // Holds positions and not pointers, because appending to groups may move its elements.
    QHash<QUuid, qsizetype> positionByAnchor;
    for (const FolderMatch &match : filtered) {
        const auto found = positionByAnchor.constFind(match.folderA.id);
        if (found != positionByAnchor.constEnd()) {
            groups[*found].matches.append(match);
            continue;
        }
        // A group stands where its folder A first appeared, so the sort order carries over.
        // Matches A1-B1, A2-B2 and A1-B3 give the group A1 with two matches, then A2 with one.
        positionByAnchor.insert(match.folderA.id, groups.size());
        groups.append(LinkedFolderGroup{match.folderA, {match}});
    }
    groupsCache = std::move(groups);
    groupsDirty = false;
    return groupsCache;
}

// ---------------------------------------------------------------- selection

void AnalyzerController::setSelectedMatchId(const QUuid &id)
{
    // Choosing the same match again still has an effect while a tree node is selected, as the node
    // must be cleared.
    if (id == selectedMatchId && !selectedTreeNode)
        return;
    selectedMatchId = id;
    selectedTreeNode.reset();
    emit selectionChanged();
}

void AnalyzerController::setSelectedTreeNode(const std::shared_ptr<HierarchyTreeNode> &node)
{
    selectedTreeNode = node;
    // A null node, or one without a match, also clears the selected match, so the two selections
    // do not point at different things.
    selectedMatchId = (node && node->match) ? node->match->id : QUuid();
    emit selectionChanged();
}

std::optional<FolderMatch> AnalyzerController::selectedMatch() const
{
    if (selectedMatchId.isNull())
        return std::nullopt;
    // Searches the full list and not the filtered one, so a selection survives a filter that hides
    // it.
    for (const FolderMatch &match : matches) {
        if (match.id == selectedMatchId)
            return match;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- staged actions

void AnalyzerController::setAction(const QUuid &matchId, FolderActionChoice action)
{
    if (actionFor(matchId) == action)
        return;
    // No action is stored as no entry, so an empty map means that nothing is staged;
    // resetPlannedActions and stagedSummary rely on that.
    if (action == FolderActionChoice::NoAction)
        plannedActions.remove(matchId);
    else
        plannedActions.insert(matchId, action);
    emit plannedActionsChanged();
}

FolderActionChoice AnalyzerController::actionFor(const QUuid &matchId) const
{
    return plannedActions.value(matchId, FolderActionChoice::NoAction);
}

void AnalyzerController::resetPlannedActions()
{
    if (plannedActions.isEmpty())
        return;
    plannedActions.clear();
    emit plannedActionsChanged();
}

void AnalyzerController::autoDecideExactDuplicates(bool keepA)
{
    const FolderActionChoice target =
        keepA ? FolderActionChoice::KeepADeleteB : FolderActionChoice::KeepBDeleteA;
    bool changed = false;
    // as_const keeps the loop from detaching the list, which a saved snapshot may share.
    for (const FolderMatch &match : std::as_const(matches)) {
        // Replaces whatever was staged for an exact duplicate, including a choice made by hand;
        // other categories are left alone.
        if (match.category != MatchCategory::ExactDuplicate || actionFor(match.id) == target)
            continue;
        plannedActions.insert(match.id, target);
        changed = true;
    }
    if (changed)
        emit plannedActionsChanged();
}

void AnalyzerController::autoDecideSupersets(bool preferSync)
{
    bool anySuperset = false;
    for (const FolderMatch &match : std::as_const(matches)) {
        // The fuller side is the one kept or copied from. With preferSync off, the same match is
        // staged as a deletion of the other side, replacing an earlier choice.
        if (match.category == MatchCategory::SourceAIsSuperset) {
            plannedActions.insert(match.id, preferSync ? FolderActionChoice::SyncAToB
                                                       : FolderActionChoice::KeepADeleteB);
            anySuperset = true;
        } else if (match.category == MatchCategory::SourceBIsSuperset) {
            plannedActions.insert(match.id, preferSync ? FolderActionChoice::SyncBToA
                                                       : FolderActionChoice::KeepBDeleteA);
            anySuperset = true;
        }
    }
    if (anySuperset)
        emit plannedActionsChanged();
}

StagedSummary AnalyzerController::stagedSummary() const
{
    StagedSummary staged;
    if (plannedActions.isEmpty())
        return staged;
    // The pointers refer to elements of matches, which does not change while this function runs.
    // The index avoids searching the list for each staged action.
    QHash<QUuid, const FolderMatch *> byId;
    byId.reserve(matches.size());
    for (const FolderMatch &match : matches)
        byId.insert(match.id, &match);
    for (auto it = plannedActions.constBegin(); it != plannedActions.constEnd(); ++it) {
        const FolderMatch *match = byId.value(it.key(), nullptr);
        // An action whose match is not in the results, as a session file may hold, counts for
        // nothing.
        if (!match)
            continue;
        switch (it.value()) {
        case FolderActionChoice::SyncAToB:
        case FolderActionChoice::SyncBToA:
            ++staged.syncs;
            break;
        case FolderActionChoice::KeepADeleteB:
            ++staged.deletions;
            // The folder to be deleted is the one that counts: keeping A adds the size of B.
            // addByteSizes is used because a plain sum could overflow.
            staged.reclaimableBytes = addByteSizes(staged.reclaimableBytes, match->folderB.totalByteSize);
            break;
        case FolderActionChoice::KeepBDeleteA:
            ++staged.deletions;
            staged.reclaimableBytes = addByteSizes(staged.reclaimableBytes, match->folderA.totalByteSize);
            break;
        case FolderActionChoice::NoAction:
            break;
        }
    }
    return staged;
}

FolderActionChoice AnalyzerController::recommendedAction(const FolderMatch &match) const
{
    // Depends on the category alone. A deletion is proposed for exact duplicates only; the other
    // categories get a sync.
    switch (match.category) {
    case MatchCategory::ExactDuplicate:
        return FolderActionChoice::KeepADeleteB;
    case MatchCategory::SourceBIsSuperset:
        return FolderActionChoice::SyncBToA;
    case MatchCategory::SourceAIsSuperset:
        return FolderActionChoice::SyncAToB;
    case MatchCategory::Diverged:
        return FolderActionChoice::SyncBToA;
    }
    return FolderActionChoice::NoAction;
}

RecommendationExplanation
AnalyzerController::recommendationExplanation(const FolderMatch &match) const
{
    // The wording follows the mode of the run that found the match.
    const bool single = m_resultInputs.mode == AnalysisMode::SingleVolume;
    // The two arg calls fill %1 and then %2: one volume with two files only in B gives "Folder B
    // is More Up-to-Date (+2 extra files)".
    const QString supersetTitle = QStringLiteral("%1 is More Up-to-Date (+%2 extra files)");
    switch (match.category) {
    case MatchCategory::ExactDuplicate:
        return {QStringLiteral("100% Identical Duplicate \u2014 Zero Data Loss Risk"),
                QStringLiteral("Both folders share the exact same structure and file sizes. Safe "
                               "to keep the primary copy and delete %1 to reclaim %2.")
                    .arg(single ? QStringLiteral("duplicate copy") : QStringLiteral("Source B"),
                         platform::formatFileSize(match.folderB.totalByteSize)),
                true};
    case MatchCategory::SourceBIsSuperset:
        return {supersetTitle.arg(single ? QStringLiteral("Folder B") : QStringLiteral("Drive B"))
                    .arg(match.onlyInBFilesCount),
                QStringLiteral("Folder B contains every file from Folder A plus newer/extra files. "
                               "Recommended: Update A from B (Sync), or keep B and delete older A."),
                false};
    case MatchCategory::SourceAIsSuperset:
        return {supersetTitle.arg(single ? QStringLiteral("Folder A") : QStringLiteral("Drive A"))
                    .arg(match.onlyInAFilesCount),
                QStringLiteral("Folder A contains every file from Folder B plus newer/extra files. "
                               "Recommended: Update B from A (Sync), or keep A and delete older B."),
                false};
    case MatchCategory::Diverged:
        return {QStringLiteral("Folders Have Diverged \u2014 High Risk of Data Loss"),
                QStringLiteral("Both folders contain unique or modified files (+%1 only in A, +%2 "
                               "only in B, %3 modified). Do not delete either folder before "
                               "syncing.")
                    .arg(match.onlyInAFilesCount)
                    .arg(match.onlyInBFilesCount)
                    .arg(match.modifiedFilesCount),
                false};
    }
    return {};
}

// ---------------------------------------------------------------- results

void AnalyzerController::installResults(QList<FolderNode> nodesA, QList<FolderNode> nodesB,
                                        QList<FolderMatch> newMatches,
                                        std::optional<AnalysisSummary> newSummary,
                                        std::optional<PreparedResults> prepared)
{
    scannedNodesA = std::move(nodesA);
    scannedNodesB = std::move(nodesB);
    matches = std::move(newMatches);
    summary = std::move(newSummary);
    selectedMatchId = matches.isEmpty() ? QUuid() : matches.first().id;
    selectedTreeNode.reset();
    // Has to go with a change of matches, or the lists shown would still be those of the previous
    // results.
    invalidateCaches();
    QString unread;
    if (prepared) {
        fullTreeRootA = std::move(prepared->trees.rootA);
        fullTreeRootB = std::move(prepared->trees.rootB);
        // Kept only while the filter is still the one they were made with.
        m_filteredTrees = std::move(prepared->filteredTrees);
        // The filter may have been edited while the job ran; trees made with the old one are then
        // dropped and the getters filter afresh.
        if (!keptFilteredTrees())
            m_filteredTrees.reset();
        unread = std::move(prepared->unreadFoldersStatus);
    } else {
        // Without prepared trees, as for a session, they are built right here on the calling
        // thread. m_resultInputs must already hold the mode of these results.
        rebuildTrees();
        unread = unreadFoldersStatus(scannedNodesA, scannedNodesB);
    }
    // Results that rest on folders the scan could not read say so where the
    // user looks first; otherwise the last status text stays.
    if (!unread.isEmpty())
        statusMessage = unread;
}

PreparedResults AnalyzerController::prepareResults(const QList<FolderNode> &nodesA, const QList<FolderNode> &nodesB,
                                                   const QList<FolderMatch> &matches, AnalysisMode mode,
                                                   bool showUniqueFolders, const QString &searchText)
{
    // Works from its arguments alone, since the job calls it off the controller's thread, where
    // the members may be changing.
    PreparedResults prepared;
    prepared.trees = TreeHierarchyBuilder::buildTrees(nodesA, nodesB, matches, mode);
    prepared.filteredTrees.showUniqueFolders = showUniqueFolders;
    prepared.filteredTrees.search = trimmedLowered(searchText);
    prepared.filteredTrees.trees =
        TreeHierarchyBuilder::filterTrees(prepared.trees, showUniqueFolders, prepared.filteredTrees.search);
    prepared.unreadFoldersStatus = unreadFoldersStatus(nodesA, nodesB);
    return prepared;
}

SavedAnalysisSession AnalyzerController::buildSessionSnapshot() const
{
    SavedAnalysisSession session;
    session.version = 1;
    session.createdAt = QDateTime::currentDateTimeUtc();
    // Taken from the run that made the results and not from the input fields, which the user may
    // have edited since.
    session.mode = m_resultInputs.mode;
    session.folderAPath = m_resultInputs.folderA;
    session.folderBPath = m_resultInputs.folderB;
    session.settings = m_resultInputs.settings;
    session.includeIntraVolumeDuplicates = m_resultInputs.includeIntraVolumeDuplicates;
    session.summary = summary;
    session.matches = matches;
    session.scannedNodesA = scannedNodesA;
    session.scannedNodesB = scannedNodesB;
    session.plannedActions = plannedActions;
    return session;
}

QString AnalyzerController::generateMarkdownReport() const
{
    if (!summary)
        return QString();
    return ReportGenerator::generateMarkdownReport(m_resultInputs.mode, m_resultInputs.folderA,
                                                   m_resultInputs.folderB, *summary, matches);
}

QString AnalyzerController::generateStagedScript(ScriptFormat format) const
{
    return ReportGenerator::generateStagedActionsScript(m_resultInputs.mode, m_resultInputs.folderA,
                                                        m_resultInputs.folderB, matches, plannedActions, format);
}

void AnalyzerController::restoreSession(const SavedAnalysisSession &session)
{
    // Abandon any running job: its reports carry a stale number from now on.
    if (cancelFlag)
        cancelFlag->store(true, std::memory_order_relaxed);
    ++runGeneration;
    phase = AnalysisPhase::Idle;
    statusMessage.clear();
    emit phaseChanged();

    mode = session.mode;
    folderA = session.folderAPath;
    folderB = session.folderBPath;
    settings = session.settings;
    includeIntraVolumeDuplicates = session.includeIntraVolumeDuplicates;
    // Must precede installResults, which builds the trees by the mode stored here.
    m_resultInputs = currentInputs();

    // A session read from a file may carry NoAction entries; the plan stores none.
    plannedActions = session.plannedActions;
    plannedActions.removeIf([](const auto &entry) { return entry.value() == FolderActionChoice::NoAction; });
    const bool scopeDropped = mode == AnalysisMode::SingleVolume && dropScopeHidingSingleVolumeResults();
    installResults(session.scannedNodesA, session.scannedNodesB, session.matches, session.summary);
    layoutMode = mode == AnalysisMode::SingleVolume ? ViewLayoutMode::LinkedTree
                                                    : ViewLayoutMode::DualTree;
    // The signals below wait until the fields are in place, so a slot that reads several of them
    // finds the session whole.
    phase = AnalysisPhase::Completed;

    emit inputsChanged();
    emit settingsChanged();
    emit layoutChanged();
    if (scopeDropped)
        emit filtersChanged();
    emit resultsChanged();
    emit plannedActionsChanged();
    emit selectionChanged();
    emit phaseChanged();
}

void AnalyzerController::applyPhaseUpdate(quint64 run, AnalysisPhase newPhase,
                                          const QString &status)
{
    // A report from a run that was cancelled, replaced or abandoned for a session carries an older
    // number and changes nothing.
    if (run != runGeneration)
        return;
    phase = newPhase;
    statusMessage = status;
    emit phaseChanged();
}

void AnalyzerController::applyProgressA(quint64 run, const ScanProgress &progress)
{
    applyProgress(run, progressA, progress);
}

void AnalyzerController::applyProgressB(quint64 run, const ScanProgress &progress)
{
    applyProgress(run, progressB, progress);
}

void AnalyzerController::applyProgress(quint64 run, ScanProgress &side, const ScanProgress &progress)
{
    if (run != runGeneration)
        return;
    side = progress;
    emit progressUpdated();
}

void AnalyzerController::applyScanFailure(quint64 run, const QString &message)
{
    if (run != runGeneration)
        return;
    errorMessage = message;
    phase = AnalysisPhase::Failed;
    emit phaseChanged();
}

void AnalyzerController::applySingleVolumeResults(quint64 run, QList<FolderNode> folders,
                                                  ComparisonResult result,
                                                  std::optional<PreparedResults> prepared)
{
    if (run != runGeneration)
        return;
    // Goes back to the inputs of this run, which may differ from the input fields by now.
    m_resultInputs = m_runInputs;
    const bool scopeDropped = dropScopeHidingSingleVolumeResults();
    installResults(std::move(folders), {}, std::move(result.matches), std::move(result.summary),
                   std::move(prepared));
    // The mode can be switched to two volumes while a run goes on, so the dual layout may be
    // active when one-volume results arrive.
    if (layoutMode == ViewLayoutMode::DualTree) {
        layoutMode = ViewLayoutMode::SingleTree;
        emit layoutChanged();
    }
    if (scopeDropped)
        emit filtersChanged();
    completeInstall();
}

void AnalyzerController::applyDualVolumeResults(quint64 run, QList<FolderNode> foldersA,
                                                QList<FolderNode> foldersB, ComparisonResult result,
                                                std::optional<PreparedResults> prepared)
{
    if (run != runGeneration)
        return;
    m_resultInputs = m_runInputs;
    installResults(std::move(foldersA), std::move(foldersB), std::move(result.matches),
                   std::move(result.summary), std::move(prepared));
    completeInstall();
}

void AnalyzerController::completeInstall()
{
    // The phase is set before the first signal, so slots of resultsChanged already see a completed
    // run.
    phase = AnalysisPhase::Completed;
    emit resultsChanged();
    emit selectionChanged();
    emit phaseChanged();
}

void AnalyzerController::loadResultsForTesting(QList<FolderMatch> newMatches,
                                               std::optional<AnalysisSummary> newSummary,
                                               QList<FolderNode> nodesA, QList<FolderNode> nodesB)
{
    m_resultInputs = currentInputs();
    const bool scopeDropped = mode == AnalysisMode::SingleVolume && dropScopeHidingSingleVolumeResults();
    installResults(std::move(nodesA), std::move(nodesB), std::move(newMatches),
                   std::move(newSummary));
    if (scopeDropped)
        emit filtersChanged();
    completeInstall();
}

bool AnalyzerController::dropScopeHidingSingleVolumeResults()
{
    // Every single-volume match is internal to the one volume, and neither the
    // scope box nor the Internal card is shown for such results: a scope left
    // from a dual-volume run would hide them all with nothing on screen to
    // clear it.
    if (!filterScope || *filterScope == MatchScope::InternalA)
        return false;
    // The caches are not marked as stale here. Callers run this before installResults, which does
    // that, and emit filtersChanged once the new results are in place.
    filterScope.reset();
    return true;
}

} // namespace qv
