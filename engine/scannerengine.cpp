#include "scannerengine.h"

#include "fingerprintgenerator.h"
#include "parallelrun.h"
#include "platform/platform.h"
#include "sharedstrings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator64>
#include <QSet>
#include <QThreadPool>
#include <QRunnable>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

namespace {

constexpr qint64 kProgressIntervalMs = 100;
// Levels this large are merged, and aggregated in the fingerprint stage, on the pool.
constexpr qsizetype kParallelLevelThreshold = 64;
// Folder nodes draw their ids in runs of this many.
constexpr std::size_t kNodeChunk = 1024;
// Folders of a wide level are fingerprinted in runs of this many.
constexpr std::size_t kDigestRun = 32;
// Characters of a structural fingerprint: a SHA-256 digest in hexadecimal.
constexpr qsizetype kDigestLength = 64;
// About what a folder's file map (its table and bucket block) and one file's
// entry in the map take on the heap.
constexpr std::size_t kFolderHeapBytes = 256;
constexpr std::size_t kFileEntryHeapBytes = sizeof(QString) + sizeof(FileItem);
// A file map of at most this many files has one block of buckets.
constexpr std::size_t kSingleBlockFileMap = 64;
// Room for this many listed files and characters of their names stays with
// a thread between folders.
constexpr std::size_t kKeptPendingFiles = 1 << 16;
constexpr std::size_t kKeptNameCharacters = 1 << 20;

QString childPathOf(const QString &parent, const QString &name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

// Operating-system clutter, lower-case; the set of isIgnoredNoiseName.
constexpr std::string_view kNoiseNames[] = {
    ".ds_store", "thumbs.db",       "desktop.ini",  ".spotlight-v100",           ".trashes",
    ".fseventsd", ".temporaryitems", "$recycle.bin", "system volume information",
};
// Any name that starts so is clutter too (resource forks copied to foreign disks).
constexpr std::string_view kNoisePrefix = "._";

// The noise test for one listed name, without the allocation of lower-casing
// it. Lower-casing keeps the length of an ASCII name, so an ASCII name is
// compared letter by letter, lower-cased on the way; a name whose compared
// letters are not all ASCII takes the general rule. Only names of a noise
// name's length can match.
bool isNoiseEntryName(QStringView name)
{
    const qsizetype length = name.size();
    const char16_t *chars = name.utf16();
    static_assert(kNoisePrefix.size() == 2);
    if (length >= 2 && chars[0] == char16_t(kNoisePrefix[0]) && chars[1] == char16_t(kNoisePrefix[1]))
        return true;
    switch (length) {
    case 8: case 9: case 10: case 11: case 12: case 15: case 25:
        break;
    default:
        return false;
    }
    for (const std::string_view noise : kNoiseNames) {
        if (qsizetype(noise.size()) != length)
            continue;
        qsizetype i = 0;
        for (; i < length; ++i) {
            const char16_t c = chars[i];
            if (c >= 0x80)
                return ScannerEngine::isIgnoredNoiseName(name.toString().toLower());
            const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            if (lower != char16_t(noise[std::size_t(i)]))
                break;
        }
        if (i == length)
            return true;
    }
    return false;
}

// A fresh random id (version 4) for a node, from a generator of the thread's
// own that 256 bits of the system's source seed once: that source costs a
// slow processor instruction per word, and a scan draws an id per folder.
QUuid freshNodeId()
{
    thread_local QRandomGenerator64 generator = [] {
        quint32 seed[8];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator64(seed);
    }();
    const quint64 high = generator.generate64();
    const quint64 low = generator.generate64();
    QUuid id;
    id.data1 = uint(high >> 32);
    id.data2 = ushort(high >> 16);
    id.data3 = ushort((high & 0x0fff) | 0x4000);
    id.data4[0] = uchar(((low >> 56) & 0x3f) | 0x80);
    for (int i = 1; i < 8; ++i)
        id.data4[i] = uchar(low >> (8 * (7 - i)));
    return id;
}

// What a folder's node does not hold: its own files' bytes and where its
// children start. Folders are stored level by level, and the children of one
// folder lie side by side, so a folder names them by a range.
struct FolderLinks {
    qint64 ownBytes = 0;
    int firstChild = 0;
    // The index of the parent folder; -1 for the root.
    int parent = -1;
};

struct Subfolder {
    QString name;
    QString relativePath;
    QString absolutePath;
};

// What listing one folder found.
struct Listing {
    QHash<QString, FileItem> files;
    std::vector<Subfolder> subfolders;
    qint64 bytes = 0;
    quint64 deviceNumber = 0;
    quint64 inodeNumber = 0;
    // The folder could not be opened, or not read to its end.
    bool unread = false;
};

// Counters of one scan, shared by the threads that list for it.
struct ScanCounters {
    std::atomic<int> files{0};
    std::atomic<qint64> bytes{0};
    std::atomic<int> folders{0};
};

// A listed file, kept until the folder's file count is known; its name is
// the text at `nameStart` of the folder's name buffer.
struct PendingFile {
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    qint64 size = 0;
    qint64 modifiedMsecs = 0;
    bool hasModifiedTime = false;
    bool hasOtherLinks = false;
};

// Lists one open folder into `out`. `afterFile` runs after each recorded file with
// the folder's running file count and byte sum.
template <typename AfterFile>
void listFolder(const platform::DirectoryHandle &directory, const QString &absolutePath,
                const QString &relativePath, bool skipHidden, const std::atomic<bool> &cancelled, Listing &out,
                AfterFile &&afterFile)
{
    // A subfolder's relative path and name are the end of its absolute path
    // and share its storage, as long as this folder's path ends in its own
    // relative path (it always does below the root, which has none).
    const bool childPathsShareStorage = absolutePath.endsWith(relativePath);
    // Files are gathered first and the file map is built once their number
    // is known, so that it takes room for just them. The list's room is kept
    // per thread, taken out while in use: a listing started from inside a
    // progress report gets a list of its own.
    thread_local std::vector<PendingFile> spareList;
    thread_local std::u16string spareNames;
    std::vector<PendingFile> pending = std::move(spareList);
    std::u16string names = std::move(spareNames);
    pending.clear();
    names.clear();
    auto keepRoom = [&pending, &names] {
        pending.clear();
        names.clear();
        // One huge folder should not leave its list behind in every thread.
        if (pending.capacity() <= kKeptPendingFiles)
            spareList = std::move(pending);
        if (names.capacity() <= kKeptNameCharacters)
            spareNames = std::move(names);
    };
    qint64 bytes = 0;
    platform::expectHeapUse(kFolderHeapBytes);
    const platform::ListingOutcome outcome = platform::enumerateDirectoryFast(
        directory, absolutePath, skipHidden, cancelled, [&](platform::RawDirEntry &&entry) {
        if (entry.isSymlink)
            return;
        const QStringView name = entry.nameView;
        if (skipHidden && isNoiseEntryName(name))
            return;
        if (entry.isDirectory && !entry.isPackage) {
            if (!childPathsShareStorage) {
                QString childName = name.toString();
                QString childPath = childPathOf(relativePath, childName);
                out.subfolders.push_back({std::move(childName), std::move(childPath), std::move(entry.absolutePath)});
                return;
            }
            const qsizetype childPathLength =
                relativePath.isEmpty() ? name.size() : relativePath.size() + 1 + name.size();
            out.subfolders.push_back({sharedSuffix(entry.absolutePath, name.size()),
                                      sharedSuffix(entry.absolutePath, childPathLength),
                                      std::move(entry.absolutePath)});
            return;
        }
        bytes += entry.size;
        pending.push_back({qsizetype(names.size()), name.size(), entry.size, entry.modifiedMsecs,
                           entry.hasModifiedTime, entry.linkCount > 1});
        names.append(name.utf16(), std::size_t(name.size()));
        afterFile(int(pending.size()), bytes);
    }, platform::EntryPaths::SubdirectoriesOnly, platform::EntryNames::ViewsOnly);
    out.unread = outcome == platform::ListingOutcome::Incomplete;
    out.bytes = bytes;
    if (cancelled.load(std::memory_order_relaxed)) {
        keepRoom();
        return;
    }

    platform::expectHeapUse(pending.size() * kFileEntryHeapBytes + (names.size() + pending.size()) * sizeof(char16_t));
    // A small map gets its one block of buckets at the first insert, a
    // larger one all its blocks at once; a folder without files keeps none.
    if (pending.size() > kSingleBlockFileMap)
        out.files.reserve(qsizetype(pending.size()));
    fileMapEntriesHint = fileMapEntriesPerBlock(pending.size());
    // The names go into one block: a file name is short, and a heap block
    // of its own would cost about as much again as its characters.
    SharedStringBlock nameBlock(qsizetype(names.size()), qsizetype(pending.size()));
    for (const PendingFile &file : pending) {
        FileItem item;
        item.name = nameBlock.add(QStringView(names.data() + file.nameStart, file.nameLength));
        item.relativePath = item.name;
        item.size = file.size;
        item.hasOtherLinks = file.hasOtherLinks;
        if (file.hasModifiedTime)
            item.modificationDate = QDateTime::fromMSecsSinceEpoch(file.modifiedMsecs, Qt::UTC);
        QString key = item.name;
        out.files.emplace(std::move(key), std::move(item));
    }
    fileMapEntriesHint = 0;
    keepRoom();
}

// One scan's working state and its steps: the tree is listed level by level
// (all folders of one depth, then the next), each level's listings merged
// straight into the result's nodes, then totals and fingerprints are
// aggregated from the deepest level up, and finally every node is numbered.
class ScanRun {
public:
    ScanRun(const QString &root, const QString &rootItemName, bool skipHidden, const std::atomic<bool> &cancelled,
            const ScanProgressCallback &progress, platform::DirectoryHandle rootHandle, ScanResult &result)
        : m_rootItemName(rootItemName), m_skipHidden(skipHidden), m_cancelled(cancelled), m_progress(progress),
          m_result(result), m_handleBudget(platform::spareDirectoryHandles())
    {
        m_levelHandles.push_back(std::move(rootHandle));
        // Nodes start as copies of an empty node, which skips the record's
        // own id initializer and its draw from the system's source; each
        // draws its id once the tree is complete.
        m_folders.reserve(1024);
        m_folders.append(emptyNode());
        m_folders.back().path = root;
        m_timer.start();
        m_counters.folders.store(1, std::memory_order_relaxed);
    }

    // Lists and merges level after level until a level has no folders;
    // false when cancelled.
    bool listTree()
    {
        while (!isCancelled()) {
            const std::size_t begin = std::size_t(m_levelStart.back());
            const std::size_t end = std::size_t(m_folders.size());
            if (begin == end)
                break;
            std::vector<Listing> results = listLevel(begin, end - begin);
            if (isCancelled())
                break;
            mergeLevel(begin, results);
        }
        m_parentHandles.clear();
        m_levelHandles.clear();
        return !isCancelled();
    }

    // Totals and fingerprints, deepest level first; false when cancelled.
    bool aggregateAndFingerprint()
    {
        if (m_progress)
            m_progress(ScanProgress{QStringLiteral("Computing hardware-accelerated structural fingerprints..."),
                                    fileCount(), byteCount(), int(m_folders.size()), m_timer.elapsed() / 1000.0});
        // Every child is done before its parent. Inside a level folders read
        // only their children and write only themselves, so the folders of a
        // level are shared out in runs.
        m_levelStart.push_back(int(m_folders.size()));
        for (std::size_t depth = m_levelStart.size() - 1; depth-- > 0;) {
            if (isCancelled())
                return false;
            const int begin = m_levelStart[depth];
            const int end = m_levelStart[depth + 1];
            if (end - begin < kParallelLevelThreshold) {
                aggregateRun(begin, end);
                continue;
            }
            const std::size_t runs = (std::size_t(end - begin) + kDigestRun - 1) / kDigestRun;
            ParallelRun::run(runs, [&](std::size_t run, bool) {
                const int first = begin + int(run * kDigestRun);
                aggregateRun(first, std::min(end, first + int(kDigestRun)));
            }, {});
        }
        return true;
    }

    // Names the root, gives every node its id and hands the nodes over.
    void numberAndReport()
    {
        FolderNode *const nodes = m_folders.data();
        nodes[0].name = QFileInfo(nodes[0].path).fileName();
        if (nodes[0].name.isEmpty())
            nodes[0].name = nodes[0].path;
        // Ids are drawn in runs on the pool.
        const std::size_t folderCount = std::size_t(m_folders.size());
        const std::size_t chunkCount = (folderCount + kNodeChunk - 1) / kNodeChunk;
        ParallelRun::run(chunkCount, [&](std::size_t chunk, bool) {
            const std::size_t first = chunk * kNodeChunk;
            const std::size_t last = std::min(folderCount, first + kNodeChunk);
            for (std::size_t i = first; i < last; ++i)
                nodes[i].id = freshNodeId();
        }, {});
        m_result.folders = std::move(m_folders);
        if (m_progress)
            m_progress(ScanProgress{QStringLiteral("Indexing complete"), fileCount(), byteCount(),
                                    int(m_result.folders.size()), m_timer.elapsed() / 1000.0});
    }

private:
    static const FolderNode &emptyNode()
    {
        static const FolderNode node;
        return node;
    }

    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    int fileCount() const { return m_counters.files.load(std::memory_order_relaxed); }
    qint64 byteCount() const { return m_counters.bytes.load(std::memory_order_relaxed); }
    const QString &itemOf(const QString &relative) const { return relative.isEmpty() ? m_rootItemName : relative; }

    void report(const QString &item, int files, qint64 bytes)
    {
        m_progress(ScanProgress{item, files, bytes, m_counters.folders.load(std::memory_order_relaxed),
                                double(m_lastReportMs) / 1000.0});
    }

    // Throttled report after the scanning thread recorded a file of the
    // folder `item`, whose own counts are not yet in the shared counters.
    void afterOwnFile(const QString &item, int files, qint64 bytes)
    {
        // The clock is read once every 64 files of a folder.
        if (!m_progress || files % 64 != 1)
            return;
        const qint64 now = m_timer.elapsed();
        if (now - m_lastReportMs < kProgressIntervalMs)
            return;
        m_lastReportMs = now;
        const int total = fileCount() + files;
        m_filesAtLastReport = total;
        report(item, total, byteCount() + bytes);
    }

    // Every folder of the level starting at `begin` is listed at once; a
    // level may well be a handful of huge folders, so even two are shared
    // out. Every folder below the root is opened through its parent's
    // handle. The handles of folders with subfolders are kept from their own
    // level's listing until the next level is listed, as many as the budget
    // allows; the others' subfolders are opened by their paths.
    std::vector<Listing> listLevel(std::size_t begin, std::size_t count)
    {
        m_levelHandles.resize(count);
        std::vector<Listing> results(count);
        const ParallelRun::Work listOne = [&](std::size_t index, bool onScanningThread) {
            if (isCancelled())
                return;
            const FolderNode &folder = std::as_const(m_folders)[qsizetype(begin + index)];
            Listing &out = results[index];
            platform::DirectoryHandle &handle = m_levelHandles[index];
            if (!handle.isOpen()) {
                const int parent = m_links[begin + index].parent;
                const platform::DirectoryHandle *parentHandle =
                    parent < 0 ? nullptr : &m_parentHandles[std::size_t(parent) - m_parentLevelBegin];
                handle = parentHandle && parentHandle->isOpen() ? platform::DirectoryHandle(*parentHandle, folder.name)
                                                                : platform::DirectoryHandle(folder.path);
            }
            if (!handle.identify(out.deviceNumber, out.inodeNumber)) {
                out.unread = true;
                return;
            }
            if (onScanningThread && m_progress) {
                const QString &item = itemOf(folder.relativePathFromRoot);
                listFolder(handle, folder.path, folder.relativePathFromRoot, m_skipHidden, m_cancelled, out,
                           [&](int files, qint64 bytes) { afterOwnFile(item, files, bytes); });
            } else {
                listFolder(handle, folder.path, folder.relativePathFromRoot, m_skipHidden, m_cancelled, out,
                           [](int, qint64) {});
            }
            // A folder keeps its handle for its subfolders while the budget lasts.
            if (out.subfolders.empty() || m_keptHandles.fetch_add(1, std::memory_order_relaxed) >= m_handleBudget) {
                if (!out.subfolders.empty())
                    m_keptHandles.fetch_sub(1, std::memory_order_relaxed);
                handle = platform::DirectoryHandle();
            }
            m_counters.files.fetch_add(int(out.files.size()), std::memory_order_relaxed);
            m_counters.bytes.fetch_add(out.bytes, std::memory_order_relaxed);
            m_counters.folders.fetch_add(int(out.subfolders.size()), std::memory_order_relaxed);
        };
        ParallelRun::run(count, listOne, [&](std::size_t lastStarted) {
            if (!m_progress)
                return;
            const qint64 now = m_timer.elapsed();
            const int files = fileCount();
            if (now - m_lastReportMs < kProgressIntervalMs || files <= m_filesAtLastReport)
                return;
            m_lastReportMs = now;
            m_filesAtLastReport = files;
            report(itemOf(std::as_const(m_folders)[qsizetype(begin + lastStarted)].relativePathFromRoot), files,
                   byteCount());
        });
        return results;
    }

    // Merges the level in its own order: each folder's children become a
    // run of the next level. The runs are placed first; a wide level then
    // moves its listings into them on the pool.
    void mergeLevel(std::size_t begin, std::vector<Listing> &results)
    {
        const std::size_t count = results.size();
        const std::size_t end = begin + count;
        // The parents' handles have served; this level's serve the next one.
        for (const platform::DirectoryHandle &handle : m_parentHandles) {
            if (handle.isOpen())
                m_keptHandles.fetch_sub(1, std::memory_order_relaxed);
        }
        m_parentHandles = std::move(m_levelHandles);
        m_levelHandles.clear();
        m_parentLevelBegin = begin;

        m_levelStart.push_back(int(end));
        std::vector<std::size_t> runStart(count + 1);
        runStart[0] = end;
        for (std::size_t k = 0; k < count; ++k) {
            runStart[k + 1] = runStart[k] + results[k].subfolders.size();
            if (results[k].unread) {
                ++m_result.unreadFolderCount;
                if (m_result.firstUnreadFolderPaths.size() < ScannerEngine::kListedUnreadFolders)
                    m_result.firstUnreadFolderPaths.append(std::as_const(m_folders)[qsizetype(begin + k)].path);
            }
        }
        if (std::size_t(m_folders.capacity()) < runStart[count])
            m_folders.reserve(qsizetype(std::max(runStart[count], std::size_t(m_folders.capacity()) * 2)));
        m_folders.resize(qsizetype(runStart[count]), emptyNode());
        m_links.resize(runStart[count]);
        FolderNode *const nodes = m_folders.data();
        auto mergeOne = [&](std::size_t k) {
            Listing &listing = results[k];
            FolderNode &folder = nodes[begin + k];
            folder.descendantFiles = std::move(listing.files);
            folder.subfolderCount = int(listing.subfolders.size());
            folder.deviceNumber = listing.deviceNumber;
            folder.inodeNumber = listing.inodeNumber;
            // Counted here for the folder itself; its ancestors add it up.
            folder.unreadFolderCount = listing.unread ? 1 : 0;
            m_links[begin + k].ownBytes = listing.bytes;
            m_links[begin + k].firstChild = int(runStart[k]);
            FolderNode *next = nodes + runStart[k];
            FolderLinks *nextLinks = m_links.data() + runStart[k];
            for (Subfolder &child : listing.subfolders) {
                next->name = std::move(child.name);
                next->relativePathFromRoot = std::move(child.relativePath);
                next->path = std::move(child.absolutePath);
                (nextLinks++)->parent = int(begin + k);
                ++next;
            }
        };
        if (qsizetype(count) < kParallelLevelThreshold) {
            for (std::size_t k = 0; k < count; ++k)
                mergeOne(k);
        } else {
            ParallelRun::run(count, [&](std::size_t k, bool) { mergeOne(k); }, {});
        }
    }

    // One folder's totals and fingerprint from its own files and its
    // children's results.
    void aggregateFolder(int index, SharedStringBlock &digests)
    {
        FolderNode *const nodes = m_folders.data();
        FolderNode &folder = nodes[index];
        const FolderLinks &link = m_links[std::size_t(index)];
        int fileCount = int(folder.descendantFiles.size());
        qint64 totalSize = link.ownBytes;
        const bool unread = folder.unreadFolderCount != 0;
        int unreadBelow = 0;
        // Kept per thread and emptied after use, so it holds no names.
        thread_local QList<QPair<QString, QString>> pairs;
        for (int c = link.firstChild; c < link.firstChild + folder.subfolderCount; ++c) {
            const FolderNode &child = nodes[c];
            fileCount += child.totalFilesCount;
            totalSize += child.totalByteSize;
            unreadBelow += child.unreadFolderCount;
            if (!unread)
                pairs.append({child.name, child.structuralFingerprint});
        }
        // What an unread folder holds is unknown, so its fingerprint is
        // one of its own; every ancestor's digest then differs as well.
        folder.structuralFingerprint = unread
            ? kUnreadFolderFingerprintPrefix + freshNodeId().toString(QUuid::WithoutBraces)
            : digests.add(FingerprintGenerator::merkleFingerprintOfFileMap(folder.descendantFiles, pairs));
        folder.unreadFolderCount += unreadBelow;
        folder.totalFilesCount = fileCount;
        folder.totalByteSize = totalSize;
        pairs.clear();
    }

    // A run's digests share one block: a digest is 64 characters, and a
    // heap block of its own would cost a quarter more.
    void aggregateRun(int first, int last)
    {
        SharedStringBlock digests(qsizetype(last - first) * kDigestLength, qsizetype(last - first));
        for (int i = first; i < last; ++i)
            aggregateFolder(i, digests);
    }

    const QString &m_rootItemName;
    const bool m_skipHidden;
    const std::atomic<bool> &m_cancelled;
    const ScanProgressCallback &m_progress;
    ScanResult &m_result;

    const qsizetype m_handleBudget;
    std::atomic<qsizetype> m_keptHandles{0};
    std::vector<platform::DirectoryHandle> m_levelHandles;
    std::vector<platform::DirectoryHandle> m_parentHandles;
    std::size_t m_parentLevelBegin = 0;

    // `m_levelStart[d]` is the index of the first folder of depth d.
    QList<FolderNode> m_folders;
    std::vector<FolderLinks> m_links = std::vector<FolderLinks>(1);
    std::vector<int> m_levelStart{0};

    QElapsedTimer m_timer;
    ScanCounters m_counters;
    qint64 m_lastReportMs = 0;
    int m_filesAtLastReport = 0;
};

} // namespace


bool ScannerEngine::isIgnoredNoiseName(const QString &lowerCaseName)
{
    static const QSet<QString> names(noiseNames().cbegin(), noiseNames().cend());
    return lowerCaseName.startsWith(noiseNamePrefix()) || names.contains(lowerCaseName);
}

const QStringList &ScannerEngine::noiseNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const std::string_view noise : kNoiseNames)
            list.append(QString::fromLatin1(noise.data(), qsizetype(noise.size())));
        return list;
    }();
    return names;
}

