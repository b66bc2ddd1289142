#pragma once

// The desktop program's whole non-visual model: inputs and settings, the phase
// of the running analysis, the results, the view state shared by the result
// views, the selection and the staged actions. Lives on the GUI thread and is
// used only there.

#include "analysisrecords.h"
#include "controllerrecords.h"
#include "savedanalysissession.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace qv {

class JobReportRelay;

class AnalyzerController : public QObject {
    Q_OBJECT

public:
    explicit AnalyzerController(QObject *parent = nullptr);
    ~AnalyzerController() override;

    // State. Views read these fields and never write them.
    AnalysisMode mode = AnalysisMode::DualVolume;
    QString folderA;
    QString folderB;
    AnalyzerSettings settings;
    bool includeIntraVolumeDuplicates = true;
    ViewLayoutMode layoutMode = ViewLayoutMode::DualTree;
    TreePerspective treePerspective = TreePerspective::SourceA;
    bool showUniqueFolders = false;
    std::optional<MatchCategory> filterCategory;
    std::optional<MatchScope> filterScope;
    QString searchQuery;
    SortOption sortOption = SortOption::Category;
    AnalysisPhase phase = AnalysisPhase::Idle;
    ScanProgress progressA;
    ScanProgress progressB;
    QString statusMessage;
    QString errorMessage;
    QList<FolderMatch> matches;
    std::optional<AnalysisSummary> summary;
    QList<FolderNode> scannedNodesA;
    QList<FolderNode> scannedNodesB;
    QUuid selectedMatchId;
    std::shared_ptr<HierarchyTreeNode> selectedTreeNode;
    QHash<QUuid, FolderActionChoice> plannedActions;
    mutable bool filteredDirty = true;
    mutable QList<FolderMatch> filteredCache;
    mutable bool groupsDirty = true;
    mutable QList<LinkedFolderGroup> groupsCache;
    std::shared_ptr<HierarchyTreeNode> fullTreeRootA;
    std::shared_ptr<HierarchyTreeNode> fullTreeRootB;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    quint64 runGeneration = 0;

    // Inputs and view state.
    void setMode(AnalysisMode newMode);
    void setFolderA(const QString &path);
    void setFolderB(const QString &path);
    void swapFolders();
    void setSettings(const AnalyzerSettings &newSettings);
    void setIncludeIntraVolumeDuplicates(bool include);
    void setLayoutMode(ViewLayoutMode newLayout);
    void setTreePerspective(TreePerspective perspective);
    void setShowUniqueFolders(bool show);
    void setFilterCategory(std::optional<MatchCategory> category);
    void setFilterScope(std::optional<MatchScope> scope);
    void setSearchQuery(const QString &query);
    void setSortOption(SortOption option);
    void invalidateCaches();

    bool isRunning() const;
    bool canStartAnalysis() const;
    void startAnalysis();
    void cancelAnalysis();
    void dismissError();

    // Trees: each call returns a filtered copy (null when empty). While the
    // filter is the one the last run started with, that is the copy the run
    // made off the GUI thread; otherwise a fresh one.
    void rebuildTrees();
    std::shared_ptr<HierarchyTreeNode> treeRootA() const;
    std::shared_ptr<HierarchyTreeNode> treeRootB() const;
    // Both, filtered side by side.
    HierarchyTrees treeRoots() const;
    std::shared_ptr<HierarchyTreeNode> activeTreeRoot() const;

    // Filtered matches and groups; the references stay valid until the next rebuild.
    const QList<FolderMatch> &filteredMatches() const;
    const QList<LinkedFolderGroup> &linkedFolderGroups() const;
    void setSelectedMatchId(const QUuid &id);
    void setSelectedTreeNode(const std::shared_ptr<HierarchyTreeNode> &node);
    std::optional<FolderMatch> selectedMatch() const;

