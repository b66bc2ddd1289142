#include "comparisonengine.h"

#include "filehasher.h"
#include "parallelrun.h"
#include "platform/platform.h"
#include "scannerengine.h"

#include <QDir>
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

// `path` lies strictly inside `ancestor` (both relative, '/'-separated).
bool liesInside(QStringView path, QStringView ancestor)
{
    return path.size() > ancestor.size() && path.startsWith(ancestor) && path[ancestor.size()] == QLatin1Char('/');
}

// Two positions of one tree name the same folder or one contains the other;
// the empty path is the root and contains everything.
bool nestOrCoincide(QStringView p, QStringView q)
{
    return p.isEmpty() || q.isEmpty() || p == q || liesInside(p, q) || liesInside(q, p);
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

// Category counts and reclaimable bytes of a finished match list.
void countCategories(const QList<FolderMatch> &matches, AnalysisSummary &summary)
{
    for (const FolderMatch &match : matches) {
        switch (ComparisonEngine::categoryRank(match.category)) {
        case 0:
            ++summary.exactDuplicatesCount;
            summary.potentialReclaimableBytes += match.folderB.totalByteSize;
            break;
        case 1:
            ++summary.sourceBSupersetCount;
            summary.potentialReclaimableBytes += match.commonByteSize;
            break;
        case 2:
            ++summary.sourceASupersetCount;
            summary.potentialReclaimableBytes += match.commonByteSize;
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

// Cross-volume pairs whose two folders are one directory, or one of which lies
// inside the other: possible only when the two roots overlap (the same folder
// twice, one inside the other, or one reached through a link). Matching such
// a pair would present a folder as its own backup.
class RootOverlap {
public:
    RootOverlap(const QList<FolderNode> &foldersA, const QList<FolderNode> &foldersB)
        : m_foldersA(foldersA), m_foldersB(foldersB)
    {
        const FolderNode *rootA = findRoot(foldersA);
        const FolderNode *rootB = findRoot(foldersB);
        if (!rootA || !rootB)
            return;
        const QString pathA = canonicalOrClean(rootA->path);
        const QString pathB = canonicalOrClean(rootB->path);
        if (pathA.isEmpty() || pathB.isEmpty())
            return;
        if (pathA == pathB) {
            m_mode = Mode::Same;
        } else if (const QString offset = offsetInside(pathB, pathA); !offset.isNull()) {
            m_mode = Mode::BInsideA;
            m_mapped = mapInto(foldersB, offset);
        } else if (const QString offset = offsetInside(pathA, pathB); !offset.isNull()) {
            m_mode = Mode::AInsideB;
            m_mapped = mapInto(foldersA, offset);
        }
    }

    bool active() const { return m_mode != Mode::None; }

    // Positions in the two lists.
    bool overlaps(int a, int b) const
    {
        switch (m_mode) {
        case Mode::None:
            return false;
        case Mode::Same:
            return nestOrCoincide(m_foldersA[a].relativePathFromRoot, m_foldersB[b].relativePathFromRoot);
        case Mode::BInsideA:
            return nestOrCoincide(m_foldersA[a].relativePathFromRoot, m_mapped[b]);
        case Mode::AInsideB:
            return nestOrCoincide(m_mapped[a], m_foldersB[b].relativePathFromRoot);
        }
        return false;
    }

private:
    enum class Mode { None, Same, BInsideA, AInsideB };

    static QString canonicalOrClean(const QString &path)
    {
        if (path.isEmpty())
            return {};
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    }

    // The path of `inner` below `outer`, or a null string when it is not below it.
    static QString offsetInside(const QString &inner, const QString &outer)
    {
        if (outer == QLatin1String("/"))
            return inner.size() > 1 && inner.startsWith(QLatin1Char('/')) ? inner.mid(1) : QString();
        if (!liesInside(inner, outer))
            return {};
        return inner.mid(outer.size() + 1);
    }

    // Each folder's position in the outer tree.
    static QStringList mapInto(const QList<FolderNode> &inner, const QString &offset)
    {
        QStringList mapped;
        mapped.reserve(inner.size());
        for (const FolderNode &folder : inner) {
            mapped.append(folder.relativePathFromRoot.isEmpty()
                              ? offset
                              : offset + QLatin1Char('/') + folder.relativePathFromRoot);
        }
        return mapped;
    }

    const QList<FolderNode> &m_foldersA;
    const QList<FolderNode> &m_foldersB;
    Mode m_mode = Mode::None;
    QStringList m_mapped;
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

// Compares the samples of two folders file by file.
std::optional<FolderMatch> judgeSamples(const FolderNode &a, const Sample &sampleA, const FolderNode &b,
                                        const Sample &sampleB, MatchScope scope, const AnalyzerSettings &settings)
{
    if (sampleA.files.empty() && sampleB.files.empty())
        return std::nullopt;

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
    int common = 0;
    int onlyInA = 0;
    int onlyInB = 0;
    int modified = 0;
    qint64 commonBytes = 0;
    qint64 onlyInABytes = 0;
    qint64 onlyInBBytes = 0;
    const int sizeA = int(sampleA.files.size());
    const int sizeB = int(sampleB.files.size());
    for (int i = 0, j = 0; i < sizeA || j < sizeB;) {
        const int order = i == sizeA ? 1
            : j == sizeB             ? -1
                                     : sampleA.files[std::size_t(i)].first->compare(*sampleB.files[std::size_t(j)].first);
        if (order < 0) {
            ++onlyInA;
            onlyInABytes += sampleA.files[std::size_t(i)].second->size;
            steps.push_back(Step{i++, -1, false});
            continue;
        }
        if (order > 0) {
            ++onlyInB;
            onlyInBBytes += sampleB.files[std::size_t(j)].second->size;
            steps.push_back(Step{-1, j++, false});
            continue;
        }
        const QString &path = *sampleA.files[std::size_t(i)].first;
        const qint64 size = sampleA.files[std::size_t(i)].second->size;
        bool identical = size == sampleB.files[std::size_t(j)].second->size;
        if (identical && hashSamples) {
            const auto hashA = FileHasher::computeSampleHash(a.path + QLatin1Char('/') + path, size);
            const auto hashB = FileHasher::computeSampleHash(b.path + QLatin1Char('/') + path, size);
            // An unreadable file cannot show a difference; equal sizes stand.
            identical = !hashA || !hashB || *hashA == *hashB;
        }
        if (identical) {
            ++common;
            commonBytes += size;
        } else {
            ++modified;
        }
        steps.push_back(Step{i++, j++, identical});
    }

    const double score = double(common) / double(steps.size());
    if (score < settings.similarityThreshold)
        return std::nullopt;

    MatchCategory category = MatchCategory::Diverged;
    // A sample cut at its limit cannot show that the folders are equal or that
    // one holds the other: what lies beyond it is unknown.
    if (modified == 0 && !sampleA.cut && !sampleB.cut) {
        if (onlyInA == 0 && onlyInB == 0)
            category = MatchCategory::ExactDuplicate;
        else if (onlyInA == 0)
            category = MatchCategory::SourceBIsSuperset;
        else if (onlyInB == 0)
            category = MatchCategory::SourceAIsSuperset;
    }

    FolderMatch match{.id = QUuid::createUuid(),
                      .folderA = a,
                      .folderB = b,
                      .category = category,
                      .scope = scope,
                      .similarityScore = score,
                      .commonFilesCount = common,
                      .commonByteSize = commonBytes,
                      .onlyInAFilesCount = onlyInA,
                      .onlyInAByteSize = onlyInABytes,
                      .filesOnlyInA = {},
                      .onlyInBFilesCount = onlyInB,
                      .onlyInBByteSize = onlyInBBytes,
                      .filesOnlyInB = {},
                      .modifiedFilesCount = modified,
                      .modifiedFiles = {},
                      .identicalFiles = {}};
    const qsizetype limit = ComparisonEngine::kExampleListLimit;
    for (const Step &step : steps) {
        const FileItem *itemA = step.a >= 0 ? sampleA.files[std::size_t(step.a)].second : nullptr;
        const FileItem *itemB = step.b >= 0 ? sampleB.files[std::size_t(step.b)].second : nullptr;
        if (!itemB) {
            if (match.filesOnlyInA.size() < limit)
                match.filesOnlyInA.append(*itemA);
        } else if (!itemA) {
            if (match.filesOnlyInB.size() < limit)
                match.filesOnlyInB.append(*itemB);
        } else {
            QList<FileComparisonItem> &list = step.identical ? match.identicalFiles : match.modifiedFiles;
            if (list.size() < limit)
                list.append(FileComparisonItem{*sampleA.files[std::size_t(step.a)].first, *itemA, *itemB,
                                               step.identical ? FileComparisonStatus::Identical
                                                              : FileComparisonStatus::Modified});
        }
    }
    return match;
}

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
// changes nothing, and a closed pair never opens again.
template <typename IsOpen, typename Accept>
void acceptPartialCandidates(const std::vector<NodePair> &candidates, const AnalyzerSettings &settings,
                             MatchScope scope, const std::atomic<bool> *cancelled, IsOpen isOpen, Accept accept)
{
    constexpr std::size_t kBatch = 128;
    SampleCache samples(ComparisonEngine::kPartialSampleLimit, settings.ignoreHiddenAndSystemFiles);
    for (const NodePair &pair : candidates) {
        samples.expect(*pair.first);
        samples.expect(*pair.second);
    }
    std::vector<std::size_t> batch;
    std::vector<const FolderNode *> nodes;
    std::vector<std::optional<FolderMatch>> verdicts;
    for (std::size_t next = 0; next < candidates.size();) {
        if (isRaised(cancelled))
            return;
        batch.clear();
        nodes.clear();
        std::size_t end = next;
        for (; end < candidates.size() && batch.size() < kBatch; ++end) {
            if (!isOpen(candidates[end]))
                continue;
            batch.push_back(end);
            nodes.push_back(candidates[end].first);
            nodes.push_back(candidates[end].second);
        }
        const std::vector<std::shared_ptr<const Sample>> loaded = samples.get(nodes);
        verdicts.assign(batch.size(), std::nullopt);
        ParallelRun::run(batch.size(), [&](std::size_t k, bool) {
            const NodePair &pair = candidates[batch[k]];
            verdicts[k] = judgeSamples(*pair.first, *loaded[2 * k], *pair.second, *loaded[2 * k + 1], scope, settings);
        });
        for (std::size_t position = next, k = 0; position < end; ++position) {
            if (isRaised(cancelled))
                return;
            const NodePair &pair = candidates[position];
            if (k < batch.size() && batch[k] == position) {
                std::optional<FolderMatch> &verdict = verdicts[k++];
                if (verdict && isOpen(pair))
                    accept(pair, std::move(*verdict));
            }
            samples.release(*pair.first);
            samples.release(*pair.second);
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
    return !nestOrCoincide(p, q);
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
    const Sample sampleA = loadSample(a, kPartialSampleLimit, ignoreHidden);
    const Sample sampleB = loadSample(b, kPartialSampleLimit, ignoreHidden);
    return judgeSamples(a, sampleA, b, sampleB, scope, m_settings);
}

ComparisonResult ComparisonEngine::compare(const QList<FolderNode> &foldersA, const QList<FolderNode> &foldersB,
                                           double durationSeconds, const std::atomic<bool> *cancelled) const
{
    const double threshold = m_settings.similarityThreshold;
    const double ratioGate = 0.3 * threshold;
    const double voteGate = 0.5 * threshold;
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

    // The roots are compared once; only overlapping roots need the per-pair test.
    const RootOverlap overlap(foldersA, foldersB);
    const bool checkOverlap = overlap.active();

    // Exact phase.
    GroupIndex byFingerprint(foldersB.size());
    byFingerprint.reserve(qsizetype(eligibleB.size()));
    for (int b : eligibleB)
        byFingerprint.add(foldersB[b].structuralFingerprint, b);

    std::vector<Candidate> exactCandidates;
    for (int a : eligibleA) {
        if (isRaised(cancelled) || int(exactCandidates.size()) >= kMaxExactCandidates)
            break;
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
        partialPairs, m_settings, MatchScope::CrossVolume, cancelled,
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
    const double threshold = m_settings.similarityThreshold;
    const double ratioGate = 0.3 * threshold;
    const double voteGate = 0.5 * threshold;

    std::vector<int> eligible;
    eligible.reserve(std::size_t(folders.size()));
    for (int f = 0; f < int(folders.size()); ++f) {
        const FolderNode &folder = folders[f];
        if (!folder.relativePathFromRoot.isEmpty() && folder.totalFilesCount >= m_settings.minFilesThreshold
            && folder.totalByteSize >= m_settings.minSizeBytesThreshold)
            eligible.push_back(f);
    }

    // Exact phase.
    GroupIndex byFingerprint(folders.size());
    byFingerprint.reserve(qsizetype(eligible.size()));
    for (int f : eligible)
        byFingerprint.add(folders[f].structuralFingerprint, f);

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
                if (!areDisjoint(x, folders[members[j]]))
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
                if (!areDisjoint(x, y) || !sizeRatioPasses(x, y, ratioGate))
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
                if (!areDisjoint(folders[earlier], later) || !sizeRatioPasses(folders[earlier], later, ratioGate))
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
        partialPairs, m_settings, scope, cancelled,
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

    // The three passes depend on nothing of each other, so they run side by
    // side; their results are then taken stage by stage, each after its
    // text, and dropped as the flag decides at that moment.
    ComparisonResult result;
    ComparisonResult internalA;
    ComparisonResult internalB;
    ParallelRun::run(3, [&](std::size_t pass, bool) {
        if (pass == 0)
            result = compare(foldersA, foldersB, durationSeconds, cancelled);
        else if (pass == 1)
            internalA = compareSingleVolume(foldersA, durationSeconds, MatchScope::InternalA, cancelled);
        else
            internalB = compareSingleVolume(foldersB, durationSeconds, MatchScope::InternalB, cancelled);
    });
    if (isRaised(cancelled))
        return result;
    report("Finding internal duplicates in Source A...");
    if (isRaised(cancelled))
        return result;
    report("Finding internal duplicates in Source B...");
    // Raised by the time this pass begins, the flag leaves it nothing to find.
    if (isRaised(cancelled))
        internalB = ComparisonResult();

    AnalysisSummary &summary = result.summary;
    summary.crossVolumeMatchesCount = int(result.matches.size());
    summary.internalAMatchesCount = int(internalA.matches.size());
    summary.internalBMatchesCount = int(internalB.matches.size());
    for (const AnalysisSummary *part : {&internalA.summary, &internalB.summary}) {
        summary.exactDuplicatesCount += part->exactDuplicatesCount;
        summary.sourceBSupersetCount += part->sourceBSupersetCount;
        summary.sourceASupersetCount += part->sourceASupersetCount;
        summary.divergedCount += part->divergedCount;
        summary.potentialReclaimableBytes += part->potentialReclaimableBytes;
    }
    result.matches.reserve(result.matches.size() + internalA.matches.size() + internalB.matches.size());
    for (FolderMatch &match : internalA.matches)
        result.matches.append(std::move(match));
    for (FolderMatch &match : internalB.matches)
        result.matches.append(std::move(match));
    sortInMatchOrder(result.matches);
    return result;
}

} // namespace qv
