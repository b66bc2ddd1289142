// The comparison passes: the candidate search that pairs the folders of two
// scans (cross-volume) or of one scan with itself (internal duplicates), the
// acceptance of its exact and partial candidates, and the comprehensive
// comparison that joins the three passes of a two-source analysis.

#include "comparisonengine.h"

#include "comparisonindexes.h"
#include "foldertree.h"
#include "pairjudgement.h"
#include "parallelrun.h"
#include "reclaimablespace.h"
#include "scanoverlap.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

using namespace comparison;

namespace {

bool isRaised(const std::atomic<bool> *flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

bool sizeRatioPasses(const FolderNode &x, const FolderNode &y, double minimumRatio)
{
    const int smaller = std::min(x.totalFilesCount, y.totalFilesCount);
    const int larger = std::max(x.totalFilesCount, y.totalFilesCount);
    return larger > 0 && double(smaller) / double(larger) >= minimumRatio;
}

int depthOf(const FolderNode &node)
{
    const QString &path = node.relativePathFromRoot;
    return path.isEmpty() ? 0 : int(path.count(QLatin1Char('/'))) + 1;
}

const FolderNode *findRoot(const QList<FolderNode> &folders)
{
    for (const FolderNode &folder : folders) {
        if (folder.relativePathFromRoot.isEmpty())
            return &folder;
    }
    return nullptr;
}

void sortInMatchOrder(QList<FolderMatch> &matches)
{
    std::stable_sort(matches.begin(), matches.end(), [](const FolderMatch &left, const FolderMatch &right) {
        const int leftRank = ComparisonEngine::categoryRank(left.category);
        const int rightRank = ComparisonEngine::categoryRank(right.category);
        if (leftRank != rightRank)
            return leftRank < rightRank;
        return left.folderA.totalByteSize + left.folderB.totalByteSize
            > right.folderA.totalByteSize + right.folderB.totalByteSize;
    });
}

// Category counts of a finished match list.
void countCategories(const QList<FolderMatch> &matches, AnalysisSummary &summary)
{
    for (const FolderMatch &match : matches) {
        switch (ComparisonEngine::categoryRank(match.category)) {
        case 0:
            ++summary.exactDuplicatesCount;
            break;
        case 1:
            ++summary.sourceBSupersetCount;
            break;
        case 2:
            ++summary.sourceASupersetCount;
            break;
        default:
            ++summary.divergedCount;
            break;
        }
    }
}

struct Candidate {
    int first;
    int second;
    qint64 sortKey;
};

struct NodePair {
    const FolderNode *first;
    const FolderNode *second;
};

// The partial acceptance over candidate pairs in their order. Pairs still
// open are judged in batches on the global pool; the verdicts are then taken
// one by one in candidate order, each pair checked again, so the outcome is
// that of judging the pairs one after the other: judging reads the disk but
// changes nothing, and a closed pair never opens again. A pair judged on
// whole folders that would be subsumed by an earlier pair of its batch waits
// for the next batch, so that its cost is spent only if that pair fails.
// `firstTree` holds the first folders of the pairs, `secondTree` the second
// ones (one tree for both in a single-volume run, whose accepted pairs count
// both ways).
template <typename IsOpen, typename Accept>
void acceptPartialCandidates(const std::vector<NodePair> &candidates, const FolderTree &firstTree,
                             const FolderTree &secondTree, const AnalyzerSettings &settings, MatchScope scope,
                             const std::atomic<bool> *cancelled, IsOpen isOpen, Accept accept)
{
    constexpr std::size_t kBatch = 128;
    const bool bothWays = &firstTree == &secondTree;
    const auto wholeFolders = [](const NodePair &pair) { return exceedsSample(*pair.first) || exceedsSample(*pair.second); };
    SampleCache samples(ComparisonEngine::kPartialSampleLimit, settings.ignoreHiddenAndSystemFiles);
    for (const NodePair &pair : candidates) {
        if (wholeFolders(pair))
            continue;
        samples.expect(*pair.first);
        samples.expect(*pair.second);
    }
    const auto judgeWhole = [&](const NodePair &pair) {
        return judgeWholeFolders(firstTree, firstTree.positionOf(*pair.first), secondTree,
                                 secondTree.positionOf(*pair.second), settings, scope);
    };
    struct Judged {
        std::size_t position;
        int sample; // index of the first of its two samples, or -1 for whole folders
    };
    std::vector<Judged> batch;
    std::vector<const FolderNode *> nodes;
    std::vector<std::optional<FolderMatch>> verdicts;
    AcceptedPairs batchPairs;
    for (std::size_t next = 0; next < candidates.size();) {
        if (isRaised(cancelled))
            return;
        batch.clear();
        nodes.clear();
        batchPairs.clear();
        std::size_t recorded = 0; // batch members entered in batchPairs
        std::size_t end = next;
        for (; end < candidates.size() && batch.size() < kBatch; ++end) {
            const NodePair &pair = candidates[end];
            if (!isOpen(pair))
                continue;
            const bool whole = wholeFolders(pair);
            if (whole) {
                for (; recorded < batch.size(); ++recorded) {
                    const NodePair &member = candidates[batch[recorded].position];
                    batchPairs[member.first->relativePathFromRoot].insert(member.second->relativePathFromRoot);
                    if (bothWays)
                        batchPairs[member.second->relativePathFromRoot].insert(member.first->relativePathFromRoot);
                }
                const QString &first = pair.first->relativePathFromRoot;
                const QString &second = pair.second->relativePathFromRoot;
                if (ComparisonEngine::isPairSubsumed(first, second, batchPairs)
                    || (bothWays && ComparisonEngine::isPairSubsumed(second, first, batchPairs)))
                    break;
            }
            batch.push_back(Judged{end, whole ? -1 : int(nodes.size())});
            if (!whole) {
                nodes.push_back(pair.first);
                nodes.push_back(pair.second);
            }
        }
        const std::vector<std::shared_ptr<const Sample>> loaded = samples.get(nodes);
        verdicts.assign(batch.size(), std::nullopt);
        ParallelRun::run(batch.size(), [&](std::size_t k, bool) {
            const NodePair &pair = candidates[batch[k].position];
            const int sample = batch[k].sample;
            if (sample < 0) {
                verdicts[k] = judgeWhole(pair);
                return;
            }
            const Sample &sampleA = *loaded[std::size_t(sample)];
            const Sample &sampleB = *loaded[std::size_t(sample) + 1];
            // Grown past the sample since the scan: its records still hold every file.
            verdicts[k] = sampleA.cut || sampleB.cut
                ? judgeWhole(pair)
                : judgeSamples(*pair.first, sampleA, *pair.second, sampleB, scope, settings);
        });
        for (std::size_t position = next, k = 0; position < end; ++position) {
            if (isRaised(cancelled))
                return;
            const NodePair &pair = candidates[position];
            if (k < batch.size() && batch[k].position == position) {
                std::optional<FolderMatch> &verdict = verdicts[k++];
                if (verdict && isOpen(pair))
                    accept(pair, std::move(*verdict));
            }
            if (!wholeFolders(pair)) {
                samples.release(*pair.first);
                samples.release(*pair.second);
            }
        }
        next = end;
    }
}

// Exact-duplicate matches for accepted pairs, in their order; their example
// walks are independent and run side by side on the global pool.
void appendExactMatches(const ComparisonEngine &engine, const std::vector<NodePair> &pairs, MatchScope scope,
                        QList<FolderMatch> &matches)
{
    std::vector<std::optional<FolderMatch>> built(pairs.size());
    ParallelRun::run(pairs.size(), [&](std::size_t i, bool) {
        built[i] = engine.createExactDuplicateMatch(*pairs[i].first, *pairs[i].second, scope);
    });
    matches.reserve(matches.size() + qsizetype(built.size()));
    for (std::optional<FolderMatch> &match : built)
        matches.append(std::move(*match));
}

// Drops each match whose two directories an earlier match already pairs,
// either way round: with overlapping roots, or a directory reached twice,
// one pair of folders can come back under other paths, and deciding on each
// copy would delete both.
void keepEachPairOnce(QList<FolderMatch> &matches, const MatchDirectories &directories)
{
    QSet<std::pair<quint64, quint64>> seen;
    QList<FolderMatch> kept;
    kept.reserve(matches.size());
    for (FolderMatch &match : matches) {
        const MatchDirectories::Place first = directories.locate(match, false);
        const MatchDirectories::Place second = directories.locate(match, true);
        if (first.position >= 0 && second.position >= 0) {
            const quint64 x = directories.directory(first, first.position);
            const quint64 y = directories.directory(second, second.position);
            const std::pair<quint64, quint64> key = x < y ? std::pair{x, y} : std::pair{y, x};
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        kept.append(std::move(match));
    }
    matches = std::move(kept);
}

} // namespace

ComparisonEngine::ComparisonEngine(AnalyzerSettings settings) : m_settings(std::move(settings)) {}

ComparisonResult ComparisonEngine::compare(const QList<FolderNode> &foldersA, const QList<FolderNode> &foldersB,
                                           double durationSeconds, const std::atomic<bool> *cancelled) const
{
    const FolderTree treeA(foldersA);
    const FolderTree treeB(foldersB);
    const ScanOverlap overlap(treeA, treeB);
    ComparisonResult result = compareTrees(treeA, treeB, overlap, durationSeconds, cancelled);
    result.summary.potentialReclaimableBytes = reclaimableBytes(result.matches, &treeA, &treeB, &overlap);
    return result;
}

ComparisonResult ComparisonEngine::compareTrees(const FolderTree &treeA, const FolderTree &treeB,
                                                const ScanOverlap &overlap, double durationSeconds,
                                                const std::atomic<bool> *cancelled) const
{
    const QList<FolderNode> &foldersA = treeA.folders();
    const QList<FolderNode> &foldersB = treeB.folders();
    const double threshold = m_settings.similarityThreshold;
    const double ratioGate = kSizeRatioGateShare * threshold;
    const double voteGate = kVoteGateShare * threshold;
    const auto eligible = [this](const FolderNode &folder) {
        return folder.totalFilesCount >= m_settings.minFilesThreshold
            && folder.totalByteSize >= m_settings.minSizeBytesThreshold;
    };

    std::vector<int> eligibleA;
    std::vector<int> eligibleB;
    eligibleA.reserve(std::size_t(foldersA.size()));
    eligibleB.reserve(std::size_t(foldersB.size()));
    for (int a = 0; a < int(foldersA.size()); ++a) {
        if (eligible(foldersA[a]))
            eligibleA.push_back(a);
    }
    for (int b = 0; b < int(foldersB.size()); ++b) {
        if (eligible(foldersB[b]))
            eligibleB.push_back(b);
    }

    // Only scans that reach common directories need the per-pair test.
    const bool checkOverlap = overlap.active();

    // Exact phase. Equal fingerprints prove nothing of a folder that holds
    // unread folders.
    GroupIndex byFingerprint(foldersB.size());
    byFingerprint.reserve(qsizetype(eligibleB.size()));
    for (int b : eligibleB) {
        if (foldersB[b].unreadFolderCount == 0)
            byFingerprint.add(foldersB[b].structuralFingerprint, b);
    }

    std::vector<Candidate> exactCandidates;
    for (int a : eligibleA) {
        if (isRaised(cancelled) || int(exactCandidates.size()) >= kMaxExactCandidates)
            break;
        if (foldersA[a].unreadFolderCount != 0)
            continue;
        const GroupIndex::Group *group = byFingerprint.find(foldersA[a].structuralFingerprint);
        if (!group)
            continue;
        const FolderNode &folderA = foldersA[a];
        const qint64 sortKey = (qint64(depthOf(folderA)) << 32) - folderA.totalFilesCount;
        int taken = 0;
        for (int b = group->head; b >= 0 && taken < kCopiesPerFingerprint; b = byFingerprint.next(b), ++taken) {
            if (checkOverlap && overlap.overlaps(a, b))
                continue;
            exactCandidates.push_back(Candidate{a, b, sortKey});
            if (int(exactCandidates.size()) >= kMaxExactCandidates)
                break;
        }
    }
    // Shallow A folders first, larger ones first within a depth.
    std::stable_sort(exactCandidates.begin(), exactCandidates.end(),
                     [](const Candidate &left, const Candidate &right) { return left.sortKey < right.sortKey; });

    QList<FolderMatch> matches;
    AcceptedPairs accepted;
    std::vector<char> matchedA(std::size_t(foldersA.size()), 0);
    std::vector<char> matchedB(std::size_t(foldersB.size()), 0);
    std::vector<NodePair> exactPairs;
    for (const Candidate &candidate : exactCandidates) {
        if (isRaised(cancelled))
            break;
        if (matchedA[std::size_t(candidate.first)] && matchedB[std::size_t(candidate.second)])
            continue;
        const FolderNode &a = foldersA[candidate.first];
        const FolderNode &b = foldersB[candidate.second];
        if (isPairSubsumed(a.relativePathFromRoot, b.relativePathFromRoot, accepted))
            continue;
        exactPairs.push_back(NodePair{&a, &b});
        matchedA[std::size_t(candidate.first)] = 1;
        matchedB[std::size_t(candidate.second)] = 1;
        accepted[a.relativePathFromRoot].insert(b.relativePathFromRoot);
    }
    // Acceptance needs no file; the matches are built once it is settled.
    appendExactMatches(*this, exactPairs, MatchScope::CrossVolume, matches);

    // Partial phase.
    std::vector<int> unmatchedA;
    std::vector<int> unmatchedB;
    unmatchedA.reserve(eligibleA.size());
    unmatchedB.reserve(eligibleB.size());
    for (int a : eligibleA) {
        if (!matchedA[std::size_t(a)])
            unmatchedA.push_back(a);
    }
    for (int b : eligibleB) {
        if (!matchedB[std::size_t(b)])
            unmatchedB.push_back(b);
    }

    GroupIndex byName(foldersB.size());
    byName.reserve(qsizetype(unmatchedB.size()));
    for (int b : unmatchedB)
        byName.add(foldersB[b].name.toLower(), b);

    QSet<quint64> seen;
    std::vector<Candidate> partialCandidates;
    const auto propose = [&](int a, int b) {
        const PairKey key{a, b};
        if (seen.contains(key.packed()))
            return;
        seen.insert(key.packed());
        partialCandidates.push_back(
            Candidate{a, b, qint64(foldersA[a].totalFilesCount) + foldersB[b].totalFilesCount});
    };
    for (int a : unmatchedA) {
        if (isRaised(cancelled) || int(partialCandidates.size()) >= kMaxPartialCandidates)
            break;
        const GroupIndex::Group *group = byName.find(foldersA[a].name.toLower());
        if (!group || group->size > kMaxNameGroup)
            continue;
        for (int b = group->head; b >= 0; b = byName.next(b)) {
            if (!sizeRatioPasses(foldersA[a], foldersB[b], ratioGate) || (checkOverlap && overlap.overlaps(a, b)))
                continue;
            propose(a, b);
            if (int(partialCandidates.size()) >= kMaxPartialCandidates)
                break;
        }
    }

    const FileKeyIndex keysA(foldersA, unmatchedA, kSampledKeysPerFolder);
    VoteTable votes;
    for (int b : unmatchedB) {
        if (isRaised(cancelled) || votes.size() > kVoteTableLimit)
            break;
        const FolderNode &folderB = foldersB[b];
        int taken = 0;
        for (auto key = folderB.descendantFiles.keyBegin();
             key != folderB.descendantFiles.keyEnd() && taken < kSampledKeysPerFolder; ++key, ++taken) {
            const auto [first, last] = keysA.positions(*key);
            for (const int *position = first; position != last; ++position) {
                const int a = unmatchedA[std::size_t(*position)];
                if (!sizeRatioPasses(foldersA[a], folderB, ratioGate) || (checkOverlap && overlap.overlaps(a, b)))
                    continue;
                votes.vote(PairKey{a, b});
            }
        }
    }
    for (const VoteTable::Entry &entry : votes.entries()) {
        if (int(partialCandidates.size()) >= kMaxPartialCandidates)
            break;
        const int smaller = std::min(foldersA[entry.key.first].totalFilesCount,
                                     foldersB[entry.key.second].totalFilesCount);
        if (smaller > 0 && double(entry.votes) / double(smaller) >= voteGate)
            propose(entry.key.first, entry.key.second);
    }
    // Pairs with more files first.
    std::stable_sort(partialCandidates.begin(), partialCandidates.end(),
                     [](const Candidate &left, const Candidate &right) { return left.sortKey > right.sortKey; });

    std::vector<NodePair> partialPairs;
    partialPairs.reserve(partialCandidates.size());
    for (const Candidate &candidate : partialCandidates)
        partialPairs.push_back(NodePair{&foldersA[candidate.first], &foldersB[candidate.second]});
    std::vector<char> partiallyMatchedA(std::size_t(foldersA.size()), 0);
    std::vector<char> partiallyMatchedB(std::size_t(foldersB.size()), 0);
    const FolderNode *baseA = foldersA.constData();
    const FolderNode *baseB = foldersB.constData();
    acceptPartialCandidates(
        partialPairs, treeA, treeB, m_settings, MatchScope::CrossVolume, cancelled,
        [&](const NodePair &pair) {
            return !partiallyMatchedA[std::size_t(pair.first - baseA)] && !partiallyMatchedB[std::size_t(pair.second - baseB)]
                && !isPairSubsumed(pair.first->relativePathFromRoot, pair.second->relativePathFromRoot, accepted);
        },
        [&](const NodePair &pair, FolderMatch &&match) {
            matches.append(std::move(match));
            partiallyMatchedA[std::size_t(pair.first - baseA)] = 1;
            partiallyMatchedB[std::size_t(pair.second - baseB)] = 1;
            accepted[pair.first->relativePathFromRoot].insert(pair.second->relativePathFromRoot);
        });

    if (checkOverlap || treeA.hasRepeatedDirectories() || treeB.hasRepeatedDirectories())
        keepEachPairOnce(matches, MatchDirectories(&treeA, &treeB, &overlap));
    sortInMatchOrder(matches);

    ComparisonResult result;
    AnalysisSummary &summary = result.summary;
    summary.foldersScannedA = int(foldersA.size());
    summary.foldersScannedB = int(foldersB.size());
    if (const FolderNode *root = findRoot(foldersA)) {
        summary.filesScannedA = root->totalFilesCount;
        summary.bytesScannedA = root->totalByteSize;
    }
    if (const FolderNode *root = findRoot(foldersB)) {
        summary.filesScannedB = root->totalFilesCount;
        summary.bytesScannedB = root->totalByteSize;
    }
    summary.durationSeconds = durationSeconds;
    countCategories(matches, summary);
    summary.crossVolumeMatchesCount = int(matches.size());
    result.matches = std::move(matches);
    return result;
}

ComparisonResult ComparisonEngine::compareSingleVolume(const QList<FolderNode> &folders, double durationSeconds,
                                                       MatchScope scope, const std::atomic<bool> *cancelled) const
{
    const FolderTree tree(folders);
    ComparisonResult result = compareWithinTree(tree, durationSeconds, scope, cancelled);
    const bool inB = scope == MatchScope::InternalB;
    result.summary.potentialReclaimableBytes =
        reclaimableBytes(result.matches, inB ? nullptr : &tree, inB ? &tree : nullptr, nullptr);
    return result;
}

ComparisonResult ComparisonEngine::compareWithinTree(const FolderTree &tree, double durationSeconds,
                                                     MatchScope scope, const std::atomic<bool> *cancelled) const
{
    const QList<FolderNode> &folders = tree.folders();
    // Two folders apart by their paths may still be one directory, or one
    // inside the other, when a directory is reached twice.
    const bool repeats = tree.hasRepeatedDirectories();
    const auto apart = [&](int x, int y) {
        return areDisjoint(folders[x], folders[y]) && (!repeats || !tree.nestThroughRepeats(x, y));
    };
    const double threshold = m_settings.similarityThreshold;
    const double ratioGate = kSizeRatioGateShare * threshold;
    const double voteGate = kVoteGateShare * threshold;

    std::vector<int> eligible;
    eligible.reserve(std::size_t(folders.size()));
    for (int f = 0; f < int(folders.size()); ++f) {
        const FolderNode &folder = folders[f];
        if (!folder.relativePathFromRoot.isEmpty() && folder.totalFilesCount >= m_settings.minFilesThreshold
            && folder.totalByteSize >= m_settings.minSizeBytesThreshold)
            eligible.push_back(f);
    }

    // Exact phase. Equal fingerprints prove nothing of a folder that holds
    // unread folders.
    GroupIndex byFingerprint(folders.size());
    byFingerprint.reserve(qsizetype(eligible.size()));
    for (int f : eligible) {
        if (folders[f].unreadFolderCount == 0)
            byFingerprint.add(folders[f].structuralFingerprint, f);
    }

    std::vector<Candidate> exactCandidates;
    std::vector<int> members;
    for (const GroupIndex::Group &group : byFingerprint.groups()) {
        if (isRaised(cancelled) || int(exactCandidates.size()) >= kMaxExactCandidates)
            break;
        if (group.size < 2)
            continue;
        byFingerprint.members(group, kCopiesPerFingerprint, members);
        bool capped = false;
        for (std::size_t i = 0; i < members.size() && !capped; ++i) {
            const FolderNode &x = folders[members[i]];
            const qint64 sortKey = (qint64(depthOf(x)) << 32) - x.totalFilesCount;
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                if (!apart(members[i], members[j]))
                    continue;
                exactCandidates.push_back(Candidate{members[i], members[j], sortKey});
                if (int(exactCandidates.size()) >= kMaxExactCandidates) {
                    capped = true;
                    break;
                }
            }
        }
    }
    std::stable_sort(exactCandidates.begin(), exactCandidates.end(),
                     [](const Candidate &left, const Candidate &right) { return left.sortKey < right.sortKey; });

    QList<FolderMatch> matches;
    AcceptedPairs accepted;
    const auto acceptBothWays = [&accepted](const FolderNode &x, const FolderNode &y) {
        accepted[x.relativePathFromRoot].insert(y.relativePathFromRoot);
        accepted[y.relativePathFromRoot].insert(x.relativePathFromRoot);
    };
    const auto subsumedEitherWay = [&accepted](const FolderNode &x, const FolderNode &y) {
        return isPairSubsumed(x.relativePathFromRoot, y.relativePathFromRoot, accepted)
            || isPairSubsumed(y.relativePathFromRoot, x.relativePathFromRoot, accepted);
    };
    std::vector<char> matched(std::size_t(folders.size()), 0);
    std::vector<NodePair> exactPairs;
    for (const Candidate &candidate : exactCandidates) {
        if (isRaised(cancelled))
            break;
        if (matched[std::size_t(candidate.first)] && matched[std::size_t(candidate.second)])
            continue;
        const FolderNode &x = folders[candidate.first];
        const FolderNode &y = folders[candidate.second];
        if (subsumedEitherWay(x, y))
            continue;
        exactPairs.push_back(NodePair{&x, &y});
        matched[std::size_t(candidate.first)] = 1;
        matched[std::size_t(candidate.second)] = 1;
        acceptBothWays(x, y);
    }
    appendExactMatches(*this, exactPairs, scope, matches);

    // Partial phase.
    std::vector<int> unmatched;
    unmatched.reserve(eligible.size());
    for (int f : eligible) {
        if (!matched[std::size_t(f)])
            unmatched.push_back(f);
    }

    GroupIndex byName(folders.size());
    byName.reserve(qsizetype(unmatched.size()));
    for (int f : unmatched)
        byName.add(folders[f].name.toLower(), f);

    // Pairs are oriented with the folder of fewer files first; on equal
    // counts the given order stands.
    const auto oriented = [&folders](int first, int second) {
        return folders[second].totalFilesCount < folders[first].totalFilesCount ? PairKey{second, first}
                                                                                : PairKey{first, second};
    };
    QSet<quint64> seen;
    std::vector<Candidate> partialCandidates;
    const auto propose = [&](PairKey key) {
        if (seen.contains(key.packed()))
            return;
        seen.insert(key.packed());
        partialCandidates.push_back(Candidate{key.first, key.second,
                                              qint64(folders[key.first].totalFilesCount)
                                                  + folders[key.second].totalFilesCount});
    };
    for (const GroupIndex::Group &group : byName.groups()) {
        if (isRaised(cancelled) || int(partialCandidates.size()) >= kMaxPartialCandidates)
            break;
        if (group.size < 2 || group.size > kMaxNameGroup)
            continue;
        byName.members(group, kMaxNameGroup, members);
        bool capped = false;
        for (std::size_t i = 0; i < members.size() && !capped; ++i) {
            const FolderNode &x = folders[members[i]];
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                const FolderNode &y = folders[members[j]];
                if (!apart(members[i], members[j]) || !sizeRatioPasses(x, y, ratioGate))
                    continue;
                propose(oriented(members[i], members[j]));
                if (int(partialCandidates.size()) >= kMaxPartialCandidates) {
                    capped = true;
                    break;
                }
            }
        }
    }