    // Staged actions and advice.
    void setAction(const QUuid &matchId, FolderActionChoice action);
    FolderActionChoice actionFor(const QUuid &matchId) const;
    void resetPlannedActions();
    void autoDecideExactDuplicates(bool keepA);
    void autoDecideSupersets(bool preferSync);
    StagedSummary stagedSummary() const;
    FolderActionChoice recommendedAction(const FolderMatch &match) const;
    RecommendationExplanation recommendationExplanation(const FolderMatch &match) const;

    // Sessions. The snapshot names the inputs of the run (or session) that
    // produced the results, not what the inputs hold now.
    SavedAnalysisSession buildSessionSnapshot() const;
    void restoreSession(const SavedAnalysisSession &session);
    // Empty when there is no summary.
    QString generateMarkdownReport() const;
    QString generateStagedScript(ScriptFormat format) const;

    // Reports of the running job, delivered as queued calls on this thread;
    // each does nothing when `run` is no longer `runGeneration`. The job
    // prepares the results' trees and texts itself, off this thread; without
    // them the appliers work them out here.
    void applyPhaseUpdate(quint64 run, AnalysisPhase newPhase, const QString &status);
    void applyProgressA(quint64 run, const ScanProgress &progress);
    void applyProgressB(quint64 run, const ScanProgress &progress);
    void applyScanFailure(quint64 run, const QString &message);
    void applySingleVolumeResults(quint64 run, QList<FolderNode> folders, ComparisonResult result,
                                  std::optional<PreparedResults> prepared = std::nullopt);
    void applyDualVolumeResults(quint64 run, QList<FolderNode> foldersA, QList<FolderNode> foldersB,
                                ComparisonResult result, std::optional<PreparedResults> prepared = std::nullopt);
    // What the appliers need beside the records, worked out from them and
    // from the tree filter the run started with. Reads only its arguments,
    // so any thread may call it.
    static PreparedResults prepareResults(const QList<FolderNode> &nodesA, const QList<FolderNode> &nodesB,
                                          const QList<FolderMatch> &matches, AnalysisMode mode,
                                          bool showUniqueFolders, const QString &searchText);

    // Installs results as if a run had completed.
    void loadResultsForTesting(QList<FolderMatch> newMatches,
                               std::optional<AnalysisSummary> newSummary,
                               QList<FolderNode> nodesA, QList<FolderNode> nodesB);

signals:
    void inputsChanged();
    void settingsChanged();
    void phaseChanged();
    void progressUpdated();
    void resultsChanged();
    void filtersChanged();
    void layoutChanged();
    void selectionChanged();
    void plannedActionsChanged();

private:
    // The inputs of the run (or session) that produced the current results.
    struct ResultInputs {
        AnalysisMode mode = AnalysisMode::DualVolume;
        QString folderA;
        QString folderB;
        AnalyzerSettings settings;
        bool includeIntraVolumeDuplicates = true;
    };

    ResultInputs currentInputs() const;
    void rebuildFilteredCache() const;
    // Works out what `prepared` would bring when it is empty.
    void installResults(QList<FolderNode> nodesA, QList<FolderNode> nodesB,
                        QList<FolderMatch> newMatches, std::optional<AnalysisSummary> newSummary,
                        std::optional<PreparedResults> prepared = std::nullopt);
    // The kept filtered trees when they were made with the current filter, else null.
    const HierarchyTrees *keptFilteredTrees() const;
    // Enters Completed after installed results and tells the views.
    void completeInstall();
    void applyProgress(quint64 run, ScanProgress &side, const ScanProgress &progress);
    // Clears a scope filter that no match of single-volume results can pass;
    // true when it did. The caches are marked stale by the install that follows.
    bool dropScopeHidingSingleVolumeResults();

    // Both trees filtered as the last run started, made by its job; dropped
    // when the filter or the results change.
    std::optional<FilteredHierarchyTrees> m_filteredTrees;
    ResultInputs m_resultInputs;
    // The inputs of the current run, handed to its results when they arrive.
    ResultInputs m_runInputs;
    // Receives the job's reports on this thread; outlives this object while a job holds it.
    std::shared_ptr<JobReportRelay> m_relay;
};

} // namespace qv
