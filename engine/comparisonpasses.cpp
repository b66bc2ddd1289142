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
#include <limits>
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
// open are judged in batches on the analysis pool; the verdicts are then taken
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
                             const FolderTree &secondTree, const AnalyzerSettings &settings, bool examples,
                             MatchScope scope, const std::atomic<bool> *cancelled, IsOpen isOpen, Accept accept)
{
    // Each batch costs two rounds of waking the pool, so batches are large;
    // whole-folder verdicts, which may cost much, stay fewer per batch, so
    // that little is spent on pairs an earlier one of the batch closes.
    constexpr std::size_t kBatch = 512;
    constexpr std::size_t kWholeBatch = 128;
    const bool bothWays = &firstTree == &secondTree;
    const auto wholeFolders = [](const NodePair &pair) { return exceedsSample(*pair.first) || exceedsSample(*pair.second); };
    SampleCache samples(firstTree, secondTree, ComparisonEngine::kPartialSampleLimit,
                        settings.ignoreHiddenAndSystemFiles);
    for (const NodePair &pair : candidates) {
        if (wholeFolders(pair))
            continue;
        samples.expect(*pair.first);
        samples.expect(*pair.second);
    }
    const auto judgeWhole = [&](const NodePair &pair) {
        return judgeWholeFolders(firstTree, firstTree.positionOf(*pair.first), secondTree,
                                 secondTree.positionOf(*pair.second), settings, scope, examples);
    };
    struct Judged {
        std::size_t position;
        int sample; // index of the first of its two samples, or -1 for whole folders
    };
    std::vector<Judged> batch;
    std::vector<const FolderNode *> nodes;
    std::vector<std::optional<FolderMatch>> verdicts;
    AcceptedPairSet batchPairs(firstTree, secondTree);
    for (std::size_t next = 0; next < candidates.size();) {
        if (isRaised(cancelled))
            return;
        batch.clear();
        nodes.clear();
        batchPairs.clear();
        std::size_t recorded = 0; // batch members entered in batchPairs
        std::size_t wholeInBatch = 0;
        std::size_t end = next;
        for (; end < candidates.size() && batch.size() < kBatch; ++end) {
            const NodePair &pair = candidates[end];
            if (!isOpen(pair))
                continue;
            const bool whole = wholeFolders(pair);
            if (whole) {
                if (wholeInBatch == kWholeBatch)
                    break;
                ++wholeInBatch;
                for (; recorded < batch.size(); ++recorded) {
                    const NodePair &member = candidates[batch[recorded].position];
                    const int x = firstTree.positionOf(*member.first);
                    const int y = secondTree.positionOf(*member.second);
                    batchPairs.add(x, y);
                    if (bothWays)
                        batchPairs.add(y, x);
                }
                const int first = firstTree.positionOf(*pair.first);
                const int second = secondTree.positionOf(*pair.second);
                if (batchPairs.subsumes(first, second) || (bothWays && batchPairs.subsumes(second, first)))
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
            // Grown past the sample since the scan, or not all read again:
            // its records still hold every file.
            verdicts[k] = sampleA.cut || sampleB.cut || sampleA.unread || sampleB.unread
                ? judgeWhole(pair)
                : judgeSamples(*pair.first, sampleA, *pair.second, sampleB, scope, settings, examples);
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
// walks are independent and run side by side on the analysis pool.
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

constexpr std::size_t kFoldersPerHashRun = 2048;

// The hashes that `index` gives the keys of `folders` at `positions`, in
// their order, computed side by side on the pool.
template <typename KeyOf>
std::vector<std::size_t> hashesOf(const GroupIndex &index, const QList<FolderNode> &folders,
                                  const std::vector<int> &positions, KeyOf keyOf)
{
    std::vector<std::size_t> hashes(positions.size());
    ParallelRun::run((positions.size() + kFoldersPerHashRun - 1) / kFoldersPerHashRun, [&](std::size_t run, bool) {
        const std::size_t last = std::min(positions.size(), (run + 1) * kFoldersPerHashRun);
        for (std::size_t i = run * kFoldersPerHashRun; i < last; ++i)
            hashes[i] = index.hashOf(keyOf(folders[positions[i]]));
    });
    return hashes;
}

// The lower-cased names of the folders at `positions` and their hashes in
// `index`, in their order, made side by side on the pool.
void lowerCasedNames(const GroupIndex &index, const QList<FolderNode> &folders, const std::vector<int> &positions,
                     std::vector<QString> &names, std::vector<std::size_t> &hashes)
{
    ParallelRun::run((positions.size() + kFoldersPerHashRun - 1) / kFoldersPerHashRun, [&](std::size_t run, bool) {
        const std::size_t last = std::min(positions.size(), (run + 1) * kFoldersPerHashRun);
        for (std::size_t i = run * kFoldersPerHashRun; i < last; ++i) {
            names[i] = folders[positions[i]].name.toLower();
            hashes[i] = index.hashOf(names[i]);
        }
    });
}

// One candidate search over two sides: the folders of two scans
// (cross-volume), or the folders of one scan searched against themselves
// (internal duplicates). Both run the same steps. Across two scans the roots
// take part, pairs keep their sides, groups of the second side are looked up
// for each folder of the first, and every shared name votes; within one scan
// the root stays out, pairs are drawn from the groups themselves with the
// folder of fewer files first, a name votes only from a folder towards the
// ones before it, and accepted pairs count both ways.
class CandidateSearch {
public:
    // `overlap` is null within one scan.
    CandidateSearch(const ComparisonEngine &engine, const FolderTree &first, const FolderTree &second,
                    const ScanOverlap *overlap, MatchScope scope)
        : m_engine(engine), m_settings(engine.settings()), m_first(first), m_second(second),
          m_firstFolders(first.folders()), m_secondFolders(second.folders()), m_within(&first == &second),
          m_scope(scope), m_checkOverlap(overlap && overlap->active()), m_overlap(overlap),
          m_repeats(m_within && first.hasRepeatedDirectories()),
          m_ratioGate(ComparisonEngine::kSizeRatioGateShare * m_settings.similarityThreshold),
          m_voteGate(ComparisonEngine::kVoteGateShare * m_settings.similarityThreshold), m_accepted(first, second)
    {
    }

    // The accepted matches in order of acceptance.
    QList<FolderMatch> run(const std::atomic<bool> *cancelled)
    {
        const std::vector<int> eligibleFirst = eligible(m_firstFolders);
        const std::vector<int> eligibleSecondOwn = m_within ? std::vector<int>() : eligible(m_secondFolders);
        const std::vector<int> &eligibleSecond = m_within ? eligibleFirst : eligibleSecondOwn;

        std::vector<char> matchedFirst(std::size_t(m_firstFolders.size()), 0);
        std::vector<char> matchedSecondOwn(m_within ? 0 : std::size_t(m_secondFolders.size()), 0);
        std::vector<char> &matchedSecond = m_within ? matchedFirst : matchedSecondOwn;
        acceptExactCandidates(exactCandidates(eligibleFirst, eligibleSecond, cancelled), matchedFirst, matchedSecond,
                              cancelled);

        const std::vector<int> unmatchedFirst = unmatched(eligibleFirst, matchedFirst);
        const std::vector<int> unmatchedSecondOwn =
            m_within ? std::vector<int>() : unmatched(eligibleSecond, matchedSecond);
        const std::vector<int> &unmatchedSecond = m_within ? unmatchedFirst : unmatchedSecondOwn;
        proposeByName(unmatchedFirst, unmatchedSecond, cancelled);
        proposeByVotes(unmatchedFirst, unmatchedSecond, cancelled);
        acceptPartial(cancelled);
        return std::move(m_matches);
    }

private:
    std::vector<int> eligible(const QList<FolderNode> &folders) const
    {
        std::vector<int> out;
        out.reserve(std::size_t(folders.size()));
        for (int f = 0; f < int(folders.size()); ++f) {
            const FolderNode &folder = folders[f];
            // Within one scan the root holds every other folder.
            if (m_within && folder.relativePathFromRoot.isEmpty())
                continue;
            if (folder.totalFilesCount >= m_settings.minFilesThreshold
                && folder.totalByteSize >= m_settings.minSizeBytesThreshold)
                out.push_back(f);
        }
        return out;
    }

    static std::vector<int> unmatched(const std::vector<int> &eligibleFolders, const std::vector<char> &matched)
    {
        std::vector<int> out;
        out.reserve(eligibleFolders.size());
        for (int f : eligibleFolders) {
            if (!matched[std::size_t(f)])
                out.push_back(f);
        }
        return out;
    }

    // Two folders that may be paired: not one directory nor one inside the
    // other, whatever paths reached them.
    bool apart(int x, int y) const
    {
        if (!m_within)
            return !m_checkOverlap || !m_overlap->overlaps(x, y);
        return ComparisonEngine::areDisjoint(m_firstFolders[x], m_firstFolders[y])
            && (!m_repeats || !m_first.nestThroughRepeats(x, y));
    }

    // Within one scan the folder of fewer files comes first; on equal counts
    // the given order stands.
    PairKey oriented(int x, int y) const
    {
        if (m_within && m_firstFolders[y].totalFilesCount < m_firstFolders[x].totalFilesCount)
            return PairKey{y, x};
        return PairKey{x, y};
    }

    bool subsumed(const FolderNode &x, const FolderNode &y) const
    {
        const int first = m_first.positionOf(x);
        const int second = m_second.positionOf(y);
        return m_accepted.subsumes(first, second) || (m_within && m_accepted.subsumes(second, first));
    }

    void acceptPair(const FolderNode &x, const FolderNode &y)
    {
        const int first = m_first.positionOf(x);
        const int second = m_second.positionOf(y);
        m_accepted.add(first, second);
        if (m_within)
            m_accepted.add(second, first);
    }

    // The pairs that a group index of the second side proposes, until `offer`
    // returns false: across two scans each folder of `outer` with the first
    // `memberLimit` members of the group that `groupOf` finds for it; within
    // one scan each group's pairs among its first `memberLimit` members, in
    // order of first appearance. Groups of more than `maxGroup` folders
    // propose nothing.
    template <typename GroupOf, typename Offer>
    void pairByGroups(const GroupIndex &index, const std::vector<int> &outer, GroupOf groupOf, int memberLimit,
                      int maxGroup, const std::atomic<bool> *cancelled, Offer offer)
    {
        std::vector<int> &members = m_members;
        if (m_within) {
            for (const GroupIndex::Group &group : index.groups()) {
                if (isRaised(cancelled))
                    return;
                if (group.size < 2 || group.size > maxGroup)
                    continue;
                index.members(group, memberLimit, members);
                for (std::size_t i = 0; i < members.size(); ++i) {
                    for (std::size_t j = i + 1; j < members.size(); ++j) {
                        if (!offer(members[i], members[j]))
                            return;
                    }
                }
            }
            return;
        }
        for (int x : outer) {
            if (isRaised(cancelled))
                return;
            const GroupIndex::Group *group = groupOf(x);
            if (!group || group->size > maxGroup)
                continue;
            int taken = 0;
            for (int y = group->head; y >= 0 && taken < memberLimit; y = index.next(y), ++taken) {
                if (!offer(x, y))
                    return;
            }
        }
    }

    // Pairs of equal fingerprints, shallow first folders first and larger
    // ones first within a depth. Equal fingerprints prove nothing of a folder
    // that holds unread folders.
    std::vector<Candidate> exactCandidates(const std::vector<int> &eligibleFirst, const std::vector<int> &eligibleSecond,
                                           const std::atomic<bool> *cancelled)
    {
        GroupIndex byFingerprint(m_secondFolders.size(), qsizetype(eligibleSecond.size()));
        const auto fingerprintOf = [](const FolderNode &folder) -> const QString & {
            return folder.structuralFingerprint;
        };
        const std::vector<std::size_t> secondHashes =
            hashesOf(byFingerprint, m_secondFolders, eligibleSecond, fingerprintOf);
        for (std::size_t i = 0; i < eligibleSecond.size(); ++i) {
            const int y = eligibleSecond[i];
            if (m_secondFolders[y].unreadFolderCount == 0)
                byFingerprint.add(m_secondFolders[y].structuralFingerprint, secondHashes[i], y);
        }
        // Hashes of the first side by folder position, only where it looks
        // groups up one by one.
        std::vector<std::size_t> firstHashes;
        if (!m_within) {
            const std::vector<std::size_t> hashes = hashesOf(byFingerprint, m_firstFolders, eligibleFirst, fingerprintOf);
            firstHashes.resize(std::size_t(m_firstFolders.size()));
            for (std::size_t i = 0; i < eligibleFirst.size(); ++i)
                firstHashes[std::size_t(eligibleFirst[i])] = hashes[i];
        }
        std::vector<Candidate> candidates;
        const auto groupOf = [&](int x) -> const GroupIndex::Group * {
            const FolderNode &folder = m_firstFolders[x];
            return folder.unreadFolderCount != 0
                ? nullptr
                : byFingerprint.find(folder.structuralFingerprint, firstHashes[std::size_t(x)]);
        };
        pairByGroups(byFingerprint, eligibleFirst, groupOf, ComparisonEngine::kCopiesPerFingerprint,
                     std::numeric_limits<int>::max(), cancelled, [&](int x, int y) {
                         if (int(candidates.size()) >= ComparisonEngine::kMaxExactCandidates)
                             return false;
                         if (!apart(x, y))
                             return true;
                         const FolderNode &folder = m_firstFolders[x];
                         candidates.push_back(Candidate{x, y, (qint64(depthOf(folder)) << 32) - folder.totalFilesCount});
                         return int(candidates.size()) < ComparisonEngine::kMaxExactCandidates;
                     });
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate &left, const Candidate &right) { return left.sortKey < right.sortKey; });
        return candidates;
    }

    // A pair is refused only when both its folders have an exact match, so
    // one folder can gather several copies. Acceptance needs no file; the
    // matches are built once it is settled.
    void acceptExactCandidates(const std::vector<Candidate> &candidates, std::vector<char> &matchedFirst,
                               std::vector<char> &matchedSecond, const std::atomic<bool> *cancelled)
    {
        std::vector<NodePair> pairs;
        for (const Candidate &candidate : candidates) {
            if (isRaised(cancelled))
                break;
            if (matchedFirst[std::size_t(candidate.first)] && matchedSecond[std::size_t(candidate.second)])
                continue;
            const FolderNode &x = m_firstFolders[candidate.first];
            const FolderNode &y = m_secondFolders[candidate.second];
            if (subsumed(x, y))
                continue;
            pairs.push_back(NodePair{&x, &y});
            matchedFirst[std::size_t(candidate.first)] = 1;
            matchedSecond[std::size_t(candidate.second)] = 1;
            acceptPair(x, y);
        }
        appendExactMatches(m_engine, pairs, m_scope, m_matches);
    }

    bool partialCandidatesFull() const
    {
        return int(m_partialCandidates.size()) >= ComparisonEngine::kMaxPartialCandidates;
    }

    // Queues a partial candidate once.
    void propose(PairKey key)
    {
        if (m_seen.contains(key.packed()))
            return;
        m_seen.insert(key.packed());
        m_partialCandidates.push_back(Candidate{key.first, key.second,
                                                qint64(m_firstFolders[key.first].totalFilesCount)
                                                    + m_secondFolders[key.second].totalFilesCount});
    }

    bool sizesMayMatch(int x, int y) const
    {
        return sizeRatioPasses(m_firstFolders[x], m_secondFolders[y], m_ratioGate);
    }

    // Pairs of folders with one lower-cased name, from small groups only.
    void proposeByName(const std::vector<int> &unmatchedFirst, const std::vector<int> &unmatchedSecond,
                       const std::atomic<bool> *cancelled)
    {
        GroupIndex byName(m_secondFolders.size(), qsizetype(unmatchedSecond.size()));
        // The lower-cased names and their hashes, made side by side; the
        // index points into them.
        std::vector<QString> secondNames(unmatchedSecond.size());
        std::vector<std::size_t> secondHashes(unmatchedSecond.size());
        lowerCasedNames(byName, m_secondFolders, unmatchedSecond, secondNames, secondHashes);
        for (std::size_t i = 0; i < unmatchedSecond.size(); ++i)
            byName.add(secondNames[i], secondHashes[i], unmatchedSecond[i]);
        if (partialCandidatesFull())
            return;
        std::vector<QString> firstNames;
        std::vector<std::size_t> firstHashes;
        std::vector<int> firstSlot; // folder position to its place in firstNames
        if (!m_within) {
            firstNames.resize(unmatchedFirst.size());
            firstHashes.resize(unmatchedFirst.size());
            lowerCasedNames(byName, m_firstFolders, unmatchedFirst, firstNames, firstHashes);
            firstSlot.assign(std::size_t(m_firstFolders.size()), -1);
            for (std::size_t i = 0; i < unmatchedFirst.size(); ++i)
                firstSlot[std::size_t(unmatchedFirst[i])] = int(i);
        }
        const auto groupOf = [&](int x) {
            const std::size_t slot = std::size_t(firstSlot[std::size_t(x)]);
            return byName.find(firstNames[slot], firstHashes[slot]);
        };
        pairByGroups(byName, unmatchedFirst, groupOf, ComparisonEngine::kMaxNameGroup, ComparisonEngine::kMaxNameGroup,
                     cancelled, [&](int x, int y) {
                         if (apart(x, y) && sizesMayMatch(x, y))
                             propose(oriented(x, y));
                         return !partialCandidatesFull();
                     });
    }

    // Pairs that share enough sampled direct file names: each name listed by
    // few folders of the first side gives a pair one vote.
    void proposeByVotes(const std::vector<int> &unmatchedFirst, const std::vector<int> &unmatchedSecond,
                        const std::atomic<bool> *cancelled)
    {
        const int keysPerFolder = ComparisonEngine::kSampledKeysPerFolder;
        const FileKeyIndex keys(m_firstFolders, unmatchedFirst, keysPerFolder);
        // The votes of a folder of the second side depend on nothing but the
        // index, so a block of folders finds its votes side by side on the
        // pool; they are then counted folder by folder in order, as far as
        // the table's bound allows.
        constexpr std::size_t kFoldersPerRun = 64;
        constexpr std::size_t kRunsPerBlock = 64;
        struct RunVotes {
            std::vector<PairKey> votes;
            std::vector<std::size_t> folderEnd; // end of each folder's votes
        };
        std::vector<RunVotes> runs(kRunsPerBlock);
        VoteTable votes;
        const std::size_t count = unmatchedSecond.size();
        bool stopped = false;
        for (std::size_t block = 0; block < count && !stopped; block += kFoldersPerRun * kRunsPerBlock) {
            const std::size_t blockEnd = std::min(count, block + kFoldersPerRun * kRunsPerBlock);
            const std::size_t runCount = (blockEnd - block + kFoldersPerRun - 1) / kFoldersPerRun;
            ParallelRun::run(runCount, [&](std::size_t r, bool) {
                RunVotes &run = runs[r];
                run.votes.clear();
                run.folderEnd.clear();
                const std::size_t first = block + r * kFoldersPerRun;
                const std::size_t last = std::min(blockEnd, first + kFoldersPerRun);
                for (std::size_t i = first; i < last; ++i) {
                    const int y = unmatchedSecond[i];
                    const auto voteFrom = [&](std::pair<const int *, const int *> listed) {
                        for (const int *position = listed.first; position != listed.second; ++position) {
                            // Within one scan only folders earlier in the
                            // list vote, so a pair gets one vote per name.
                            if (m_within && std::size_t(*position) >= i)
                                break;
                            const int x = unmatchedFirst[std::size_t(*position)];
                            if (!apart(x, y) || !sizesMayMatch(x, y))
                                continue;
                            run.votes.push_back(PairKey{x, y});
                        }
                    };
                    if (m_within) {
                        // The folder is member i of the index: its keys are
                        // the index's own, already looked up.
                        for (qsizetype k = keys.keysBegin(i); k < keys.keysBegin(i + 1); ++k)
                            voteFrom(keys.positionsOfKey(k));
                    } else {
                        const auto &files = m_secondFolders[y].descendantFiles;
                        int taken = 0;
                        for (auto key = files.keyBegin(); key != files.keyEnd() && taken < keysPerFolder;
                             ++key, ++taken)
                            voteFrom(keys.positions(*key));
                    }
                    run.folderEnd.push_back(run.votes.size());
                }
            });
            for (std::size_t r = 0; r < runCount && !stopped; ++r) {
                const RunVotes &run = runs[r];
                std::size_t from = 0;
                for (const std::size_t to : run.folderEnd) {
                    if (isRaised(cancelled) || votes.size() > ComparisonEngine::kVoteTableLimit) {
                        stopped = true;
                        break;
                    }
                    for (; from < to; ++from)
                        votes.vote(run.votes[from]);
                }
            }
        }
        for (const VoteTable::Entry &entry : votes.entries()) {
            if (partialCandidatesFull())
                break;
            const PairKey key = oriented(entry.key.first, entry.key.second);
            const int smaller =
                std::min(m_firstFolders[key.first].totalFilesCount, m_secondFolders[key.second].totalFilesCount);
            if (smaller > 0 && double(entry.votes) / double(smaller) >= m_voteGate)
                propose(key);
        }
    }

    // Pairs with more files first; a pair is refused when either folder
    // already has a partial match.
    void acceptPartial(const std::atomic<bool> *cancelled)
    {
        std::stable_sort(m_partialCandidates.begin(), m_partialCandidates.end(),
                         [](const Candidate &left, const Candidate &right) { return left.sortKey > right.sortKey; });
        std::vector<NodePair> pairs;
        pairs.reserve(m_partialCandidates.size());
        for (const Candidate &candidate : m_partialCandidates)
            pairs.push_back(NodePair{&m_firstFolders[candidate.first], &m_secondFolders[candidate.second]});
        std::vector<char> matchedFirst(std::size_t(m_firstFolders.size()), 0);
        std::vector<char> matchedSecondOwn(m_within ? 0 : std::size_t(m_secondFolders.size()), 0);
        std::vector<char> &matchedSecond = m_within ? matchedFirst : matchedSecondOwn;
        const FolderNode *baseFirst = m_firstFolders.constData();
        const FolderNode *baseSecond = m_secondFolders.constData();
        acceptPartialCandidates(
            pairs, m_first, m_second, m_settings, m_engine.keepsExamples(), m_scope, cancelled,
            [&](const NodePair &pair) {
                return !matchedFirst[std::size_t(pair.first - baseFirst)]
                    && !matchedSecond[std::size_t(pair.second - baseSecond)] && !subsumed(*pair.first, *pair.second);
            },
            [&](const NodePair &pair, FolderMatch &&match) {
                m_matches.append(std::move(match));
                matchedFirst[std::size_t(pair.first - baseFirst)] = 1;
                matchedSecond[std::size_t(pair.second - baseSecond)] = 1;
                acceptPair(*pair.first, *pair.second);
            });
    }

    const ComparisonEngine &m_engine;
    const AnalyzerSettings &m_settings;
    const FolderTree &m_first;
    const FolderTree &m_second;
    const QList<FolderNode> &m_firstFolders;
    const QList<FolderNode> &m_secondFolders;
    const bool m_within;
    const MatchScope m_scope;
    // Only scans that reach common directories need the per-pair test.
    const bool m_checkOverlap;
    const ScanOverlap *m_overlap;
    // Two folders apart by their paths may still be one directory, or one
    // inside the other, when a directory is reached twice.
    const bool m_repeats;
    const double m_ratioGate;
    const double m_voteGate;

    QList<FolderMatch> m_matches;
    AcceptedPairSet m_accepted;
    QSet<quint64> m_seen;
    std::vector<Candidate> m_partialCandidates;
    std::vector<int> m_members;
};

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
    QList<FolderMatch> matches =
        CandidateSearch(*this, treeA, treeB, &overlap, MatchScope::CrossVolume).run(cancelled);
    if (overlap.active() || treeA.hasRepeatedDirectories() || treeB.hasRepeatedDirectories())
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
    QList<FolderMatch> matches = CandidateSearch(*this, tree, tree, nullptr, scope).run(cancelled);
    if (tree.hasRepeatedDirectories()) {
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

    // The passes run one after the other in stage order, each right after
    // its text (each spreads its own work over the pool): a progress display
    // names the pass at work, and a flag raised at a text finds the passes
    // before it complete.
    ComparisonResult result = compareTrees(*treeA, *treeB, overlap, durationSeconds, cancelled);
    const MatchDirectories directories(&*treeA, &*treeB, &overlap);
    AnalysisSummary &summary = result.summary;
    const auto crossVolumeOnly = [&]() -> ComparisonResult {
        summary.potentialReclaimableBytes = reclaimableBytes(result.matches, &*treeA, &*treeB, &overlap);
        return std::move(result);
    };
    if (isRaised(cancelled))
        return crossVolumeOnly();
    report("Finding internal duplicates in Source A...");
    ComparisonResult internalA = compareWithinTree(*treeA, durationSeconds, MatchScope::InternalA, cancelled);
    if (isRaised(cancelled))
        return crossVolumeOnly();
    report("Finding internal duplicates in Source B...");
    ComparisonResult internalB = compareWithinTree(*treeB, durationSeconds, MatchScope::InternalB, cancelled);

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
