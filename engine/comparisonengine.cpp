#include "comparisonengine.h"

#include "filehasher.h"
#include "foldertree.h"
#include "parallelrun.h"
#include "platform/platform.h"
#include "reclaimablespace.h"
#include "scannerengine.h"
#include "scanoverlap.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

namespace {

// An ordered pair of folders, by their positions in the caller's lists; (x, y)
// and (y, x) are different keys. Positions stand in for the folders' ids: they
// are as unique within a call and make the vote table and the seen-pair set a
// table of plain integers.
struct PairKey {
    int first = 0;
    int second = 0;

    quint64 packed() const { return (quint64(quint32(first)) << 32) | quint32(second); }
};

bool isRaised(const std::atomic<bool> *flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

// A view of part of `text` as a QString for hash lookups, without copying.
QString rawSlice(const QString &text, qsizetype from, qsizetype length)
{
    return QString::fromRawData(text.constData() + from, length);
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

// Folders of one list grouped under a text key (fingerprint or lower-cased
// name), each group in input order and the groups in order of first
// appearance. Groups are chains through one array, so building the index
// costs one lookup per folder and no list per group.
class GroupIndex {
public:
    struct Group {
        int head = -1;
        int tail = -1;
        int size = 0;
    };

    explicit GroupIndex(qsizetype listSize) : m_next(std::size_t(listSize), -1) {}

    void reserve(qsizetype groups)
    {
        m_numbers.reserve(groups);
        m_groups.reserve(std::size_t(groups));
    }

    void add(const QString &key, int position)
    {
        int &number = m_numbers[key];
        if (number == 0) {
            m_groups.push_back(Group{position, position, 1});
            number = int(m_groups.size());
            return;
        }
        Group &group = m_groups[std::size_t(number - 1)];
        m_next[std::size_t(group.tail)] = position;
        group.tail = position;
        ++group.size;
    }

    const Group *find(const QString &key) const
    {
        const auto it = m_numbers.constFind(key);
        return it == m_numbers.constEnd() ? nullptr : &m_groups[std::size_t(it.value() - 1)];
    }

    // Groups in order of first appearance.
    const std::vector<Group> &groups() const { return m_groups; }
    int next(int position) const { return m_next[std::size_t(position)]; }

    // The first `limit` members of a group.
    void members(const Group &group, int limit, std::vector<int> &out) const
    {
        out.clear();
        for (int position = group.head; position >= 0 && int(out.size()) < limit; position = next(position))
            out.push_back(position);
    }

private:
    QHash<QString, int> m_numbers; // key to its group's number + 1
    std::vector<Group> m_groups;
    std::vector<int> m_next;
};

// File names numbered in order of first sight, in an open-addressing table
// of (hash, name) whose names point into the folders' own file maps: a
// look-up hashes the name once and copies nothing. The folders outlive it.
class NameNumbers {
public:
    NameNumbers() : m_seed(qGlobalQHashSeed()) { m_slots.resize(1024); }

    // The name's number, a new one (the count so far) when it was absent.
    int insert(const QString &name)
    {
        if (2 * (m_count + 1) > qsizetype(m_slots.size()))
            grow();
        const std::size_t hash = qHash(name, m_seed);
        Slot &slot = m_slots[probe(name, hash)];
        if (!slot.name) {
            slot = Slot{hash, &name, int(m_count)};
            ++m_count;
        }
        return slot.number;
    }

    // -1 when the name was never inserted.
    int find(const QString &name) const
    {
        const Slot &slot = m_slots[probe(name, qHash(name, m_seed))];
        return slot.name ? slot.number : -1;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        const QString *name = nullptr;
        int number = -1;
    };

    std::size_t probe(const QString &name, std::size_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (!slot.name || (slot.hash == hash && *slot.name == name))
                return i;
        }
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (!slot.name)
                continue;
            std::size_t i = slot.hash & mask;
            while (m_slots[i].name)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::size_t m_seed;
    qsizetype m_count = 0;
    std::vector<Slot> m_slots;
};

// The sampled file names (first keys of each folder's direct files) of a list
// of folders, and for every name listed by few enough folders the positions
// of those folders, ascending. The positions of all names live in one array.
class FileKeyIndex {
public:
    FileKeyIndex(const QList<FolderNode> &folders, const std::vector<int> &members, int keysPerFolder)
    {
        std::vector<std::pair<int, int>> occurrences; // (name number, member position)
        occurrences.reserve(members.size() * 8);
        for (int member = 0; member < int(members.size()); ++member) {
            const auto &files = folders[members[std::size_t(member)]].descendantFiles;
            int taken = 0;
            for (auto it = files.keyBegin(); it != files.keyEnd() && taken < keysPerFolder; ++it, ++taken) {
                const int number = m_numbers.insert(*it);
                if (number == int(m_frequency.size()))
                    m_frequency.push_back(0);
                ++m_frequency[std::size_t(number)];
                occurrences.emplace_back(number, member);
            }
        }
        // Counting sort by name number keeps each name's positions ascending.
        m_start.assign(m_frequency.size() + 1, 0);
        for (const auto &[number, member] : occurrences) {
            if (m_frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency)
                ++m_start[std::size_t(number) + 1];
        }
        for (std::size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_positions.resize(std::size_t(m_start.back()));
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        for (const auto &[number, member] : occurrences) {
            if (m_frequency[std::size_t(number)] <= ComparisonEngine::kMaxKeyFrequency)
                m_positions[std::size_t(fill[std::size_t(number)]++)] = member;
        }
    }

    // Positions of the members that list `name`; empty for a name too common
    // or not listed at all.
    std::pair<const int *, const int *> positions(const QString &name) const
    {
        const int number = m_numbers.find(name);
        if (number < 0)
            return {nullptr, nullptr};
        const int *base = m_positions.data();
        return {base + m_start[std::size_t(number)], base + m_start[std::size_t(number) + 1]};
    }

private:
    NameNumbers m_numbers;
    std::vector<int> m_frequency;
    std::vector<int> m_start;
    std::vector<int> m_positions;
};

// Votes per pair in order of first vote, so that reading the table does not
// depend on hash iteration order.
class VoteTable {
public:
    struct Entry {
        PairKey key;
        int votes = 0;
    };

    VoteTable() { m_slots.reserve(ComparisonEngine::kVoteTableLimit + 1024); }

    void vote(PairKey key)
    {
        int &slot = m_slots[key.packed()];
        if (slot == 0) {
            m_entries.push_back(Entry{key, 0});
            slot = int(m_entries.size());
        }
        ++m_entries[std::size_t(slot - 1)].votes;
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    QHash<quint64, int> m_slots;
    std::vector<Entry> m_entries;
};

struct Candidate {
    int first;
    int second;
    qint64 sortKey;
};

// One side's sample: its files sorted by path relative to the folder, as
// (path, item) pairs into storage that outlives the comparison of the pair.
struct Sample {
    std::vector<FileItem> owned; // files of a fresh walk
    std::vector<std::pair<const QString *, const FileItem *>> files;
    bool cut = false; // the folder holds files beyond the sample
};

// A folder still to list: the subfolder at `index` of a listing that stays
// open for it (none for the walked folder itself).
struct Frame {
    QString relativePath;
    std::shared_ptr<const platform::SortedDirectoryListing> parent;
    qsizetype index = 0;
};

QString childPath(const QString &parent, const QString &name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

// Walks the folder's subtree depth first, each directory read in full and its
// entries taken in sorted order, so that two copies of a folder on two disks
// give the same sample whatever order their directories return. Only kept
// files are examined. Returns whether files remain beyond the limit.
bool walkSubtree(const QString &rootPath, int limit, bool ignoreHidden, std::vector<FileItem> &out)
{
    using Listing = platform::SortedDirectoryListing;
    std::vector<Frame> stack;
    stack.push_back(Frame{QString(), nullptr, 0});
    bool full = false; // limit reached: walk on only until one more file shows
    while (!stack.empty()) {
        const Frame frame = std::move(stack.back());
        stack.pop_back();
        const std::size_t firstPushed = stack.size();
        const auto listing = frame.parent ? std::make_shared<const Listing>(*frame.parent, frame.index, ignoreHidden)
                                          : std::make_shared<const Listing>(rootPath, ignoreHidden);
        for (qsizetype i = 0; i < listing->count(); ++i) {
            const auto kind = listing->kind(i);
            if (kind == Listing::Kind::Symlink)
                continue;
            QString name = listing->name(i);
            if (ignoreHidden && ScannerEngine::isIgnoredNoiseName(name.toLower()))
                continue;
            if (kind == Listing::Kind::Directory) {
                stack.push_back(Frame{childPath(frame.relativePath, name), listing, i});
                continue;
            }
            if (full)
                return true;
            platform::RawDirEntry attributes;
            if (!listing->readAttributes(i, attributes) || attributes.isSymlink
                || (attributes.isDirectory && kind != Listing::Kind::Package))
                continue; // gone or replaced since the listing
            FileItem item;
            item.relativePath = childPath(frame.relativePath, name);
            item.name = std::move(name);
            item.size = attributes.size;
            item.hasOtherLinks = attributes.linkCount > 1;
            if (attributes.hasModifiedTime)
                item.modificationDate = QDateTime::fromMSecsSinceEpoch(attributes.modifiedMsecs, Qt::UTC);
            out.push_back(std::move(item));
            if (limit > 0 && qsizetype(out.size()) >= limit)
                full = true;
        }
        // Subfolders come off the stack in name order.
        std::reverse(stack.begin() + qsizetype(firstPushed), stack.end());
    }
    return false;
}

bool walksFreshly(const FolderNode &node)
{
    return node.subfolderCount != 0 && !node.path.isEmpty()
        && platform::fileKindAt(node.path) == platform::FileKind::Directory;
}

Sample loadSample(const FolderNode &node, int limit, bool ignoreHidden)
{
    Sample sample;
    const auto byPath = [](const std::pair<const QString *, const FileItem *> &left,
                           const std::pair<const QString *, const FileItem *> &right) {
        return *left.first < *right.first;
    };
    if (walksFreshly(node)) {
        sample.cut = walkSubtree(node.path, limit, ignoreHidden, sample.owned);
        sample.files.reserve(sample.owned.size());
        for (const FileItem &item : sample.owned)
            sample.files.emplace_back(&item.relativePath, &item);
    } else {
        const auto &stored = node.descendantFiles;
        sample.files.reserve(std::size_t(stored.size()));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            sample.files.emplace_back(&it.key(), &it.value());
        // A cut takes the first names in order, so that two copies of a
        // crowded folder keep the same files.
        if (limit > 0 && qsizetype(sample.files.size()) > limit) {
            std::nth_element(sample.files.begin(), sample.files.begin() + (limit - 1), sample.files.end(), byPath);
            sample.files.resize(std::size_t(limit));
            sample.cut = true;
        }
    }
    std::sort(sample.files.begin(), sample.files.end(), byPath);
    return sample;
}

// The counts of one compared pair, over samples or whole folders.
struct PairCounts {
    int common = 0;
    int onlyInA = 0;
    int onlyInB = 0;
    int modified = 0;
    qint64 commonBytes = 0;
    qint64 onlyInABytes = 0;
    qint64 onlyInBBytes = 0;

    int compared() const { return common + onlyInA + onlyInB + modified; }
};

// Two files at one path are the same unless their sizes differ or, with
// sample hashing on, their sample hashes do.
bool sameContents(const FileItem &fileA, const FileItem &fileB, bool hashSamples, const QString &folderA,
                  const QString &folderB, const QString &relativePath)
{
    if (fileA.size != fileB.size)
        return false;
    if (!hashSamples)
        return true;
    const auto hashA = FileHasher::computeSampleHash(folderA + QLatin1Char('/') + relativePath, fileA.size);
    const auto hashB = FileHasher::computeSampleHash(folderB + QLatin1Char('/') + relativePath, fileB.size);
    // An unreadable file cannot show a difference; equal sizes stand.
    return !hashA || !hashB || *hashA == *hashB;
}

// The match the counts make, without examples; none below the threshold.
// A folder with unread folders below it may hold anything there, so such a
// pair is never shown equal or one holding the other.
std::optional<FolderMatch> matchFromCounts(const FolderNode &a, const FolderNode &b, MatchScope scope,
                                           const PairCounts &counts, const AnalyzerSettings &settings)
{
    if (counts.compared() == 0)
        return std::nullopt;
    const double score = double(counts.common) / double(counts.compared());
    if (score < settings.similarityThreshold)
        return std::nullopt;

    MatchCategory category = MatchCategory::Diverged;
    if (counts.modified == 0 && a.unreadFolderCount == 0 && b.unreadFolderCount == 0) {
        if (counts.onlyInA == 0 && counts.onlyInB == 0)
            category = MatchCategory::ExactDuplicate;
        else if (counts.onlyInA == 0)
            category = MatchCategory::SourceBIsSuperset;
        else if (counts.onlyInB == 0)
            category = MatchCategory::SourceAIsSuperset;
    }
    return FolderMatch{.id = QUuid::createUuid(),
                       .folderA = a,
                       .folderB = b,
                       .category = category,
                       .scope = scope,
                       .similarityScore = score,
                       .commonFilesCount = counts.common,
                       .commonByteSize = counts.commonBytes,
                       .onlyInAFilesCount = counts.onlyInA,
                       .onlyInAByteSize = counts.onlyInABytes,
                       .filesOnlyInA = {},
                       .onlyInBFilesCount = counts.onlyInB,
                       .onlyInBByteSize = counts.onlyInBBytes,
                       .filesOnlyInB = {},
                       .modifiedFilesCount = counts.modified,
                       .modifiedFiles = {},
                       .identicalFiles = {}};
}

// Compares the samples of two folders file by file.
std::optional<FolderMatch> judgeSamples(const FolderNode &a, const Sample &sampleA, const FolderNode &b,
                                        const Sample &sampleB, MatchScope scope, const AnalyzerSettings &settings)
{
    // Both samples are sorted by path, so one merge pass pairs them. The
    // first pass only counts, so that a pair below the threshold copies no
    // file record; the second fills the example lists in path order.
    struct Step {
        int a; // index into sample A, or -1
        int b; // index into sample B, or -1
        bool identical;
    };
    std::vector<Step> steps;
    steps.reserve(sampleA.files.size() + sampleB.files.size());
    const bool hashSamples = settings.enableSampleHashing && !a.path.isEmpty() && !b.path.isEmpty();
    PairCounts counts;
    const int sizeA = int(sampleA.files.size());
    const int sizeB = int(sampleB.files.size());
    for (int i = 0, j = 0; i < sizeA || j < sizeB;) {
        const int order = i == sizeA ? 1
            : j == sizeB             ? -1
                                     : sampleA.files[std::size_t(i)].first->compare(*sampleB.files[std::size_t(j)].first);
        if (order < 0) {
            ++counts.onlyInA;
            counts.onlyInABytes += sampleA.files[std::size_t(i)].second->size;
            steps.push_back(Step{i++, -1, false});
            continue;
        }
        if (order > 0) {
            ++counts.onlyInB;
            counts.onlyInBBytes += sampleB.files[std::size_t(j)].second->size;
            steps.push_back(Step{-1, j++, false});
            continue;
        }
        const FileItem &fileA = *sampleA.files[std::size_t(i)].second;
        const bool identical = sameContents(fileA, *sampleB.files[std::size_t(j)].second, hashSamples, a.path, b.path,
                                            *sampleA.files[std::size_t(i)].first);
        if (identical) {
            ++counts.common;
            counts.commonBytes += fileA.size;
        } else {
            ++counts.modified;
        }
        steps.push_back(Step{i++, j++, identical});
    }

    std::optional<FolderMatch> match = matchFromCounts(a, b, scope, counts, settings);
    if (!match)
        return match;
    const qsizetype limit = ComparisonEngine::kExampleListLimit;
    for (const Step &step : steps) {
        const FileItem *itemA = step.a >= 0 ? sampleA.files[std::size_t(step.a)].second : nullptr;
        const FileItem *itemB = step.b >= 0 ? sampleB.files[std::size_t(step.b)].second : nullptr;
        if (!itemB) {
            if (match->filesOnlyInA.size() < limit)
                match->filesOnlyInA.append(*itemA);
        } else if (!itemA) {
            if (match->filesOnlyInB.size() < limit)
                match->filesOnlyInB.append(*itemB);
        } else {
            QList<FileComparisonItem> &list = step.identical ? match->identicalFiles : match->modifiedFiles;
            if (list.size() < limit)
                list.append(FileComparisonItem{*sampleA.files[std::size_t(step.a)].first, *itemA, *itemB,
                                               step.identical ? FileComparisonStatus::Identical
                                                              : FileComparisonStatus::Modified});
        }
    }
    return match;
}

// A folder whose files do not all fit in a sample: a cut sample says nothing
// of the files beyond it, so such a pair is judged on whole folders.
bool exceedsSample(const FolderNode &node)
{
    return node.totalFilesCount > ComparisonEngine::kPartialSampleLimit;
}

// Compares two folders on every file below them, from the scan's records:
// each folder below `a` meets the folder at the same relative position below
// `b`, found by path, and their direct files meet by name; the folders of
// `b` without a counterpart are then gathered. A pair of subfolders with
// equal fingerprints holds the same names and sizes throughout, so once the
// identical examples are complete it is counted from its totals. A large
// pair is walked in parts side by side on the global pool.
class WholeFolderJudge {
public:
    WholeFolderJudge(const FolderTree &treeA, int a, const FolderTree &treeB, int b, const AnalyzerSettings &settings)
        : m_treeA(treeA), m_treeB(treeB), m_topA(treeA.at(a)), m_topB(treeB.at(b)),
          m_hashSamples(settings.enableSampleHashing && !m_topA.path.isEmpty() && !m_topB.path.isEmpty())
    {
        const bool split = std::max(m_topA.totalFilesCount, m_topB.totalFilesCount) >= kFilesToSplit;
        walk(std::vector<Frame>{{a, b}}, split, &WholeFolderJudge::visitA);
        std::vector<Frame> belowB;
        for (const int child : treeB.children(b))
            belowB.push_back(Frame{child, m_parts[0].counterpart(treeA, m_topA, m_topB, treeB.at(child))});
        walk(std::move(belowB), split, &WholeFolderJudge::visitB);
    }

    std::optional<FolderMatch> verdict(MatchScope scope, const AnalyzerSettings &settings) const
    {
        PairCounts counts;
        for (const Part &part : m_parts) {
            counts.common += part.counts.common;
            counts.onlyInA += part.counts.onlyInA;
            counts.onlyInB += part.counts.onlyInB;
            counts.modified += part.counts.modified;
            counts.commonBytes += part.counts.commonBytes;
            counts.onlyInABytes += part.counts.onlyInABytes;
            counts.onlyInBBytes += part.counts.onlyInBBytes;
        }
        std::optional<FolderMatch> match = matchFromCounts(m_topA, m_topB, scope, counts, settings);
        if (!match)
            return match;
        const qsizetype limit = ComparisonEngine::kExampleListLimit;
        for (const Part &part : m_parts) {
            for (const Example &example : part.identical) {
                if (match->identicalFiles.size() < limit)
                    match->identicalFiles.append(comparisonItem(example, FileComparisonStatus::Identical));
            }
            for (const Example &example : part.modified) {
                if (match->modifiedFiles.size() < limit)
                    match->modifiedFiles.append(comparisonItem(example, FileComparisonStatus::Modified));
            }
            for (const Example &example : part.onlyInA) {
                if (match->filesOnlyInA.size() < limit)
                    match->filesOnlyInA.append(oneSidedItem(example, m_topA));
            }
            for (const Example &example : part.onlyInB) {
                if (match->filesOnlyInB.size() < limit)
                    match->filesOnlyInB.append(oneSidedItem(example, m_topB));
            }
        }
        const auto byPath = [](const auto &left, const auto &right) { return left.relativePath < right.relativePath; };
        std::sort(match->identicalFiles.begin(), match->identicalFiles.end(), byPath);
        std::sort(match->modifiedFiles.begin(), match->modifiedFiles.end(), byPath);
        std::sort(match->filesOnlyInA.begin(), match->filesOnlyInA.end(), byPath);
        std::sort(match->filesOnlyInB.begin(), match->filesOnlyInB.end(), byPath);
        return match;
    }

private:
    static constexpr std::size_t kExamples = std::size_t(ComparisonEngine::kExampleListLimit);
    // Pairs this large are walked in parts, about this many.
    static constexpr int kFilesToSplit = 20000;
    static constexpr std::size_t kParts = 64;

    // A folder of the side being walked and its counterpart on the other
    // side (-1 when there is none).
    struct Frame {
        int folder;
        int counterpart;
    };

    // A file kept as an example: the folder holding it (on A's side for
    // files on both sides), its name and its records.
    struct Example {
        const FolderNode *folder;
        const QString *name;
        const FileItem *fileA;
        const FileItem *fileB;
    };

    // What one part of the walk found, and its room for building paths.
    struct Part {
        PairCounts counts;
        std::vector<Example> identical;
        std::vector<Example> modified;
        std::vector<Example> onlyInA;
        std::vector<Example> onlyInB;
        QString path;

        // The folder of `tree` at the position below `otherTop` that
        // `folder` holds below `top`; -1 when there is none.
        int counterpart(const FolderTree &tree, const FolderNode &otherTop, const FolderNode &top,
                        const FolderNode &folder)
        {
            const QStringView below = pathBelow(folder, top);
            path.truncate(0); // keeps its room
            path.append(otherTop.relativePathFromRoot);
            if (!path.isEmpty() && !below.isEmpty())
                path += QLatin1Char('/');
            path += below;
            return tree.find(path);
        }
    };

    using Visit = void (WholeFolderJudge::*)(Part &, const Frame &, std::vector<Frame> &);

    // Walks from `frames` depth first. Split, the walk first goes breadth
    // first on the first part until it holds enough frames, then gives each
    // frame a part of its own, walked side by side.
    void walk(std::vector<Frame> frames, bool split, Visit visit)
    {
        std::vector<Frame> next;
        for (int level = 0; split && level < 4 && !frames.empty() && frames.size() < kParts; ++level) {
            next.clear();
            for (const Frame &frame : frames)
                (this->*visit)(m_parts[0], frame, next);
            frames.swap(next);
        }
        if (!split || frames.size() < 2) {
            while (!frames.empty()) {
                const Frame frame = frames.back();
                frames.pop_back();
                (this->*visit)(m_parts[0], frame, frames);
            }
            return;
        }
        const std::size_t first = m_parts.size();
        m_parts.resize(first + frames.size());
        ParallelRun::run(frames.size(), [&](std::size_t k, bool) {
            Part &part = m_parts[first + k];
            std::vector<Frame> stack{frames[k]};
            while (!stack.empty()) {
                const Frame frame = stack.back();
                stack.pop_back();
                (this->*visit)(part, frame, stack);
            }
        });
    }

    // A folder below `a`: its files against its counterpart's, then its
    // subfolders.
    void visitA(Part &part, const Frame &frame, std::vector<Frame> &stack)
    {
        const FolderNode &nodeA = m_treeA.at(frame.folder);
        if (frame.counterpart < 0) {
            countOneSided(nodeA, part.counts.onlyInA, part.counts.onlyInABytes, part.onlyInA);
        } else {
            const FolderNode &nodeB = m_treeB.at(frame.counterpart);
            if (!m_hashSamples && part.identical.size() >= kExamples && sameStructure(nodeA, nodeB)) {
                part.counts.common += nodeA.totalFilesCount;
                part.counts.commonBytes += nodeA.totalByteSize;
                return;
            }
            compareFiles(part, nodeA, nodeB);
        }
        for (const int child : m_treeA.children(frame.folder))
            stack.push_back(Frame{child, part.counterpart(m_treeB, m_topB, m_topA, m_treeA.at(child))});
    }

    // A folder below `b`: the ones with a counterpart were compared from A's
    // side; the others hold files of B alone.
    void visitB(Part &part, const Frame &frame, std::vector<Frame> &stack)
    {
        const FolderNode &nodeB = m_treeB.at(frame.folder);
        if (frame.counterpart < 0)
            countOneSided(nodeB, part.counts.onlyInB, part.counts.onlyInBBytes, part.onlyInB);
        else if (sameStructure(m_treeA.at(frame.counterpart), nodeB))
            return;
        for (const int child : m_treeB.children(frame.folder))
            stack.push_back(Frame{child, part.counterpart(m_treeA, m_topA, m_topB, m_treeB.at(child))});
    }

    static bool sameStructure(const FolderNode &x, const FolderNode &y)
    {
        return x.unreadFolderCount == 0 && y.unreadFolderCount == 0 && !x.structuralFingerprint.isEmpty()
            && x.structuralFingerprint == y.structuralFingerprint;
    }

    // The path of a folder below `top`, '/'-separated; empty for `top` itself.
    static QStringView pathBelow(const FolderNode &folder, const FolderNode &top)
    {
        const QStringView path(folder.relativePathFromRoot);
        const qsizetype skip = top.relativePathFromRoot.isEmpty() ? 0 : top.relativePathFromRoot.size() + 1;
        return skip >= path.size() ? QStringView() : path.sliced(skip);
    }

    static QString relativePath(const FolderNode &folder, const FolderNode &top, const QString &name)
    {
        const QStringView below = pathBelow(folder, top);
        if (below.isEmpty())
            return name;
        QString path;
        path.reserve(below.size() + 1 + name.size());
        path.append(below).append(QLatin1Char('/')).append(name);
        return path;
    }

    FileComparisonItem comparisonItem(const Example &example, FileComparisonStatus status) const
    {
        const QString path = relativePath(*example.folder, m_topA, *example.name);
        FileItem fileA = *example.fileA;
        FileItem fileB = *example.fileB;
        fileA.relativePath = path;
        fileB.relativePath = path;
        return FileComparisonItem{path, std::move(fileA), std::move(fileB), status};
    }

    static FileItem oneSidedItem(const Example &example, const FolderNode &top)
    {
        FileItem file = *example.fileA;
        file.relativePath = relativePath(*example.folder, top, *example.name);
        return file;
    }

    static void keep(std::vector<Example> &examples, const Example &example)
    {
        if (examples.size() < kExamples)
            examples.push_back(example);
    }

    // Every direct file of a folder without a counterpart.
    static void countOneSided(const FolderNode &folder, int &count, qint64 &bytes, std::vector<Example> &examples)
    {
        for (auto it = folder.descendantFiles.cbegin(); it != folder.descendantFiles.cend(); ++it) {
            ++count;
            bytes += it->size;
            keep(examples, Example{&folder, &it.key(), &it.value(), nullptr});
        }
    }

    void compareFiles(Part &part, const FolderNode &nodeA, const FolderNode &nodeB) const
    {
        PairCounts &counts = part.counts;
        const auto &filesA = nodeA.descendantFiles;
        const auto &filesB = nodeB.descendantFiles;
        qsizetype found = 0;
        for (auto it = filesA.cbegin(); it != filesA.cend(); ++it) {
            const auto other = filesB.constFind(it.key());
            if (other == filesB.cend()) {
                ++counts.onlyInA;
                counts.onlyInABytes += it->size;
                keep(part.onlyInA, Example{&nodeA, &it.key(), &it.value(), nullptr});
                continue;
            }
            ++found;
            const bool identical = m_hashSamples
                ? sameContents(*it, *other, true, m_topA.path, m_topB.path, relativePath(nodeA, m_topA, it.key()))
                : it->size == other->size;
            if (identical) {
                ++counts.common;
                counts.commonBytes += it->size;
                keep(part.identical, Example{&nodeA, &it.key(), &it.value(), &other.value()});
            } else {
                ++counts.modified;
                keep(part.modified, Example{&nodeA, &it.key(), &it.value(), &other.value()});
            }
        }
        // Names are unique in a folder, so when every file of B's met one of
        // A's, B has none of its own.
        if (found == filesB.size())
            return;
        for (auto it = filesB.cbegin(); it != filesB.cend(); ++it) {
            if (filesA.contains(it.key()))
                continue;
            ++counts.onlyInB;
            counts.onlyInBBytes += it->size;
            keep(part.onlyInB, Example{&nodeB, &it.key(), &it.value(), nullptr});
        }
    }

    const FolderTree &m_treeA;
    const FolderTree &m_treeB;
    const FolderNode &m_topA;
    const FolderNode &m_topB;
    const bool m_hashSamples;
    std::vector<Part> m_parts = std::vector<Part>(1);
};

// Samples that several partial candidates of one run share, loaded once: a
// folder's subtree is walked again only if its sample had to be dropped.
// Each sample is kept until the folder's last candidate has been taken, and
// never beyond a bound on the files held.
class SampleCache {
public:
    SampleCache(int limit, bool ignoreHidden) : m_limit(limit), m_ignoreHidden(ignoreHidden) {}

    // One call per candidate that names the folder, before any is taken.
    void expect(const FolderNode &node) { ++m_entries[&node].uses; }

    // The samples of `nodes` (any number of times each), loading the missing
    // ones side by side on the global pool: their walks are independent.
    std::vector<std::shared_ptr<const Sample>> get(const std::vector<const FolderNode *> &nodes)
    {
        std::vector<std::shared_ptr<const Sample>> samples(nodes.size());
        std::vector<std::size_t> missing;
        std::unordered_map<const FolderNode *, std::size_t> firstOf;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            Entry &entry = m_entries[nodes[i]];
            if (entry.sample)
                samples[i] = entry.sample;
            else if (firstOf.emplace(nodes[i], i).second)
                missing.push_back(i);
        }
        ParallelRun::run(missing.size(), [&](std::size_t k, bool) {
            const std::size_t i = missing[k];
            samples[i] = std::make_shared<const Sample>(loadSample(*nodes[i], m_limit, m_ignoreHidden));
        });
        for (const std::size_t i : missing) {
            Entry &entry = m_entries[nodes[i]];
            const qsizetype files = qsizetype(samples[i]->files.size());
            if (entry.uses > 1 && m_heldFiles + files <= kMaxHeldFiles) {
                entry.sample = samples[i];
                m_heldFiles += files;
            }
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (!samples[i])
                samples[i] = samples[firstOf.at(nodes[i])];
        }
        return samples;
    }

    // A candidate naming the folder has been taken (evaluated or skipped).
    void release(const FolderNode &node)
    {
        const auto it = m_entries.find(&node);
        if (it == m_entries.end() || --it->second.uses > 0)
            return;
        if (it->second.sample)
            m_heldFiles -= qsizetype(it->second.sample->files.size());
        m_entries.erase(it);
    }

private:
    static constexpr qsizetype kMaxHeldFiles = 200000;
    struct Entry {
        std::shared_ptr<const Sample> sample;
        int uses = 0;
    };
    int m_limit;
    bool m_ignoreHidden;
    qsizetype m_heldFiles = 0;
    std::unordered_map<const FolderNode *, Entry> m_entries;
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
        return WholeFolderJudge(firstTree, firstTree.positionOf(*pair.first), secondTree,
                                secondTree.positionOf(*pair.second), settings)
            .verdict(scope, settings);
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

int ComparisonEngine::categoryRank(MatchCategory category)
{
    const auto value = unsigned(int(category));
    return value > 3 ? 3 : int(value);
}

bool ComparisonEngine::areDisjoint(const FolderNode &x, const FolderNode &y)
{
    const QString &p = x.relativePathFromRoot;
    const QString &q = y.relativePathFromRoot;
    return !pathsNestOrCoincide(p, q);
}

bool ComparisonEngine::isPairSubsumed(const QString &relA, const QString &relB, const AcceptedPairs &accepted)
{
    if (accepted.isEmpty())
        return false;
    if (const auto it = accepted.constFind(relA); it != accepted.constEnd() && it->contains(relB))
        return true;
    if (relA.isEmpty())
        return false;
    // Ancestors of relA from the nearest outwards; -1 stands for the root.
    qsizetype slash = relA.lastIndexOf(QLatin1Char('/'));
    for (;;) {
        const QString ancestor = slash < 0 ? QString() : rawSlice(relA, 0, slash);
        const auto it = accepted.constFind(ancestor);
        if (it != accepted.constEnd()) {
            const QStringView tail = QStringView(relA).sliced(slash + 1);
            const qsizetype rest = relB.size() - tail.size() - 1;
            if (rest >= 0 && relB.endsWith(tail) && relB[rest] == QLatin1Char('/')) {
                if (it->contains(rawSlice(relB, 0, rest)))
                    return true;
            } else if (relB == tail) {
                if (it->contains(QString()))
                    return true;
            }
        }
        if (slash < 0)
            return false;
        slash = slash == 0 ? -1 : relA.lastIndexOf(QLatin1Char('/'), slash - 1);
    }
}

QHash<QString, FileItem> ComparisonEngine::loadFilesIfNeeded(const FolderNode &node, int limit, bool *cut) const
{
    if (!walksFreshly(node) && (limit < 1 || node.descendantFiles.size() <= limit)) {
        if (cut)
            *cut = false;
        return node.descendantFiles;
    }
    const Sample sample = loadSample(node, limit, m_settings.ignoreHiddenAndSystemFiles);
    if (cut)
        *cut = sample.cut;
    QHash<QString, FileItem> files;
    files.reserve(qsizetype(sample.files.size()));
    for (const auto &[path, item] : sample.files)
        files.insert(*path, *item);
    return files;
}

FolderMatch ComparisonEngine::createExactDuplicateMatch(const FolderNode &a, const FolderNode &b,
                                                        MatchScope scope) const
{
    const Sample sample = loadSample(a, kExactExampleLimit, m_settings.ignoreHiddenAndSystemFiles);
    FolderMatch match{.id = QUuid::createUuid(),
                      .folderA = a,
                      .folderB = b,
                      .category = MatchCategory::ExactDuplicate,
                      .scope = scope,
                      .similarityScore = 1.0,
                      .commonFilesCount = a.totalFilesCount,
                      .commonByteSize = a.totalByteSize,
                      .onlyInAFilesCount = 0,
                      .onlyInAByteSize = 0,
                      .filesOnlyInA = {},
                      .onlyInBFilesCount = 0,
                      .onlyInBByteSize = 0,
                      .filesOnlyInB = {},
                      .modifiedFilesCount = 0,
                      .modifiedFiles = {},
                      .identicalFiles = {}};
    match.identicalFiles.reserve(qsizetype(sample.files.size()));
    for (const auto &[path, item] : sample.files)
        match.identicalFiles.append(FileComparisonItem{*path, *item, *item, FileComparisonStatus::Identical});
    return match;
}

std::optional<FolderMatch> ComparisonEngine::evaluatePartialMatch(const FolderNode &a, const FolderNode &b,
                                                                  MatchScope scope) const
{
    const bool ignoreHidden = m_settings.ignoreHiddenAndSystemFiles;
    const bool whole = exceedsSample(a) || exceedsSample(b);
    Sample sampleA = loadSample(a, whole ? 0 : kPartialSampleLimit, ignoreHidden);
    Sample sampleB = loadSample(b, whole ? 0 : kPartialSampleLimit, ignoreHidden);
    if (sampleA.cut || sampleB.cut) {
        sampleA = loadSample(a, 0, ignoreHidden);
        sampleB = loadSample(b, 0, ignoreHidden);
    }
    return judgeSamples(a, sampleA, b, sampleB, scope, m_settings);
}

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
