#include "scannerengine.h"

#include "fingerprintgenerator.h"
#include "platform/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrent>

namespace qv {

namespace {

constexpr qint64 kProgressIntervalMs = 100;
constexpr qsizetype kParallelLevelThreshold = 64;

struct StackFrame {
    QString relativePath;
    QString absolutePath;
};

struct Totals {
    int fileCount = 0;
    qint64 totalSize = 0;
};

struct LevelOut {
    QString relativePath;
    int fileCount = 0;
    qint64 totalSize = 0;
    QString fingerprint;
};

QString childPathOf(const QString &parent, const QString &name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

// The noise test for one listed name. Lower-casing costs an allocation, so
// only names of a noise name's length are lower-cased; "._" has no letters.
bool isNoiseEntryName(const QString &name)
{
    if (name.startsWith(QLatin1String("._")))
        return true;
    switch (name.size()) {
    case 8: case 9: case 10: case 11: case 12: case 15: case 25:
        return ScannerEngine::isIgnoredNoiseName(name.toLower());
    default:
        return false;
    }
}

int depthOf(const QString &relativePath)
{
    return relativePath.isEmpty() ? 0 : int(relativePath.count(QLatin1Char('/'))) + 1;
}

// Everything one scan keeps about its folders, keyed by relative path.
struct ScanState {
    QHash<QString, QString> folderPaths;
    QHash<QString, QList<QString>> childNames;
    // Direct files per folder, already keyed as the nodes hold them.
    QHash<QString, QHash<QString, FileItem>> folderFiles;
    QHash<QString, Totals> totals;
    QHash<QString, QString> fingerprints;

    LevelOut aggregateFolder(const QString &path) const
    {
        LevelOut out;
        out.relativePath = path;
        const auto filesIt = folderFiles.constFind(path);
        const QHash<QString, FileItem> ownFiles = filesIt == folderFiles.cend() ? QHash<QString, FileItem>() : *filesIt;
        out.fileCount = int(ownFiles.size());
        for (const FileItem &file : ownFiles)
            out.totalSize += file.size;

        QList<QPair<QString, QString>> pairs;
        const auto namesIt = childNames.constFind(path);
        if (namesIt != childNames.cend()) {
            pairs.reserve(namesIt->size());
            for (const QString &name : *namesIt) {
                const QString child = childPathOf(path, name);
                const auto totalsIt = totals.constFind(child);
                if (totalsIt != totals.cend()) {
                    out.fileCount += totalsIt->fileCount;
                    out.totalSize += totalsIt->totalSize;
                }
                const auto printIt = fingerprints.constFind(child);
                pairs.append({name, printIt == fingerprints.cend()
                                        ? FingerprintGenerator::emptyFolderFingerprint()
                                        : *printIt});
            }
        }
        out.fingerprint = FingerprintGenerator::merkleFingerprintOfFileMap(ownFiles, pairs);
        return out;
    }
};

} // namespace

bool ScannerEngine::isIgnoredNoiseName(const QString &lowerCaseName)
{
    static const QSet<QString> noiseNames = {
        QStringLiteral(".ds_store"),       QStringLiteral("thumbs.db"),
        QStringLiteral("desktop.ini"),     QStringLiteral(".spotlight-v100"),
        QStringLiteral(".trashes"),        QStringLiteral(".fseventsd"),
        QStringLiteral(".temporaryitems"), QStringLiteral("$recycle.bin"),
        QStringLiteral("system volume information"),
    };
    return lowerCaseName.startsWith(QLatin1String("._")) || noiseNames.contains(lowerCaseName);
}

ScanResult ScannerEngine::scan(const QString &rootPath, const AnalyzerSettings &settings,
                               const std::atomic<bool> &cancelled,
                               const ScanProgressCallback &progress)
{
    platform::setWorkerThreadQoS();
    ScanResult result;

    const QFileInfo rootInfo(rootPath);
    if (!rootInfo.exists() || !rootInfo.isDir()) {
        result.errorMessage = QStringLiteral("Selected path is not a valid directory: %1").arg(rootPath);
        return result;
    }

    QString root = QDir::cleanPath(rootInfo.absoluteFilePath());
    if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const QString rootItemName = rootInfo.fileName();
    const bool skipHidden = settings.ignoreHiddenAndSystemFiles;

    ScanState state;
    state.folderPaths.insert(QString(), root);
    state.childNames.insert(QString(), {});
    state.folderFiles.insert(QString(), {});

    QList<StackFrame> stack;
    stack.reserve(256);
    stack.append({QString(), root});

    QElapsedTimer timer;
    timer.start();
    int fileCounter = 0;
    qint64 byteCounter = 0;
    qint64 lastReportMs = 0;

    // A folder's files and subfolders are gathered here while it is listed and
    // moved into the maps once, so the listing makes no map lookups per entry.
    QList<QString> subfolderNames;
    QList<StackFrame> subfolders;

    while (!stack.isEmpty() && !cancelled.load(std::memory_order_relaxed)) {
        const StackFrame frame = stack.takeLast();
        const QString &relative = frame.relativePath;
        const QString &currentItem = relative.isEmpty() ? rootItemName : relative;
        QHash<QString, FileItem> files;
        subfolderNames.clear();
        subfolders.clear();

        platform::enumerateDirectoryFast(
            frame.absolutePath, skipHidden, cancelled, [&](platform::RawDirEntry &&entry) {
                if (entry.isSymlink)
                    return;
                if (skipHidden && isNoiseEntryName(entry.name))
                    return;
                // Names that are not valid UTF-8 decode with replacement
                // characters and may then meet an earlier name of the folder;
                // the first one is kept, so totals and file maps agree.
                const bool mayRepeat = entry.name.contains(QChar::ReplacementCharacter);
                if (entry.isDirectory && !entry.isPackage) {
                    if (mayRepeat && subfolderNames.contains(entry.name))
                        return;
                    subfolders.append({childPathOf(relative, entry.name), std::move(entry.absolutePath)});
                    subfolderNames.append(std::move(entry.name));
                    return;
                }
                if (mayRepeat && files.contains(entry.name))
                    return;
                FileItem item;
                item.relativePath = entry.name;
                item.name = entry.name;
                item.size = entry.size;
                if (entry.hasModifiedTime)
                    item.modificationDate = QDateTime::fromMSecsSinceEpoch(entry.modifiedMsecs, Qt::UTC);
                ++fileCounter;
                byteCounter += item.size;
                files.emplace(std::move(entry.name), std::move(item));

                if (progress) {
                    const qint64 now = timer.elapsed();
                    if (now - lastReportMs >= kProgressIntervalMs) {
                        lastReportMs = now;
                        progress(ScanProgress{currentItem, fileCounter, byteCounter,
                                              int(state.folderPaths.size() + subfolders.size()),
                                              double(now) / 1000.0});
                    }
                }
            });

        state.folderFiles[relative] = std::move(files);
        state.childNames[relative] = subfolderNames;
        for (StackFrame &child : subfolders) {
            state.folderPaths.insert(child.relativePath, child.absolutePath);
            state.childNames.insert(child.relativePath, {});
            state.folderFiles.insert(child.relativePath, {});
            stack.append(std::move(child));
        }
    }

    if (cancelled.load(std::memory_order_relaxed)) {
        result.cancelled = true;
        return result;
    }

    const qsizetype folderCount = state.folderPaths.size();
    if (progress)
        progress(ScanProgress{QStringLiteral("Computing hardware-accelerated structural fingerprints..."),
                              fileCounter, byteCounter, int(folderCount), timer.elapsed() / 1000.0});

    QList<QList<QString>> depthBuckets;
    for (auto it = state.folderPaths.cbegin(); it != state.folderPaths.cend(); ++it) {
        const int depth = depthOf(it.key());
        if (depth >= depthBuckets.size())
            depthBuckets.resize(depth + 1);
        depthBuckets[depth].append(it.key());
    }

    state.totals.reserve(folderCount);
    state.fingerprints.reserve(folderCount);
    for (qsizetype depth = depthBuckets.size() - 1; depth >= 0; --depth) {
        if (cancelled.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        const QList<QString> &bucket = depthBuckets[depth];
        if (bucket.isEmpty())
            continue;
        if (bucket.size() < kParallelLevelThreshold) {
            for (const QString &path : bucket) {
                LevelOut out = state.aggregateFolder(path);
                state.totals.insert(path, Totals{out.fileCount, out.totalSize});
                state.fingerprints.insert(path, std::move(out.fingerprint));
            }
            continue;
        }
        const ScanState &readOnly = state;
        const QList<LevelOut> level = QtConcurrent::blockingMappedReduced<QList<LevelOut>>(
            QThreadPool::globalInstance(), bucket,
            [&readOnly](const QString &path) { return readOnly.aggregateFolder(path); },
            [](QList<LevelOut> &all, const LevelOut &out) { all.append(out); },
            QtConcurrent::OrderedReduce);
        for (const LevelOut &out : level) {
            state.totals.insert(out.relativePath, Totals{out.fileCount, out.totalSize});
            state.fingerprints.insert(out.relativePath, out.fingerprint);
        }
    }

    result.folders.reserve(folderCount);
    for (const QList<QString> &bucket : std::as_const(depthBuckets)) {
        for (const QString &path : bucket) {
            FolderNode node;
            node.path = state.folderPaths.value(path);
            if (path.isEmpty()) {
                node.name = QFileInfo(node.path).fileName();
            } else {
                node.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            }
            if (node.name.isEmpty())
                node.name = node.path;
            node.relativePathFromRoot = path;
            const Totals totals = state.totals.value(path);
            node.totalFilesCount = totals.fileCount;
            node.totalByteSize = totals.totalSize;
            node.subfolderCount = int(state.childNames.value(path).size());
            node.descendantFiles = state.folderFiles.take(path);
            node.structuralFingerprint = state.fingerprints.value(path, FingerprintGenerator::emptyFolderFingerprint());
            result.folders.append(std::move(node));
        }
    }

    if (progress)
        progress(ScanProgress{QStringLiteral("Indexing complete"), fileCounter, byteCounter,
                              int(result.folders.size()), timer.elapsed() / 1000.0});
    result.success = true;
    return result;
}

} // namespace qv
