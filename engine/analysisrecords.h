#pragma once

// The plain value records and enumerations in which the engine, the command
// line and the desktop program speak about an analysis.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <optional>

namespace qv {

enum class AnalysisMode : int {
    DualVolume = 0,
    SingleVolume = 1,
};

enum class MatchCategory : int {
    ExactDuplicate = 0,
    SourceBIsSuperset = 1,
    SourceAIsSuperset = 2,
    Diverged = 3,
};

enum class MatchScope : int {
    CrossVolume = 0,
    InternalA = 1,
    InternalB = 2,
};

enum class FolderActionChoice : int {
    NoAction = 0,
    KeepADeleteB = 1,
    KeepBDeleteA = 2,
    SyncAToB = 3,
    SyncBToA = 4,
};

enum class ScriptFormat : int {
    BashRsync = 0,
    PowerShellRobocopy = 1,
};

enum class FileComparisonStatus : int {
    Identical = 0,
    Modified = 1,
    OnlyInA = 2,
    OnlyInB = 3,
};

// One file of a folder: regular files, and also packages and special files.
struct FileItem {
    QString relativePath;
    QString name;
    qint64 size = 0;
    // The file has further names (hard links): deleting this one frees nothing.
    bool hasOtherLinks = false;
    std::optional<QDateTime> modificationDate;
    std::optional<QString> sampleHash;
};

// How many entries each block of buckets of the file map being filled on
// this thread is expected to hold, when its builder knows the map's size; 0
// otherwise. A block's first room for entries is then just that, and it grows
// eight at a time past it: a map of at most 64 entries has one block, which
// gets exactly its room.
inline thread_local std::size_t fileMapEntriesHint = 0;

// What `fileMapEntriesHint` should say for a file map reserved for `files`
// entries (0 when this Qt's hash is not the one the hint is made for).
std::size_t fileMapEntriesPerBlock(std::size_t files);

} // namespace qv

#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// A folder's file map usually holds a dozen files, yet Qt's hash gives every
// table room for 48 entries (6 KiB here) on its first insert, which made those
// empty slots most of a scan's memory. While `fileMapEntriesHint` is set, a
// block's first room holds what it announces and grows eight at a time past
// it; without it, maps grow four entries at a time up to 16 and eight at a
// time up to 48, few enough copies for little waste, and then as Qt's own
// do. The member mirrors the Qt 6.4 one it replaces, so it is only used with
// that version.
template <>
inline void QHashPrivate::Span<QHashPrivate::Node<QString, qv::FileItem>>::addStorage()
{
    Q_ASSERT(allocated < SpanConstants::NEntries);
    Q_ASSERT(nextFree == allocated);
    constexpr size_t smallStep = 4;
    constexpr size_t smallSize = 16;
    constexpr size_t step = 8;
    constexpr size_t qtFirstSize = SpanConstants::NEntries / 8 * 3;
    size_t alloc;
    if (qv::fileMapEntriesHint != 0)
        alloc = std::min<size_t>(allocated == 0 ? qv::fileMapEntriesHint : allocated + step, SpanConstants::NEntries);
    else if (allocated < smallSize)
        alloc = allocated + smallStep;
    else if (allocated < qtFirstSize)
        alloc = allocated + step;
    else if (allocated < SpanConstants::NEntries / 8 * 5)
        alloc = SpanConstants::NEntries / 8 * 5;
    else
        alloc = std::min<size_t>(allocated + SpanConstants::NEntries / 8, SpanConstants::NEntries);
    Entry *newEntries = new Entry[alloc];
    for (size_t i = 0; i < allocated; ++i) {
        new (&newEntries[i].node()) Node(std::move(entries[i].node()));
        entries[i].node().~Node();
    }
    for (size_t i = allocated; i < alloc; ++i)
        newEntries[i].nextFree() = uchar(i + 1);
    delete[] entries;
    entries = newEntries;
    allocated = uchar(alloc);
}
#endif

