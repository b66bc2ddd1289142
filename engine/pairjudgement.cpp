// Samples of folders and the judgement of one folder pair; the engine's
// building blocks that load a folder's files, test two folders' paths and
// make the match of one pair.

#include "pairjudgement.h"

#include "comparisonengine.h"
#include "filehasher.h"
#include "foldertree.h"
#include "parallelrun.h"
#include "platform/platform.h"
#include "scannerengine.h"

#include <algorithm>
#include <functional>

namespace qv::comparison {

namespace {

// A view of part of `text` as a QString for hash lookups, without copying.
QString rawSlice(const QString &text, qsizetype from, qsizetype length)
{
    return QString::fromRawData(text.constData() + from, length);
}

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
// files are examined. Returns whether files remain beyond the limit; `unread`
// is set when a directory could not be opened or read to its end (gone,
// locked since the scan, or no handle left), so that the sample lacks what
// it held.
bool walkSubtree(const QString &rootPath, int limit, bool ignoreHidden, std::vector<FileItem> &out, bool &unread)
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
        if (!listing->isOpen() || !listing->isComplete())
            unread = true;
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
// pair is never shown equal or one holding the other; nor is one whose
// files were not all read (`partlyRead`).
std::optional<FolderMatch> matchFromCounts(const FolderNode &a, const FolderNode &b, MatchScope scope,
                                           const PairCounts &counts, const AnalyzerSettings &settings,
                                           bool partlyRead = false)
{
    if (counts.compared() == 0)
        return std::nullopt;
    const double score = double(counts.common) / double(counts.compared());
    if (score < settings.similarityThreshold)
        return std::nullopt;

    MatchCategory category = MatchCategory::Diverged;
    if (counts.modified == 0 && !partlyRead && a.unreadFolderCount == 0 && b.unreadFolderCount == 0) {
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

// Compares two folders on every file below them, from the scan's records:
// each folder below `a` meets the folder at the same relative position below
// `b`, found by path, and their direct files meet by name; the folders of
// `b` without a counterpart are then gathered. A pair of subfolders with
// equal fingerprints holds the same names and sizes throughout, so once the
// identical examples are complete it is counted from its totals. A large
// pair is walked in parts side by side on the analysis pool.
class WholeFolderJudge {
public:
    WholeFolderJudge(const FolderTree &treeA, int a, const FolderTree &treeB, int b, const AnalyzerSettings &settings,
                     bool examples)
        : m_treeA(treeA), m_treeB(treeB), m_topA(treeA.at(a)), m_topB(treeB.at(b)),
          m_hashSamples(settings.enableSampleHashing && !m_topA.path.isEmpty() && !m_topB.path.isEmpty()),
          m_exampleLimit(examples ? kExamples : 0)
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
            if (!m_hashSamples && part.identical.size() >= m_exampleLimit && sameStructure(nodeA, nodeB)) {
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

    void keep(std::vector<Example> &examples, const Example &example) const
    {
        if (examples.size() < m_exampleLimit)
            examples.push_back(example);
    }

    // Every direct file of a folder without a counterpart.
    void countOneSided(const FolderNode &folder, int &count, qint64 &bytes, std::vector<Example> &examples) const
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
    // Examples kept per list and part; none when the caller wants none.
    const std::size_t m_exampleLimit;
    std::vector<Part> m_parts = std::vector<Part>(1);
};

} // namespace

Sample loadSample(const FolderNode &node, int limit, bool ignoreHidden)
{
    Sample sample;
    const auto byPath = [](const std::pair<const QString *, const FileItem *> &left,
                           const std::pair<const QString *, const FileItem *> &right) {
        return *left.first < *right.first;
    };
    if (walksFreshly(node)) {
        sample.cut = walkSubtree(node.path, limit, ignoreHidden, sample.owned, sample.unread);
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
                                        const Sample &sampleB, MatchScope scope, const AnalyzerSettings &settings,
                                        bool examples)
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
    if (examples)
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
            if (examples)
                steps.push_back(Step{i, -1, false});
            ++i;
            continue;
        }
        if (order > 0) {
            ++counts.onlyInB;
            counts.onlyInBBytes += sampleB.files[std::size_t(j)].second->size;
            if (examples)
                steps.push_back(Step{-1, j, false});
            ++j;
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
        if (examples)
            steps.push_back(Step{i, j, identical});
        ++i;
        ++j;
    }

    std::optional<FolderMatch> match =
        matchFromCounts(a, b, scope, counts, settings, sampleA.unread || sampleB.unread);
    if (!match || !examples)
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

std::optional<FolderMatch> judgeWholeFolders(const FolderTree &treeA, int a, const FolderTree &treeB, int b,
                                             const AnalyzerSettings &settings, MatchScope scope, bool examples)
{
    return WholeFolderJudge(treeA, a, treeB, b, settings, examples).verdict(scope, settings);
}

SampleCache::SampleCache(const FolderTree &first, const FolderTree &second, int limit, bool ignoreHidden)
    : m_first(first), m_second(second), m_limit(limit), m_ignoreHidden(ignoreHidden),
      m_entries(std::size_t(first.size()) + (&first == &second ? 0 : std::size_t(second.size())))
{
}

std::size_t SampleCache::slotOf(const FolderNode &node) const
{
    const FolderNode *begin = m_first.folders().constData();
    const FolderNode *end = begin + m_first.size();
    if (std::less_equal<const FolderNode *>()(begin, &node) && std::less<const FolderNode *>()(&node, end))
        return std::size_t(m_first.positionOf(node));
    return std::size_t(m_first.size()) + std::size_t(m_second.positionOf(node));
}

std::vector<std::shared_ptr<const Sample>> SampleCache::get(const std::vector<const FolderNode *> &nodes)
{
    std::vector<std::shared_ptr<const Sample>> samples(nodes.size());
    std::vector<std::size_t> missing;
    std::vector<std::size_t> places(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        places[i] = slotOf(*nodes[i]);
        Entry &entry = m_entries[places[i]];
        if (entry.sample) {
            samples[i] = entry.sample;
        } else if (entry.loading < 0) {
            entry.loading = int(i);
            missing.push_back(i);
        }
    }
    ParallelRun::run(missing.size(), [&](std::size_t k, bool) {
        const std::size_t i = missing[k];
        samples[i] = std::make_shared<const Sample>(loadSample(*nodes[i], m_limit, m_ignoreHidden));
    });
    for (const std::size_t i : missing) {
        Entry &entry = m_entries[places[i]];
        const qsizetype files = qsizetype(samples[i]->files.size());
        if (entry.uses > 1 && m_heldFiles + files <= kMaxHeldFiles) {
            entry.sample = samples[i];
            m_heldFiles += files;
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!samples[i])
            samples[i] = samples[std::size_t(m_entries[places[i]].loading)];
    }
    for (const std::size_t i : missing)
        m_entries[places[i]].loading = -1;
    return samples;
}

void SampleCache::release(const FolderNode &node)
{
    Entry &entry = m_entries[slotOf(node)];
    if (entry.uses == 0 || --entry.uses > 0)
        return;
    if (entry.sample)
        m_heldFiles -= qsizetype(entry.sample->files.size());
    entry.sample.reset();
}

} // namespace qv::comparison

namespace qv {

using namespace comparison;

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
    if (!m_keepsExamples)
        return match;
    const Sample sample = loadSample(a, kExactExampleLimit, m_settings.ignoreHiddenAndSystemFiles);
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
    return judgeSamples(a, sampleA, b, sampleB, scope, m_settings, m_keepsExamples);
}

} // namespace qv
