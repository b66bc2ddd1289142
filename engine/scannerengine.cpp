#include "scannerengine.h"

#include "analysisthreadpool.h"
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
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

namespace {

constexpr qint64 kProgressIntervalMs = 100;
// Trees and levels this large are numbered, and aggregated in the fingerprint stage, on the pool.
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

// Lists one open folder into `out` and its subfolders into `subfolders`.
// `afterFile` runs after each recorded file with the folder's running file
// count and byte sum.
template <typename AfterFile>
void listFolder(const platform::DirectoryHandle &directory, const QString &absolutePath,
                const QString &relativePath, bool skipHidden, const std::atomic<bool> &cancelled, Listing &out,
                std::vector<Subfolder> &subfolders, AfterFile &&afterFile)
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
                subfolders.push_back({std::move(childName), std::move(childPath), std::move(entry.absolutePath)});
                return;
            }
            const qsizetype childPathLength =
                relativePath.isEmpty() ? name.size() : relativePath.size() + 1 + name.size();
            subfolders.push_back({sharedSuffix(entry.absolutePath, name.size()),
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

// One folder of the walk: what its parent's listing named, then what its own
// listing found, until the tree is numbered and it becomes a node.
struct WalkFolder {
    QString name;
    QString relativePath;
    QString absolutePath;
    Listing listing;
    WalkFolder *parent = nullptr;
    // The folder's subfolders, side by side in listing order.
    WalkFolder *children = nullptr;
    int childCount = 0;
    // Open while subfolders have yet to open through it; `keptHandle` is set
    // before any subfolder is handed out and not changed after.
    platform::DirectoryHandle handle;
    std::atomic<int> childrenToOpen{0};
    bool keptHandle = false;
};

// Folders waiting to be listed, of one lane of the walk. Its thread takes the
// newest, so it goes deep and keeps few handles open; an idle thread takes
// the oldest, the shallowest, whose subtree is likely the largest.
struct WalkLane {
    std::mutex mutex;
    std::deque<WalkFolder *> waiting;

    WalkLane() = default;
    WalkLane(const WalkLane &) = delete;
    WalkLane &operator=(const WalkLane &) = delete;
    ~WalkLane() { release(); }

    // Room for `count` subfolders side by side. Only the thread that works
    // the lane places folders in it. They stay until the lane is released,
    // all at once: the walk's folders live as long as the walk, and one heap
    // block each would cost a heap call each way.
    WalkFolder *place(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(WalkFolder);
        std::byte *at = nullptr;
        if (bytes > kWalkBlockBytes / 4) {
            // A wide folder's subfolders take a block of their own.
            m_blocks.emplace_back(new std::byte[bytes]);
            at = m_blocks.back().get();
        } else {
            if (!m_current || bytes > kWalkBlockBytes - m_used) {
                m_blocks.emplace_back(new std::byte[kWalkBlockBytes]);
                m_current = m_blocks.back().get();
                m_used = 0;
            }
            at = m_current + m_used;
            m_used += bytes;
        }
        auto *folders = reinterpret_cast<WalkFolder *>(at);
        std::uninitialized_default_construct_n(folders, count);
        m_arrays.push_back({folders, count});
        return folders;
    }

    void release()
    {
        for (const auto &[folders, count] : m_arrays)
            std::destroy_n(folders, count);
        m_arrays.clear();
        m_blocks.clear();
        m_current = nullptr;
        m_used = 0;
    }

private:
    static constexpr std::size_t kWalkBlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte *m_current = nullptr;
    std::size_t m_used = 0;
    std::vector<std::pair<WalkFolder *, std::size_t>> m_arrays;
};

// One scan's working state and its steps: the tree is listed by every lane
// at once, a folder as soon as its parent is listed, then numbered level by
// level (the root, every folder of depth 1, and so on, each folder's children
// side by side in listing order) into the result's nodes; then totals and
// fingerprints are aggregated from the deepest level up, and finally every
// node gets its id.
class ScanRun {
public:
    ScanRun(const QString &root, const QString &rootItemName, bool skipHidden, const std::atomic<bool> &cancelled,
            const ScanProgressCallback &progress, platform::DirectoryHandle rootHandle, ScanResult &result)
        : m_rootItemName(rootItemName), m_skipHidden(skipHidden), m_cancelled(cancelled), m_progress(progress),
          m_result(result), m_handleBudget(platform::spareDirectoryHandles())
    {
        m_root.absolutePath = root;
        m_root.handle = std::move(rootHandle);
        m_timer.start();
        m_counters.folders.store(1, std::memory_order_relaxed);
    }

    // Lists the whole tree and numbers it into nodes; false when cancelled.
    bool listTree()
    {
        const std::size_t lanes = std::size_t(std::max(analysisThreadPool()->maxThreadCount(), 1));
        for (std::size_t i = 0; i < lanes; ++i)
            m_lanes.push_back(std::make_unique<WalkLane>());
        m_lanes.front()->waiting.push_back(&m_root);
        m_waitingFolders.store(1, std::memory_order_relaxed);
        m_outstanding.store(1, std::memory_order_relaxed);
        ParallelRun::run(lanes, [&](std::size_t lane, bool onScanningThread) { walkLane(lane, onScanningThread); }, {});
        if (!isCancelled())
            numberLevels();
        // What is left of the walk, handles and all, goes lane by lane.
        ParallelRun::run(lanes, [&](std::size_t lane, bool) { m_lanes[lane]->release(); }, {});
        m_lanes.clear();
        m_root.handle = platform::DirectoryHandle();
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

    // Takes folders to list, its lane's newest first, else another lane's
    // oldest, until every folder of the tree is listed or the scan is
    // cancelled. The scanning thread reports progress between folders.
    void walkLane(std::size_t laneIndex, bool onScanningThread)
    {
        WalkLane &lane = *m_lanes[laneIndex];
        while (!isCancelled()) {
            WalkFolder *folder = takeOwn(lane);
            if (!folder)
                folder = takeOther(laneIndex);
            if (!folder) {
                if (m_outstanding.load(std::memory_order_acquire) == 0)
                    return;
                if (onScanningThread)
                    reportWhileListing();
                waitForFolders();
                continue;
            }
            m_lastStarted.store(folder, std::memory_order_release);
            listOne(*folder, lane, onScanningThread);
            if (m_outstanding.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                const std::lock_guard<std::mutex> lock(m_idleMutex);
                m_idle.notify_all();
                return;
            }
            if (onScanningThread)
                reportWhileListing();
        }
    }

    // Sleeps until folders are handed out or the walk is over. A thread that
    // hands folders out and one that goes to sleep each first count what it
    // does, then read the other's count, so one of them sees the other. The
    // timeout keeps the scanning thread reporting and lets a sleeping thread
    // see the cancellation flag, which nothing signals, soon after it rises.
    void waitForFolders()
    {
        std::unique_lock<std::mutex> lock(m_idleMutex);
        m_sleepers.fetch_add(1);
        if (m_waitingFolders.load() == 0 && m_outstanding.load() != 0 && !isCancelled())
            m_idle.wait_for(lock, std::chrono::milliseconds(20));
        m_sleepers.fetch_sub(1);
    }

    WalkFolder *takeOwn(WalkLane &lane)
    {
        const std::lock_guard<std::mutex> lock(lane.mutex);
        if (lane.waiting.empty())
            return nullptr;
        WalkFolder *folder = lane.waiting.back();
        lane.waiting.pop_back();
        m_waitingFolders.fetch_sub(1, std::memory_order_relaxed);
        return folder;
    }

    WalkFolder *takeOther(std::size_t laneIndex)
    {
        const std::size_t lanes = m_lanes.size();
        for (std::size_t step = 1; step < lanes && m_waitingFolders.load(std::memory_order_relaxed) > 0; ++step) {
            WalkLane &other = *m_lanes[(laneIndex + step) % lanes];
            const std::lock_guard<std::mutex> lock(other.mutex);
            if (other.waiting.empty())
                continue;
            WalkFolder *folder = other.waiting.front();
            other.waiting.pop_front();
            m_waitingFolders.fetch_sub(1, std::memory_order_relaxed);
            return folder;
        }
        return nullptr;
    }

    // Lists one folder and hands its subfolders to its lane. A folder below
    // the root opens through its parent's handle while the parent keeps one;
    // a parent keeps its handle, while the budget lasts, until the last of
    // its subfolders has opened through it, and the others' subfolders open
    // by their paths.
    void listOne(WalkFolder &folder, WalkLane &lane, bool onScanningThread)
    {
        Listing &out = folder.listing;
        platform::DirectoryHandle &handle = folder.handle;
        if (!handle.isOpen()) {
            WalkFolder *parent = folder.parent;
            if (parent && parent->keptHandle) {
                handle = platform::DirectoryHandle(parent->handle, folder.name);
                if (parent->childrenToOpen.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    parent->handle = platform::DirectoryHandle();
                    m_keptHandles.fetch_sub(1, std::memory_order_relaxed);
                }
            } else {
                handle = platform::DirectoryHandle(folder.absolutePath);
            }
        }
        if (!handle.identify(out.deviceNumber, out.inodeNumber)) {
            out.unread = true;
            handle = platform::DirectoryHandle();
            return;
        }
        // The subfolders' list is kept per thread, taken out while in use, as
        // the files' list is.
        thread_local std::vector<Subfolder> spareSubfolders;
        std::vector<Subfolder> subfolders = std::move(spareSubfolders);
        subfolders.clear();
        if (onScanningThread && m_progress) {
            const QString &item = itemOf(folder.relativePath);
            listFolder(handle, folder.absolutePath, folder.relativePath, m_skipHidden, m_cancelled, out, subfolders,
                       [&](int files, qint64 bytes) { afterOwnFile(item, files, bytes); });
        } else {
            listFolder(handle, folder.absolutePath, folder.relativePath, m_skipHidden, m_cancelled, out, subfolders,
                       [](int, qint64) {});
        }
        m_counters.files.fetch_add(int(out.files.size()), std::memory_order_relaxed);
        m_counters.bytes.fetch_add(out.bytes, std::memory_order_relaxed);
        const std::size_t count = subfolders.size();
        if (count == 0) {
            spareSubfolders = std::move(subfolders);
            handle = platform::DirectoryHandle();
            return;
        }
        m_counters.folders.fetch_add(int(count), std::memory_order_relaxed);
        WalkFolder *const children = lane.place(count);
        for (std::size_t i = 0; i < count; ++i) {
            Subfolder &found = subfolders[i];
            children[i].name = std::move(found.name);
            children[i].relativePath = std::move(found.relativePath);
            children[i].absolutePath = std::move(found.absolutePath);
            children[i].parent = &folder;
        }
        subfolders.clear();
        // One huge folder should not leave its list behind in every thread.
        if (subfolders.capacity() <= kKeptPendingFiles)
            spareSubfolders = std::move(subfolders);
        folder.children = children;
        folder.childCount = int(count);
        if (m_keptHandles.fetch_add(1, std::memory_order_relaxed) < m_handleBudget) {
            folder.keptHandle = true;
            folder.childrenToOpen.store(int(count), std::memory_order_relaxed);
        } else {
            m_keptHandles.fetch_sub(1, std::memory_order_relaxed);
            handle = platform::DirectoryHandle();
        }
        m_outstanding.fetch_add(std::ptrdiff_t(count), std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> lock(lane.mutex);
            // Pushed last to first, so that the lane goes on with the first.
            for (std::size_t i = count; i-- > 0;)
                lane.waiting.push_back(&children[i]);
        }
        m_waitingFolders.fetch_add(std::ptrdiff_t(count));
        if (m_sleepers.load() > 0) {
            const std::lock_guard<std::mutex> lock(m_idleMutex);
            m_idle.notify_all();
        }
    }

    // Throttled report from the scanning thread between folders, naming the
    // folder that was started last.
    void reportWhileListing()
    {
        if (!m_progress)
            return;
        const qint64 now = m_timer.elapsed();
        const int files = fileCount();
        if (now - m_lastReportMs < kProgressIntervalMs || files <= m_filesAtLastReport)
            return;
        m_lastReportMs = now;
        m_filesAtLastReport = files;
        report(itemOf(m_lastStarted.load(std::memory_order_acquire)->relativePath), files, byteCount());
    }

    // Numbers the listed tree level by level into nodes, in the order of a
    // walk that lists one level after the other: each folder's subfolders
    // become a run of the next level, in the order of its listing.
    void numberLevels()
    {
        std::vector<WalkFolder *> order;
        // Where each node's subfolders start.
        std::vector<int> firstChild;
        const std::size_t expected = std::size_t(m_counters.folders.load(std::memory_order_relaxed));
        order.reserve(expected);
        firstChild.reserve(expected);
        order.push_back(&m_root);
        for (std::size_t begin = 0; begin < order.size();) {
            const std::size_t end = order.size();
            for (std::size_t k = begin; k < end; ++k) {
                WalkFolder *folder = order[k];
                firstChild.push_back(int(order.size()));
                for (int c = 0; c < folder->childCount; ++c)
                    order.push_back(folder->children + c);
                if (folder->listing.unread) {
                    ++m_result.unreadFolderCount;
                    if (m_result.firstUnreadFolderPaths.size() < ScannerEngine::kListedUnreadFolders)
                        m_result.firstUnreadFolderPaths.append(folder->absolutePath);
                }
            }
            m_levelStart.push_back(int(end));
            begin = end;
        }
        const std::size_t count = order.size();
        m_links.resize(count);
        m_links[0].parent = -1;
        // Nodes start as copies of an empty node, which skips the record's
        // own id initializer and its draw from the system's source; each
        // draws its id once the tree is complete.
        m_folders.resize(qsizetype(count), emptyNode());
        FolderNode *const nodes = m_folders.data();
        auto fill = [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                WalkFolder &folder = *order[k];
                FolderNode &node = nodes[k];
                node.name = std::move(folder.name);
                node.relativePathFromRoot = std::move(folder.relativePath);
                node.path = std::move(folder.absolutePath);
                node.descendantFiles = std::move(folder.listing.files);
                node.subfolderCount = folder.childCount;
                node.deviceNumber = folder.listing.deviceNumber;
                node.inodeNumber = folder.listing.inodeNumber;
                // Counted here for the folder itself; its ancestors add it up.
                node.unreadFolderCount = folder.listing.unread ? 1 : 0;
                FolderLinks &link = m_links[k];
                link.ownBytes = folder.listing.bytes;
                link.firstChild = firstChild[k];
                for (int c = link.firstChild; c < link.firstChild + folder.childCount; ++c)
                    m_links[std::size_t(c)].parent = int(k);
            }
        };
        if (qsizetype(count) < kParallelLevelThreshold) {
            fill(0, count);
            return;
        }
        const std::size_t chunks = (count + kNodeChunk - 1) / kNodeChunk;
        ParallelRun::run(chunks, [&](std::size_t chunk, bool) {
            fill(chunk * kNodeChunk, std::min(count, (chunk + 1) * kNodeChunk));
        }, {});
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

    WalkFolder m_root;
    std::vector<std::unique_ptr<WalkLane>> m_lanes;
    // Folders handed out and not yet listed to their end.
    std::atomic<std::ptrdiff_t> m_outstanding{0};
    std::atomic<const WalkFolder *> m_lastStarted{&m_root};
    std::mutex m_idleMutex;
    std::condition_variable m_idle;
    std::atomic<int> m_sleepers{0};
    // Folders in the lanes, not yet taken.
    std::atomic<std::ptrdiff_t> m_waitingFolders{0};

    // `m_levelStart[d]` is the index of the first folder of depth d.
    QList<FolderNode> m_folders;
    std::vector<FolderLinks> m_links;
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
