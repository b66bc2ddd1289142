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
    const QString rootItemName = QFileInfo(rootPath).fileName();
    const bool skipHidden = settings.ignoreHiddenAndSystemFiles;

    // Every folder below the root is opened through its parent's handle. The
    // handles of folders with subfolders are kept from their own level's
    // listing until the next level is listed, as many as the budget allows;
    // the others' subfolders are opened by their paths.
    platform::DirectoryHandle rootHandle(root);
    if (!rootHandle.isOpen()) {
        result.errorMessage = QStringLiteral("Selected folder cannot be read: %1").arg(rootPath);
        return result;
    }
    const qsizetype handleBudget = platform::spareDirectoryHandles();
    std::atomic<qsizetype> keptHandles{0};
    std::vector<platform::DirectoryHandle> levelHandles;
    levelHandles.push_back(std::move(rootHandle));
    std::vector<platform::DirectoryHandle> parentHandles;
    std::size_t parentLevelBegin = 0;

    // The tree is listed level by level: all folders of one depth, then the
    // next, straight into the result's nodes. `levelStart[d]` is the index of
    // the first folder of depth d. Nodes start as copies of an empty node,
    // which skips the record's own id initializer and its draw from the
    // system's source; each draws its id once the tree is complete.
    static const FolderNode emptyNode;
    QList<FolderNode> folders;
    folders.reserve(1024);
    folders.append(emptyNode);
    folders.back().path = root;
    std::vector<FolderLinks> links(1);
    std::vector<int> levelStart{0};

    QElapsedTimer timer;
    timer.start();
    ScanCounters counters;
    counters.folders.store(1, std::memory_order_relaxed);
    qint64 lastReportMs = 0;
    int filesAtLastReport = 0;

    auto report = [&](const QString &item, int files, qint64 bytes) {
        progress(ScanProgress{item, files, bytes, counters.folders.load(std::memory_order_relaxed),
                              double(lastReportMs) / 1000.0});
    };
    // Throttled report after the scanning thread recorded a file of the
    // folder `item`, whose own counts are not yet in the shared counters.
    auto afterOwnFile = [&](const QString &item, int files, qint64 bytes) {
        // The clock is read once every 64 files of a folder.
        if (!progress || files % 64 != 1)
            return;
        const qint64 now = timer.elapsed();
        if (now - lastReportMs < kProgressIntervalMs)
            return;
        lastReportMs = now;
        const int total = counters.files.load(std::memory_order_relaxed) + files;
        filesAtLastReport = total;
        report(item, total, counters.bytes.load(std::memory_order_relaxed) + bytes);
    };
    auto itemOf = [&](const QString &relative) -> const QString & {
        return relative.isEmpty() ? rootItemName : relative;
    };

    while (!cancelled.load(std::memory_order_relaxed)) {
        const std::size_t begin = std::size_t(levelStart.back());
        const std::size_t end = folders.size();
        if (begin == end)
            break;
        const std::size_t count = end - begin;
        levelHandles.resize(count);

        // Every folder of the level is listed at once; a level may well be a
        // handful of huge folders, so even two are shared out.
        std::vector<Listing> results(count);
        const ParallelRun::Work listOne = [&](std::size_t index, bool onScanningThread) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            const FolderNode &folder = std::as_const(folders)[qsizetype(begin + index)];
            Listing &out = results[index];
            platform::DirectoryHandle &handle = levelHandles[index];
            if (!handle.isOpen()) {
                const int parent = links[begin + index].parent;
                const platform::DirectoryHandle *parentHandle =
                    parent < 0 ? nullptr : &parentHandles[std::size_t(parent) - parentLevelBegin];
                handle = parentHandle && parentHandle->isOpen() ? platform::DirectoryHandle(*parentHandle, folder.name)
                                                                : platform::DirectoryHandle(folder.path);
            }
            if (!handle.identify(out.deviceNumber, out.inodeNumber)) {
                out.unread = true;
                return;
            }
            if (onScanningThread && progress) {
                const QString &item = itemOf(folder.relativePathFromRoot);
                listFolder(handle, folder.path, folder.relativePathFromRoot, skipHidden, cancelled, out,
                           [&](int files, qint64 bytes) { afterOwnFile(item, files, bytes); });
            } else {
                listFolder(handle, folder.path, folder.relativePathFromRoot, skipHidden, cancelled, out,
                           [](int, qint64) {});
            }
            // A folder keeps its handle for its subfolders while the budget lasts.
            if (out.subfolders.empty() || keptHandles.fetch_add(1, std::memory_order_relaxed) >= handleBudget) {
                if (!out.subfolders.empty())
                    keptHandles.fetch_sub(1, std::memory_order_relaxed);
                handle = platform::DirectoryHandle();
            }
            counters.files.fetch_add(int(out.files.size()), std::memory_order_relaxed);
            counters.bytes.fetch_add(out.bytes, std::memory_order_relaxed);
            counters.folders.fetch_add(int(out.subfolders.size()), std::memory_order_relaxed);
        };
        ParallelRun::run(count, listOne, [&](std::size_t lastStarted) {
            if (!progress)
                return;
            const qint64 now = timer.elapsed();
            const int files = counters.files.load(std::memory_order_relaxed);
            if (now - lastReportMs < kProgressIntervalMs || files <= filesAtLastReport)
                return;
            lastReportMs = now;
            filesAtLastReport = files;
            report(itemOf(std::as_const(folders)[qsizetype(begin + lastStarted)].relativePathFromRoot), files,
                   counters.bytes.load(std::memory_order_relaxed));
        });
        if (cancelled.load(std::memory_order_relaxed))
            break;
        // The parents' handles have served; this level's serve the next one.
        for (const platform::DirectoryHandle &handle : parentHandles) {
            if (handle.isOpen())
                keptHandles.fetch_sub(1, std::memory_order_relaxed);
        }
        parentHandles = std::move(levelHandles);
        levelHandles.clear();
        parentLevelBegin = begin;

        // Merge the level in its own order: each folder's children become a
        // run of the next level. The runs are placed first; a wide level then
        // moves its listings into them on the pool.
        levelStart.push_back(int(end));
        std::vector<std::size_t> runStart(count + 1);
        runStart[0] = end;
        for (std::size_t k = 0; k < count; ++k) {
            runStart[k + 1] = runStart[k] + results[k].subfolders.size();
            if (results[k].unread) {
                ++result.unreadFolderCount;
                if (result.firstUnreadFolderPaths.size() < kListedUnreadFolders)
                    result.firstUnreadFolderPaths.append(std::as_const(folders)[qsizetype(begin + k)].path);
            }
        }
        if (std::size_t(folders.capacity()) < runStart[count])
            folders.reserve(qsizetype(std::max(runStart[count], std::size_t(folders.capacity()) * 2)));
        folders.resize(qsizetype(runStart[count]), emptyNode);
        links.resize(runStart[count]);
        FolderNode *const nodes = folders.data();
        auto mergeOne = [&](std::size_t k) {
            Listing &listing = results[k];
            FolderNode &folder = nodes[begin + k];
            folder.descendantFiles = std::move(listing.files);
            folder.subfolderCount = int(listing.subfolders.size());
            folder.deviceNumber = listing.deviceNumber;
            folder.inodeNumber = listing.inodeNumber;
            // Counted here for the folder itself; its ancestors add it up.
            folder.unreadFolderCount = listing.unread ? 1 : 0;
            links[begin + k].ownBytes = listing.bytes;
            links[begin + k].firstChild = int(runStart[k]);
            FolderNode *next = nodes + runStart[k];
            FolderLinks *nextLinks = links.data() + runStart[k];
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
    parentHandles.clear();
    levelHandles.clear();

    if (cancelled.load(std::memory_order_relaxed)) {
        result.cancelled = true;
        return result;
    }

    const int fileCounter = counters.files.load(std::memory_order_relaxed);
    const qint64 byteCounter = counters.bytes.load(std::memory_order_relaxed);
    if (progress)
        progress(ScanProgress{QStringLiteral("Computing hardware-accelerated structural fingerprints..."),
                              fileCounter, byteCounter, int(folders.size()), timer.elapsed() / 1000.0});

    // Totals and fingerprints, deepest level first: every child is done
    // before its parent. Inside a level folders read only their children and
    // write only themselves, so the folders of a level are shared out in runs.
    FolderNode *const nodes = folders.data();
    auto aggregateFolder = [nodes, &links](int index, SharedStringBlock &digests) {
        FolderNode &folder = nodes[index];
        const FolderLinks &link = links[std::size_t(index)];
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
    };
    // A run's digests share one block: a digest is 64 characters, and a
    // heap block of its own would cost a quarter more.
    auto aggregateRun = [&aggregateFolder](int first, int last) {
        SharedStringBlock digests(qsizetype(last - first) * kDigestLength, qsizetype(last - first));
        for (int i = first; i < last; ++i)
            aggregateFolder(i, digests);
    };
    levelStart.push_back(int(folders.size()));
    for (std::size_t depth = levelStart.size() - 1; depth-- > 0;) {
        if (cancelled.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        const int begin = levelStart[depth];
        const int end = levelStart[depth + 1];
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

    // The root is named after its folder; every node draws its own id, in
    // runs on the pool.
    nodes[0].name = QFileInfo(nodes[0].path).fileName();
    if (nodes[0].name.isEmpty())
        nodes[0].name = nodes[0].path;
    const std::size_t folderCount = std::size_t(folders.size());
    const std::size_t chunkCount = (folderCount + kNodeChunk - 1) / kNodeChunk;
    ParallelRun::run(chunkCount, [&](std::size_t chunk, bool) {
        const std::size_t first = chunk * kNodeChunk;
        const std::size_t last = std::min(folderCount, first + kNodeChunk);
        for (std::size_t i = first; i < last; ++i)
            nodes[i].id = freshNodeId();
    }, {});
    result.folders = std::move(folders);

    if (progress)
        progress(ScanProgress{QStringLiteral("Indexing complete"), fileCounter, byteCounter,
                              int(result.folders.size()), timer.elapsed() / 1000.0});
    result.success = true;
    return result;
}

} // namespace qv