    const FileKeyIndex keys(folders, unmatched, kSampledKeysPerFolder);
    VoteTable votes;
    for (int i = 0; i < int(unmatched.size()); ++i) {
        if (isRaised(cancelled) || votes.size() > kVoteTableLimit)
            break;
        const FolderNode &later = folders[unmatched[std::size_t(i)]];
        int taken = 0;
        for (auto key = later.descendantFiles.keyBegin();
             key != later.descendantFiles.keyEnd() && taken < kSampledKeysPerFolder; ++key, ++taken) {
            const auto [first, last] = keys.positions(*key);
            // Only folders earlier in the list vote, so a pair gets one vote per name.
            for (const int *position = first; position != last && *position < i; ++position) {
                const int earlier = unmatched[std::size_t(*position)];
                if (!apart(earlier, unmatched[std::size_t(i)])
                    || !sizeRatioPasses(folders[earlier], later, ratioGate))
                    continue;
                votes.vote(PairKey{earlier, unmatched[std::size_t(i)]});
            }
        }
    }
    for (const VoteTable::Entry &entry : votes.entries()) {
        if (int(partialCandidates.size()) >= kMaxPartialCandidates)
            break;
        const PairKey key = oriented(entry.key.first, entry.key.second);
        const int smaller = folders[key.first].totalFilesCount;
        if (smaller > 0 && double(entry.votes) / double(smaller) >= voteGate)
            propose(key);
    }
    std::stable_sort(partialCandidates.begin(), partialCandidates.end(),
                     [](const Candidate &left, const Candidate &right) { return left.sortKey > right.sortKey; });

