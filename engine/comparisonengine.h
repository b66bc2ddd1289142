#pragma once

// Pairs the folders of one or two scans into exact duplicates, supersets and
// diverged copies.

#include "analysisrecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace qv {

class FolderTree;
class ScanOverlap;

// A relative path of the first folder to the relative paths of the folders it
// was matched with in one run.
using AcceptedPairs = QHash<QString, QSet<QString>>;

class ComparisonEngine {
public:
    explicit ComparisonEngine(AnalyzerSettings settings = {});

    const AnalyzerSettings &settings() const { return m_settings; }

    // Matches list example files unless the caller shows counts only (as
    // the agent's scan commands do): without them an exact duplicate needs
    // no walk of its folder, and a result holds no file records. Counts,
    // categories and scores are the same either way.
    void setKeepsExamples(bool keep) { m_keepsExamples = keep; }
    bool keepsExamples() const { return m_keepsExamples; }

    // 0 to 3 in match order; every value outside the four categories is 3.
    static int categoryRank(MatchCategory category);
    // Two folders of one tree of which neither contains the other; never a root.
    static bool areDisjoint(const FolderNode &x, const FolderNode &y);
    // The pair is an accepted one, or lies at the same relative position
    // inside both folders of one.
    static bool isPairSubsumed(const QString &relA, const QString &relB, const AcceptedPairs &accepted);

    // The folder's files keyed by their path relative to it: a fresh walk of
    // its subtree when it has subfolders and still exists (each directory
    // taken in name order), else its stored direct files (the first names in
    // order when there are more than `limit`). A limit of 0 or less means
    // none. `cut` (when given) tells whether the folder holds files beyond the
    // ones returned.
    QHash<QString, FileItem> loadFilesIfNeeded(const FolderNode &node, int limit, bool *cut = nullptr) const;

    FolderMatch createExactDuplicateMatch(const FolderNode &a, const FolderNode &b, MatchScope scope) const;
    // Compares samples of both folders file by file; empty when they do not
    // match. A sample cut at its limit says nothing of the files beyond it,
    // so when either folder holds more, both are compared whole: the entry
    // points from the scan's records, this call (which has only the two
    // records) from complete walks. A folder with unread folders below it is
    // never shown equal to another or holding it, nor is one whose walk now
    // cannot read all its folders (the entry points then judge the pair from
    // the scan's records).
    std::optional<FolderMatch> evaluatePartialMatch(const FolderNode &a, const FolderNode &b, MatchScope scope) const;

    // Pairs of one directory, or of one inside the other, are never made,
    // whatever path reached them: the folders are compared by device and
    // inode number and the roots by canonical path. Reclaimable bytes count
    // each directory once and no file that has other links.
    ComparisonResult compare(const QList<FolderNode> &foldersA, const QList<FolderNode> &foldersB,
                             double durationSeconds, const std::atomic<bool> *cancelled = nullptr) const;
    ComparisonResult compareSingleVolume(const QList<FolderNode> &folders, double durationSeconds,
                                         MatchScope scope, const std::atomic<bool> *cancelled = nullptr) const;
    // The passes run one after the other in stage order, each right after
    // its progress text; each spreads its own work over the analysis pool.
    // When the roots overlap, two folders are paired once across the passes.
    ComparisonResult compareComprehensive(const QList<FolderNode> &foldersA, const QList<FolderNode> &foldersB,
                                          bool includeInternalDuplicates, double durationSeconds,
                                          const std::function<void(const QString &)> &progress,
                                          const std::atomic<bool> *cancelled = nullptr) const;

    static constexpr int kExactExampleLimit = 30;
    static constexpr int kPartialSampleLimit = 500;
    static constexpr int kExampleListLimit = 100;
    static constexpr int kMaxExactCandidates = 30000;
    static constexpr int kCopiesPerFingerprint = 20;
    static constexpr int kMaxPartialCandidates = 25000;
    static constexpr int kMaxNameGroup = 20;
    static constexpr int kSampledKeysPerFolder = 40;
    static constexpr int kMaxKeyFrequency = 15;
    static constexpr int kVoteTableLimit = 49999;
    // The candidate gates, as shares of the similarity threshold. Two folders
    // whose file counts stand at ratio r share at most r of their files, but
    // the counts are whole subtrees while a pair is judged on samples that
    // may differ from them, so only pairs far below the threshold are
    // dropped by their sizes.
    static constexpr double kSizeRatioGateShare = 0.3;
    // Votes are the shared names among at most 40 direct file names of each
    // folder, counted against the smaller folder's whole file count: they
    // undercount what two folders share, so half the threshold is asked.
    static constexpr double kVoteGateShare = 0.5;

private:
    // The entry points over scans already indexed; the summaries leave
    // reclaimable bytes to the caller, who knows every pass.
    ComparisonResult compareTrees(const FolderTree &treeA, const FolderTree &treeB, const ScanOverlap &overlap,
                                  double durationSeconds, const std::atomic<bool> *cancelled) const;
    ComparisonResult compareWithinTree(const FolderTree &tree, double durationSeconds, MatchScope scope,
                                       const std::atomic<bool> *cancelled) const;

    AnalyzerSettings m_settings;
    bool m_keepsExamples = true;
};

} // namespace qv