QLatin1String ScannerEngine::noiseNamePrefix()
{
    return QLatin1String(kNoisePrefix.data(), qsizetype(kNoisePrefix.size()));
}

QString ScannerEngine::describeUnreadFolders(int count, const QStringList &firstPaths)
{
    QString text = count == 1 ? QStringLiteral("1 folder could not be read, so what it holds is unknown")
                              : QStringLiteral("%1 folders could not be read, so what they hold is unknown")
                                    .arg(QString::number(count));
    if (firstPaths.isEmpty())
        return text;
    text += QStringLiteral(": ") + firstPaths.join(QStringLiteral(", "));
    if (count > firstPaths.size())
        text += QStringLiteral(" and %1 more").arg(QString::number(count - firstPaths.size()));
    return text;
}

ScanResult ScannerEngine::scan(const QString &rootPath, const AnalyzerSettings &settings,
                               const std::atomic<bool> &cancelled,
                               const ScanProgressCallback &progress)
{
    platform::setWorkerThreadQoS();
    ScanResult result;

    if (platform::fileKindAt(rootPath) != platform::FileKind::Directory) {
        result.errorMessage = QStringLiteral("Selected path is not a valid directory: %1").arg(rootPath);
        return result;
    }

    QString root = platform::absoluteCleanPath(rootPath);
    if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    platform::DirectoryHandle rootHandle(root);
    if (!rootHandle.isOpen()) {
        result.errorMessage = QStringLiteral("Selected folder cannot be read: %1").arg(rootPath);
        return result;
    }
    const QString rootItemName = QFileInfo(rootPath).fileName();

    ScanRun run(root, rootItemName, settings.ignoreHiddenAndSystemFiles, cancelled, progress, std::move(rootHandle),
                result);
    if (!run.listTree() || !run.aggregateAndFingerprint()) {
        result.cancelled = true;
        return result;
    }
    run.numberAndReport();
    result.success = true;
    return result;
}

} // namespace qv