    std::vector<NodePair> partialPairs;
    partialPairs.reserve(partialCandidates.size());
    for (const Candidate &candidate : partialCandidates) {
        const PairKey key = oriented(candidate.first, candidate.second);
        partialPairs.push_back(NodePair{&folders[key.first], &folders[key.second]});
    }
    std::vector<char> partiallyMatched(std::size_t(folders.size()), 0);
    const FolderNode *base = folders.constData();
    acceptPartialCandidates(
        partialPairs, tree, tree, m_settings, scope, cancelled,
        [&](const NodePair &pair) {
            return !partiallyMatched[std::size_t(pair.first - base)] && !partiallyMatched[std::size_t(pair.second - base)]
                && !subsumedEitherWay(*pair.first, *pair.second);
        },
        [&](const NodePair &pair, FolderMatch &&match) {
            matches.append(std::move(match));
            partiallyMatched[std::size_t(pair.first - base)] = 1;
            partiallyMatched[std::size_t(pair.second - base)] = 1;
            acceptBothWays(*pair.first, *pair.second);
        });

    if (repeats) {
        const bool inB = scope == MatchScope::InternalB;
        keepEachPairOnce(matches, MatchDirectories(inB ? nullptr : &tree, inB ? &tree : nullptr, nullptr));
    }
    sortInMatchOrder(matches);