namespace qv {

// One scanned folder. `descendantFiles` holds the folder's own direct files only.
struct FolderNode {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    QString relativePathFromRoot;
    int totalFilesCount = 0;
    qint64 totalByteSize = 0;
    int subfolderCount = 0;
    QHash<QString, FileItem> descendantFiles;
    QString structuralFingerprint;
    // Folders at or below this one that could not be listed: what they hold
    // is unknown, so no pair that contains one can be proven equal or contained.
    int unreadFolderCount = 0;
    // The directory's identity on its system (0 when unknown): two paths that
    // reach one directory, through a bind mount say, share both numbers.
    quint64 deviceNumber = 0;
    quint64 inodeNumber = 0;
};

struct FileComparisonItem {
    QString relativePath;
    std::optional<FileItem> fileA;
    std::optional<FileItem> fileB;
    FileComparisonStatus status = FileComparisonStatus::Identical;
};

struct FolderMatch {
    QUuid id = QUuid::createUuid();
    FolderNode folderA;
    FolderNode folderB;
    MatchCategory category = MatchCategory::ExactDuplicate;
    MatchScope scope = MatchScope::CrossVolume;
    double similarityScore = 0.0;
    int commonFilesCount = 0;
    qint64 commonByteSize = 0;
    int onlyInAFilesCount = 0;
    qint64 onlyInAByteSize = 0;
    QList<FileItem> filesOnlyInA;
    int onlyInBFilesCount = 0;
    qint64 onlyInBByteSize = 0;
    QList<FileItem> filesOnlyInB;
    int modifiedFilesCount = 0;
    QList<FileComparisonItem> modifiedFiles;
    QList<FileComparisonItem> identicalFiles;
};

struct AnalysisSummary {
    int foldersScannedA = 0;
    int foldersScannedB = 0;
    int filesScannedA = 0;
    int filesScannedB = 0;
    qint64 bytesScannedA = 0;
    qint64 bytesScannedB = 0;
    double durationSeconds = 0.0;
    int exactDuplicatesCount = 0;
    int sourceBSupersetCount = 0;
    int sourceASupersetCount = 0;
    int divergedCount = 0;
    qint64 potentialReclaimableBytes = 0;
    int crossVolumeMatchesCount = 0;
    int internalAMatchesCount = 0;
    int internalBMatchesCount = 0;
    // Session files and the agent's summary object leave this one out.
    bool usedParallelScan = false;
};

struct AnalyzerSettings {
    int minFilesThreshold = 2;
    qint64 minSizeBytesThreshold = 1024;
    double similarityThreshold = 0.5;
    bool ignoreHiddenAndSystemFiles = true;
    bool enableSampleHashing = false;
    bool parallelDistinctVolumes = true;
};

struct ScanProgress {
    QString currentItem;
    int filesScanned = 0;
    qint64 bytesScanned = 0;
    int foldersScanned = 0;
    double elapsedSeconds = 0.0;
};

struct ScanResult {
    bool success = false;
    bool cancelled = false;
    QString errorMessage;
    QList<FolderNode> folders;
    // Folders that could not be listed, or not to their end: how many, and
    // the absolute paths of the first of them, shallowest first.
    int unreadFolderCount = 0;
    QStringList firstUnreadFolderPaths;
};

struct ComparisonResult {
    QList<FolderMatch> matches;
    AnalysisSummary summary;
};

// Shared sentinel texts; neither can be confused with a 64-digit digest.
inline constexpr QLatin1StringView kEmptyFolderFingerprint{"empty-folder"};
inline constexpr QLatin1StringView kEmptyFileSampleHash{"empty-file"};
// The fingerprint of a folder that could not be listed is this text and a
// random id: it equals no other folder's, and marks the folder itself.
inline constexpr QLatin1StringView kUnreadFolderFingerprintPrefix{"unread-folder:"};

// Enumerator texts of the session file and the agent's result objects.
QString analysisModeText(AnalysisMode mode);
QString matchCategoryText(MatchCategory category);
QString matchScopeText(MatchScope scope);
QString folderActionChoiceText(FolderActionChoice choice);
QString fileComparisonStatusText(FileComparisonStatus status);
QString scriptFormatText(ScriptFormat format);

std::optional<AnalysisMode> analysisModeFromText(QStringView text);
std::optional<MatchCategory> matchCategoryFromText(QStringView text);
std::optional<MatchScope> matchScopeFromText(QStringView text);
std::optional<FolderActionChoice> folderActionChoiceFromText(QStringView text);
std::optional<FileComparisonStatus> fileComparisonStatusFromText(QStringView text);
std::optional<ScriptFormat> scriptFormatFromText(QStringView text);

} // namespace qv