    ComparisonResult result;
    AnalysisSummary &summary = result.summary;
    const FolderNode *root = findRoot(folders);
    const int rootFiles = root ? root->totalFilesCount : 0;
    const qint64 rootBytes = root ? root->totalByteSize : 0;
    if (scope == MatchScope::InternalB) {
        summary.foldersScannedB = int(folders.size());
        summary.filesScannedB = rootFiles;
        summary.bytesScannedB = rootBytes;
        summary.internalBMatchesCount = int(matches.size());
    } else {
        summary.foldersScannedA = int(folders.size());
        summary.filesScannedA = rootFiles;
        summary.bytesScannedA = rootBytes;
        summary.internalAMatchesCount = int(matches.size());
    }
    summary.durationSeconds = durationSeconds;
    countCategories(matches, summary);
    result.matches = std::move(matches);
    return result;
}

ComparisonResult ComparisonEngine::compareComprehensive(const QList<FolderNode> &foldersA,
                                                        const QList<FolderNode> &foldersB,
                                                        bool includeInternalDuplicates, double durationSeconds,
                                                        const std::function<void(const QString &)> &progress,
                                                        const std::atomic<bool> *cancelled) const
{
    const auto report = [&progress](const char *text) {
        if (progress)
            progress(QString::fromLatin1(text));
    };

    report("Comparing Source A and Source B...");
    if (!includeInternalDuplicates)
        return compare(foldersA, foldersB, durationSeconds, cancelled);

    // Each scan is indexed once for all three passes.
    std::optional<FolderTree> treeA;
    std::optional<FolderTree> treeB;
    ParallelRun::run(2, [&](std::size_t side, bool) {
        if (side == 0)
            treeA.emplace(foldersA);
        else
            treeB.emplace(foldersB);
    });
    const ScanOverlap overlap(*treeA, *treeB);

    // The three passes depend on nothing of each other, so they run side by
    // side; their results are then taken stage by stage, each after its
    // text, and dropped as the flag decides at that moment.
    ComparisonResult result;
    ComparisonResult internalA;
    ComparisonResult internalB;
    ParallelRun::run(3, [&](std::size_t pass, bool) {
        if (pass == 0)
            result = compareTrees(*treeA, *treeB, overlap, durationSeconds, cancelled);
        else if (pass == 1)
            internalA = compareWithinTree(*treeA, durationSeconds, MatchScope::InternalA, cancelled);
        else
            internalB = compareWithinTree(*treeB, durationSeconds, MatchScope::InternalB, cancelled);
    });
    const MatchDirectories directories(&*treeA, &*treeB, &overlap);
    AnalysisSummary &summary = result.summary;
    if (isRaised(cancelled)) {
        summary.potentialReclaimableBytes = reclaimableBytes(result.matches, &*treeA, &*treeB, &overlap);
        return result;
    }
    report("Finding internal duplicates in Source A...");
    if (isRaised(cancelled)) {
        summary.potentialReclaimableBytes = reclaimableBytes(result.matches, &*treeA, &*treeB, &overlap);
        return result;
    }
    report("Finding internal duplicates in Source B...");
    // Raised by the time this pass begins, the flag leaves it nothing to find.
    if (isRaised(cancelled))
        internalB = ComparisonResult();

    result.matches.reserve(result.matches.size() + internalA.matches.size() + internalB.matches.size());
    for (FolderMatch &match : internalA.matches)
        result.matches.append(std::move(match));
    for (FolderMatch &match : internalB.matches)
        result.matches.append(std::move(match));
    // Overlapping roots give the passes folders in common: the pair that one
    // pass found first stands.
    if (overlap.active())
        keepEachPairOnce(result.matches, directories);
    sortInMatchOrder(result.matches);

    summary.exactDuplicatesCount = 0;
    summary.sourceBSupersetCount = 0;
    summary.sourceASupersetCount = 0;
    summary.divergedCount = 0;
    countCategories(result.matches, summary);
    summary.crossVolumeMatchesCount = 0;
    summary.internalAMatchesCount = 0;
    summary.internalBMatchesCount = 0;
    for (const FolderMatch &match : result.matches) {
        if (match.scope == MatchScope::InternalA)
            ++summary.internalAMatchesCount;
        else if (match.scope == MatchScope::InternalB)
            ++summary.internalBMatchesCount;
        else
            ++summary.crossVolumeMatchesCount;
    }
    summary.potentialReclaimableBytes = reclaimableBytes(result.matches, &*treeA, &*treeB, &overlap);
    return result;
}

} // namespace qv
