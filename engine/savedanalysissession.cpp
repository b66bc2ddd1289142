/*
 * Stores an analysis session as a JSON document and reads it back. For each record type one
 * function writes an object and a partner reads it under the same member names, so a new field has
 * to be added to both. Saving builds the whole document in memory and hands it to the file writer;
 * loading reads the file up to a size limit and parses it. Reading is lenient below the root: a
 * missing or mistyped member takes a fallback instead of failing the load. Only an unreadable or
 * too large file, broken JSON or a root that is no object gives no session.
 */
#include "savedanalysissession.h"

#include "atomicfilewriter.h"
#include "saturatingmath.h"

#include "platform/platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Every object below is filled in ascending key order: QJsonObject keeps its
// members sorted, so an insertion anywhere but at the end moves all later
// members, and a large file map written in hash order would cost quadratic time.

QString timeText(const QDateTime &time)
{
    // Written in UTC to whole seconds: Qt::ISODate has no milliseconds, so 12:00:00.750 comes back
    // as 12:00:00. An invalid time gives an empty text, which the readers do not accept as a date.
    return time.toUTC().toString(Qt::ISODate);
}

// The 36-character form, which validUuid accepts; plannedActionsToJson uses it as a member name
// too.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

// A UUID text of 36 characters, or 38 with braces at both ends; QUuid alone
// would also take a text with trailing characters or one brace.
std::optional<QUuid> validUuid(QStringView text)
{
    // Braces count only as a pair. With one brace the text has 37 characters and fails the length
    // test below.
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}')
        text = text.sliced(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString reports a malformed text as the null id, so a null UUID written out in the file
    // is refused as well.
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Takes whole numbers in the range of int and nothing else: 3.0 reads as 3, while 3.5 and
// 3000000000 give the fallback. Counts are thus never rounded or clamped, unlike the byte sizes in
// readInt64.
int readInt(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double beyond the range of int is
    // undefined. The negated comparison also turns NaN away, since NaN equals nothing.
    if (!(number == std::trunc(number)) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(number);
}

// Fractions are cut off and values beyond 64 bits stop at the limits: 3.9 reads as 3 and 1e30 as
// the largest qint64. The fallback serves values that are no number.
qint64 readInt64(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    return clampToInt64(std::trunc(value.toDouble()), fallback);
}

double readReal(const QJsonValue &value, double fallback)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

bool readBool(const QJsonValue &value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

// A missing member and one of another type both give an empty text. Callers that must tell
// "absent" from "empty" test isString themselves, as fileItemFromJson does for the hash.
QString readText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Callers pass the id that the default-built record already has, so a missing or malformed id
// leaves that one in place.
QUuid readId(const QJsonValue &value, const QUuid &fallback)
{
    if (!value.isString())
        return fallback;
    return validUuid(value.toString()).value_or(fallback);
}

// Enumerators are written by their text; a value beyond the enumeration has
// no text and is written as the catch-all enumerator's.
template <typename Enum>
QString enumText(Enum value, Enum catchAll, QString (*textOf)(Enum))
{
    const QString text = textOf(value);
    return text.isEmpty() ? textOf(catchAll) : text;
}

// Texts are compared exactly; anything else reads as the catch-all.
template <typename Enum>
Enum readEnum(const QJsonValue &value, Enum catchAll, std::optional<Enum> (*fromText)(QStringView))
{
    return fromText(readText(value)).value_or(catchAll);
}

// Optional members are left out when unset, so their absence is what the reader sees as "not
// known". Keep the insertions in key order when adding a member.
QJsonObject fileItemToJson(const FileItem &item)
{
    QJsonObject object;
    // Written only when set, so that files without other names keep the
    // file object as it always was.
    if (item.hasOtherLinks)
        object.insert(QLatin1String("hasOtherLinks"), true);
    // An optional that holds an invalid date is treated like an unset one; it would otherwise be
    // written as an empty text.
    if (item.modificationDate && item.modificationDate->isValid())
        object.insert(QLatin1String("modificationDate"), timeText(*item.modificationDate));
    object.insert(QLatin1String("name"), item.name);
    object.insert(QLatin1String("relativePath"), item.relativePath);
    if (item.sampleHash)
        object.insert(QLatin1String("sampleHash"), *item.sampleHash);
    object.insert(QLatin1String("size"), item.size);
    return object;
}

// Each member falls back on its own, so a damaged one does not cost the others. An empty object
// gives an item with empty names, size 0, no date and no hash.
FileItem fileItemFromJson(const QJsonObject &object)
{
    FileItem item;
    const QJsonValue date = object.value(QLatin1String("modificationDate"));
    if (date.isString()) {
        const QDateTime parsed = QDateTime::fromString(date.toString(), Qt::ISODate);
        if (parsed.isValid())
            item.modificationDate = parsed;
    }
    item.hasOtherLinks = readBool(object.value(QLatin1String("hasOtherLinks")), false);
    item.name = readText(object.value(QLatin1String("name")));
    item.relativePath = readText(object.value(QLatin1String("relativePath")));
    // Tested here rather than through readText, so that a file without a hash keeps an unset
    // optional instead of an empty hash.
    const QJsonValue hash = object.value(QLatin1String("sampleHash"));
    if (hash.isString())
        item.sampleHash = hash.toString();
    item.size = readInt64(object.value(QLatin1String("size")), 0);
    return item;
}

// A side that is unset is left out, and fileComparisonFromJson leaves it unset again.
QJsonObject fileComparisonToJson(const FileComparisonItem &item)
{
    QJsonObject object;
    if (item.fileA)
        object.insert(QLatin1String("fileA"), fileItemToJson(*item.fileA));
    if (item.fileB)
        object.insert(QLatin1String("fileB"), fileItemToJson(*item.fileB));
    object.insert(QLatin1String("relativePath"), item.relativePath);
    object.insert(QLatin1String("status"),
                  enumText(item.status, FileComparisonStatus::Identical, fileComparisonStatusText));
    return object;
}

FileComparisonItem fileComparisonFromJson(const QJsonObject &object)
{
    FileComparisonItem item;
    const QJsonValue fileA = object.value(QLatin1String("fileA"));
    // Any object sets the side, even an empty one; a missing member, null or another type leaves
    // it unset.
    if (fileA.isObject())
        item.fileA = fileItemFromJson(fileA.toObject());
    const QJsonValue fileB = object.value(QLatin1String("fileB"));
    if (fileB.isObject())
        item.fileB = fileItemFromJson(fileB.toObject());
    item.relativePath = readText(object.value(QLatin1String("relativePath")));
    item.status = readEnum(object.value(QLatin1String("status")), FileComparisonStatus::Identical,
                           fileComparisonStatusFromText);
    return item;
}

QJsonObject folderNodeToJson(const FolderNode &node)
{
    // The names are sorted first so that each insertion lands at the end of the object. This also
    // makes the output the same for equal maps, whatever order the keys came in.
    QStringList names = node.descendantFiles.keys();
    std::sort(names.begin(), names.end());
    QJsonObject files;
    for (const QString &name : std::as_const(names))
        files.insert(name, fileItemToJson(node.descendantFiles.value(name)));

    QJsonObject object;
    // The map key is the member name, and the reader restores the map from it, not from the item's
    // own relativePath. The two are stored separately and are not compared.
    object.insert(QLatin1String("descendantFiles"), files);
    object.insert(QLatin1String("id"), uuidText(node.id));
    object.insert(QLatin1String("name"), node.name);
    object.insert(QLatin1String("path"), node.path);
    object.insert(QLatin1String("relativePathFromRoot"), node.relativePathFromRoot);
    object.insert(QLatin1String("structuralFingerprint"), node.structuralFingerprint);
    object.insert(QLatin1String("subfolderCount"), node.subfolderCount);
    object.insert(QLatin1String("totalByteSize"), node.totalByteSize);
    object.insert(QLatin1String("totalFilesCount"), node.totalFilesCount);
    // Only folders that hold unread ones carry the count: sessions of fully
    // read scans are written as they always were, and older ones read as 0.
    if (node.unreadFolderCount != 0)
        object.insert(QLatin1String("unreadFolderCount"), node.unreadFolderCount);
    // Derived from `path`; pathFromJson turns to it only when `path` is missing or no text.
    object.insert(QLatin1String("url"), QUrl::fromLocalFile(node.path).toString());
    return object;
}

QString pathFromJson(const QJsonObject &object)
{
    const QJsonValue path = object.value(QLatin1String("path"));
    if (path.isString())
        return path.toString();
    if (!object.contains(QLatin1String("url")))
        return {};
    const QString text = readText(object.value(QLatin1String("url")));
    const QUrl url(text, QUrl::TolerantMode);
    return url.isLocalFile() ? url.toLocalFile() : text;
}

// Totals and counts are taken from their own members and not recomputed from descendantFiles, so
// in an edited file the two can disagree.
FolderNode folderNodeFromJson(const QJsonObject &object)
{
    FolderNode node;
    const QJsonValue filesValue = object.value(QLatin1String("descendantFiles"));
    if (filesValue.isObject()) {
        // Held in a local because the iterators below point into it; a temporary would be gone
        // before the loop ran.
        const QJsonObject files = filesValue.toObject();
        node.descendantFiles.reserve(files.size());
        // An entry whose value is no object still gets its key, with a default item, so the map
        // keeps one entry for each member of the object.
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            node.descendantFiles.insert(it.key(), fileItemFromJson(it.value().toObject()));
    }
    node.id = readId(object.value(QLatin1String("id")), node.id);
    node.name = readText(object.value(QLatin1String("name")));
    node.path = pathFromJson(object);
    node.relativePathFromRoot = readText(object.value(QLatin1String("relativePathFromRoot")));
    node.structuralFingerprint = readText(object.value(QLatin1String("structuralFingerprint")));
    node.subfolderCount = readInt(object.value(QLatin1String("subfolderCount")), 0);
    node.totalByteSize = readInt64(object.value(QLatin1String("totalByteSize")), 0);
    node.totalFilesCount = readInt(object.value(QLatin1String("totalFilesCount")), 0);
    node.unreadFolderCount = readInt(object.value(QLatin1String("unreadFolderCount")), 0);
    return node;
}

// The converter is passed in, so one template serves files, comparisons, folders and matches. The
// order of the list is kept in the array.
template <typename ToJson, typename Record>
QJsonArray listToJson(ToJson toJson, const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(toJson(record));
    return array;
}

// Every element is read as an object; one of another type reads as an empty one.
template <typename FromJson>
auto listFromJson(const QJsonObject &object, QLatin1String key, FromJson fromJson)
{
    // A missing member or one that is no array gives an empty array here, and so an empty list
    // rather than an error.
    const QJsonArray array = object.value(key).toArray();
    // The record type is whatever the converter returns, so callers name only the converter. The
    // call inside decltype is never run.
    QList<decltype(fromJson(QJsonObject()))> records;
    records.reserve(array.size());
    for (const QJsonValue &value : array)
        records.append(fromJson(value.toObject()));
    return records;
}

// Both folders are written in full, file maps included, and not as references to the scanned nodes
// by id. A match can therefore be read alone, but a folder that several matches name is stored
// once for each of them.
QJsonObject matchToJson(const FolderMatch &match)
{
    QJsonObject object;
    object.insert(QLatin1String("category"), enumText(match.category, MatchCategory::Diverged, matchCategoryText));
    object.insert(QLatin1String("commonByteSize"), match.commonByteSize);
    object.insert(QLatin1String("commonFilesCount"), match.commonFilesCount);
    object.insert(QLatin1String("filesOnlyInA"), listToJson(fileItemToJson, match.filesOnlyInA));
    object.insert(QLatin1String("filesOnlyInB"), listToJson(fileItemToJson, match.filesOnlyInB));
    object.insert(QLatin1String("folderA"), folderNodeToJson(match.folderA));
    object.insert(QLatin1String("folderB"), folderNodeToJson(match.folderB));
    object.insert(QLatin1String("id"), uuidText(match.id));
    object.insert(QLatin1String("identicalFiles"), listToJson(fileComparisonToJson, match.identicalFiles));
    object.insert(QLatin1String("modifiedFiles"), listToJson(fileComparisonToJson, match.modifiedFiles));
    object.insert(QLatin1String("modifiedFilesCount"), match.modifiedFilesCount);
    object.insert(QLatin1String("onlyInAByteSize"), match.onlyInAByteSize);
    object.insert(QLatin1String("onlyInAFilesCount"), match.onlyInAFilesCount);
    object.insert(QLatin1String("onlyInBByteSize"), match.onlyInBByteSize);
    object.insert(QLatin1String("onlyInBFilesCount"), match.onlyInBFilesCount);
    object.insert(QLatin1String("scope"), enumText(match.scope, MatchScope::CrossVolume, matchScopeText));
    object.insert(QLatin1String("similarityScore"), match.similarityScore);
    return object;
}

// Counts, byte sizes and file lists are read independently and not reconciled: commonFilesCount
// may say 5 while identicalFiles is empty. Do not use a count as the bound for indexing a list. A
// missing folder object gives a node with default members.
FolderMatch matchFromJson(const QJsonObject &object)
{
    FolderMatch match;
    // Diverged is the cautious catch-all: only exact duplicates and supersets count towards
    // reclaimable bytes, so an unknown category does not make a folder look redundant.
    match.category = readEnum(object.value(QLatin1String("category")), MatchCategory::Diverged,
                              matchCategoryFromText);
    match.commonByteSize = readInt64(object.value(QLatin1String("commonByteSize")), 0);
    match.commonFilesCount = readInt(object.value(QLatin1String("commonFilesCount")), 0);
    match.filesOnlyInA = listFromJson(object, QLatin1String("filesOnlyInA"), fileItemFromJson);
    match.filesOnlyInB = listFromJson(object, QLatin1String("filesOnlyInB"), fileItemFromJson);
    match.folderA = folderNodeFromJson(object.value(QLatin1String("folderA")).toObject());
    match.folderB = folderNodeFromJson(object.value(QLatin1String("folderB")).toObject());
    match.id = readId(object.value(QLatin1String("id")), match.id);
    match.identicalFiles = listFromJson(object, QLatin1String("identicalFiles"), fileComparisonFromJson);
    match.modifiedFiles = listFromJson(object, QLatin1String("modifiedFiles"), fileComparisonFromJson);
    match.modifiedFilesCount = readInt(object.value(QLatin1String("modifiedFilesCount")), 0);
    match.onlyInAByteSize = readInt64(object.value(QLatin1String("onlyInAByteSize")), 0);
    match.onlyInAFilesCount = readInt(object.value(QLatin1String("onlyInAFilesCount")), 0);
    match.onlyInBByteSize = readInt64(object.value(QLatin1String("onlyInBByteSize")), 0);
    match.onlyInBFilesCount = readInt(object.value(QLatin1String("onlyInBFilesCount")), 0);
    match.scope = readEnum(object.value(QLatin1String("scope")), MatchScope::CrossVolume, matchScopeFromText);
    match.similarityScore = readReal(object.value(QLatin1String("similarityScore")), 0.0);
    return match;
}

// Values equal to the defaults are written as well, so a later change of the defaults does not
// alter what a stored session says.
QJsonObject settingsToJson(const AnalyzerSettings &settings)
{
    QJsonObject object;
    object.insert(QLatin1String("enableSampleHashing"), settings.enableSampleHashing);
    object.insert(QLatin1String("ignoreHiddenAndSystemFiles"), settings.ignoreHiddenAndSystemFiles);
    object.insert(QLatin1String("minFilesThreshold"), settings.minFilesThreshold);
    object.insert(QLatin1String("minSizeBytesThreshold"), settings.minSizeBytesThreshold);
    object.insert(QLatin1String("parallelDistinctVolumes"), settings.parallelDistinctVolumes);
    object.insert(QLatin1String("similarityThreshold"), settings.similarityThreshold);
    return object;
}

// The fallbacks are the values of a default-built AnalyzerSettings, not zero or false: a session
// that lacks a member gets the program's default for it. Thresholds are not checked for a sensible
// range here.
AnalyzerSettings settingsFromJson(const QJsonObject &object)
{
    AnalyzerSettings settings;
    settings.enableSampleHashing = readBool(object.value(QLatin1String("enableSampleHashing")),
                                            settings.enableSampleHashing);
    settings.ignoreHiddenAndSystemFiles = readBool(object.value(QLatin1String("ignoreHiddenAndSystemFiles")),
                                                   settings.ignoreHiddenAndSystemFiles);
    settings.minFilesThreshold = readInt(object.value(QLatin1String("minFilesThreshold")),
                                         settings.minFilesThreshold);
    settings.minSizeBytesThreshold = readInt64(object.value(QLatin1String("minSizeBytesThreshold")),
                                               settings.minSizeBytesThreshold);
    settings.parallelDistinctVolumes = readBool(object.value(QLatin1String("parallelDistinctVolumes")),
                                                settings.parallelDistinctVolumes);
    settings.similarityThreshold = readReal(object.value(QLatin1String("similarityThreshold")),
                                            settings.similarityThreshold);
    return settings;
}

QJsonObject summaryToJson(const AnalysisSummary &summary)
{
    QJsonObject object;
    object.insert(QLatin1String("bytesScannedA"), summary.bytesScannedA);
    object.insert(QLatin1String("bytesScannedB"), summary.bytesScannedB);
    object.insert(QLatin1String("crossVolumeMatchesCount"), summary.crossVolumeMatchesCount);
    object.insert(QLatin1String("divergedCount"), summary.divergedCount);
    object.insert(QLatin1String("durationSeconds"), summary.durationSeconds);
    object.insert(QLatin1String("exactDuplicatesCount"), summary.exactDuplicatesCount);
    object.insert(QLatin1String("filesScannedA"), summary.filesScannedA);
    object.insert(QLatin1String("filesScannedB"), summary.filesScannedB);
    object.insert(QLatin1String("foldersScannedA"), summary.foldersScannedA);
    object.insert(QLatin1String("foldersScannedB"), summary.foldersScannedB);
    object.insert(QLatin1String("internalAMatchesCount"), summary.internalAMatchesCount);
    object.insert(QLatin1String("internalBMatchesCount"), summary.internalBMatchesCount);
    object.insert(QLatin1String("potentialReclaimableBytes"), summary.potentialReclaimableBytes);
    object.insert(QLatin1String("sourceASupersetCount"), summary.sourceASupersetCount);
    object.insert(QLatin1String("sourceBSupersetCount"), summary.sourceBSupersetCount);
    return object;
}

// Missing figures read as 0. Nothing is recounted from the matches or nodes of the session.
AnalysisSummary summaryFromJson(const QJsonObject &object)
{
    AnalysisSummary summary;
    summary.bytesScannedA = readInt64(object.value(QLatin1String("bytesScannedA")), 0);
    summary.bytesScannedB = readInt64(object.value(QLatin1String("bytesScannedB")), 0);
    summary.crossVolumeMatchesCount = readInt(object.value(QLatin1String("crossVolumeMatchesCount")), 0);
    summary.divergedCount = readInt(object.value(QLatin1String("divergedCount")), 0);
    summary.durationSeconds = readReal(object.value(QLatin1String("durationSeconds")), 0.0);
    summary.exactDuplicatesCount = readInt(object.value(QLatin1String("exactDuplicatesCount")), 0);
    summary.filesScannedA = readInt(object.value(QLatin1String("filesScannedA")), 0);
    summary.filesScannedB = readInt(object.value(QLatin1String("filesScannedB")), 0);
    summary.foldersScannedA = readInt(object.value(QLatin1String("foldersScannedA")), 0);
    summary.foldersScannedB = readInt(object.value(QLatin1String("foldersScannedB")), 0);
    summary.internalAMatchesCount = readInt(object.value(QLatin1String("internalAMatchesCount")), 0);
    summary.internalBMatchesCount = readInt(object.value(QLatin1String("internalBMatchesCount")), 0);
    summary.potentialReclaimableBytes = readInt64(object.value(QLatin1String("potentialReclaimableBytes")), 0);
    summary.sourceASupersetCount = readInt(object.value(QLatin1String("sourceASupersetCount")), 0);
    summary.sourceBSupersetCount = readInt(object.value(QLatin1String("sourceBSupersetCount")), 0);
    // summaryToJson writes no member for this, so a loaded summary says false whatever the scan
    // did.
    summary.usedParallelScan = false;
    return summary;
}

// Collects the actions as pairs first, because the hash has no useful order and the object should
// be filled in key order.
QJsonObject plannedActionsToJson(const QHash<QUuid, FolderActionChoice> &actions)
{
    QList<std::pair<QString, FolderActionChoice>> members;
    members.reserve(actions.size());
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it) {
        // No entry and NoAction mean the same to the reader of a plan, so the latter is not
        // written.
        if (it.value() != FolderActionChoice::NoAction)
            members.append({uuidText(it.key()), it.value()});
    }
    // Comparing the id texts is enough: the keys of the hash are unique, so no two members tie.
    std::sort(members.begin(), members.end(),
              [](const auto &left, const auto &right) { return left.first < right.first; });
    QJsonObject object;
    for (const auto &[id, action] : std::as_const(members))
        object.insert(id, enumText(action, FolderActionChoice::NoAction, folderActionChoiceText));
    return object;
}

// Entries with a malformed id are skipped. A known id with an unknown action text is kept as
// NoAction, so a text this program does not recognise stages nothing.
QHash<QUuid, FolderActionChoice> plannedActionsFromJson(const QJsonObject &object)
{
    QHash<QUuid, FolderActionChoice> actions;
    actions.reserve(object.size());
    // Members come in key order, so of two names for one id the later one wins.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // One id can appear twice when it is written with and without braces. The braced name then
        // wins, since an opening brace sorts after digits and letters.
        if (const std::optional<QUuid> id = validUuid(it.key()))
            actions.insert(*id, readEnum(it.value(), FolderActionChoice::NoAction, folderActionChoiceFromText));
    }
    return actions;
}

// Lets callers pass null when they do not want the text.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// The lists are written even when empty, while paths, planned actions and the summary are written
// only when there is something to store. The keys follow the ascending order that the record
// objects keep.
QByteArray SavedAnalysisSession::toJson() const
{
    QJsonObject root;
    root.insert(QLatin1String("createdAt"), timeText(createdAt));
    // An absent path reads back as an empty one, so leaving it out loses nothing.
    if (!folderAPath.isEmpty())
        root.insert(QLatin1String("folderAPath"), folderAPath);
    if (!folderBPath.isEmpty())
        root.insert(QLatin1String("folderBPath"), folderBPath);
    root.insert(QLatin1String("includeIntraVolumeDuplicates"), includeIntraVolumeDuplicates);

    root.insert(QLatin1String("matches"), listToJson(matchToJson, matches));

    root.insert(QLatin1String("mode"), enumText(mode, AnalysisMode::DualVolume, analysisModeText));
    // The test looks at the hash, not at what gets written: a hash that holds only NoAction
    // entries gives an empty object, which reads back as no actions.
    if (!plannedActions.isEmpty())
        root.insert(QLatin1String("plannedActions"), plannedActionsToJson(plannedActions));
    root.insert(QLatin1String("scannedNodesA"), listToJson(folderNodeToJson, scannedNodesA));
    root.insert(QLatin1String("scannedNodesB"), listToJson(folderNodeToJson, scannedNodesB));
    root.insert(QLatin1String("settings"), settingsToJson(settings));
    if (summary)
        root.insert(QLatin1String("summary"), summaryToJson(*summary));
    root.insert(QLatin1String("version"), version);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// `error` is set only on failure, so it tells nothing after a success. An empty root object is
// accepted and gives a session with default values.
std::optional<SavedAnalysisSession> SavedAnalysisSession::fromJson(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, parseError.errorString());
        return std::nullopt;
    }
    // An array can be valid JSON too, but it has no members to read a session from.
    if (!document.isObject()) {
        setError(error, QStringLiteral("Invalid JSON root object."));
        return std::nullopt;
    }
    const QJsonObject root = document.object();

    // Starts from the defaults, which stay in force for each member that cannot be read;
    // createdAt, for one, keeps its initial value when the text is no valid date.
    SavedAnalysisSession session;
    const QJsonValue created = root.value(QLatin1String("createdAt"));
    if (created.isString()) {
        const QDateTime parsed = QDateTime::fromString(created.toString(), Qt::ISODate);
        if (parsed.isValid())
            session.createdAt = parsed;
    }
    session.folderAPath = readText(root.value(QLatin1String("folderAPath")));
    session.folderBPath = readText(root.value(QLatin1String("folderBPath")));
    session.includeIntraVolumeDuplicates = readBool(root.value(QLatin1String("includeIntraVolumeDuplicates")),
                                                    session.includeIntraVolumeDuplicates);

    session.matches = listFromJson(root, QLatin1String("matches"), matchFromJson);

    session.mode = readEnum(root.value(QLatin1String("mode")), AnalysisMode::DualVolume, analysisModeFromText);
    const QJsonValue actions = root.value(QLatin1String("plannedActions"));
    if (actions.isObject())
        session.plannedActions = plannedActionsFromJson(actions.toObject());
    session.scannedNodesA = listFromJson(root, QLatin1String("scannedNodesA"), folderNodeFromJson);
    session.scannedNodesB = listFromJson(root, QLatin1String("scannedNodesB"), folderNodeFromJson);
    const QJsonValue settings = root.value(QLatin1String("settings"));
    if (settings.isObject())
        session.settings = settingsFromJson(settings.toObject());
    // Without this object the summary stays unset, so a session saved without one does not come
    // back with a summary full of zeros.
    const QJsonValue summary = root.value(QLatin1String("summary"));
    if (summary.isObject())
        session.summary = summaryFromJson(summary.toObject());
    // Stored as read, and toJson writes it back unchanged. It does not steer the reading above,
    // which goes by member names alone.
    session.version = readInt(root.value(QLatin1String("version")), session.version);
    return session;
}

// The document is complete before the writer is called, and the writer's result and error text go
// straight to the caller.
bool SavedAnalysisSession::saveToFile(const QString &path, QString *error) const
{
    return writeFileAtomically(path, toJson(), error);
}

// Reads the file in a loop into one growing buffer and parses it when the end is reached. Failure
// to open, a file that is not regular, a size over the limit, a read error and bad JSON all return
// nullopt with a text in `error`.
std::optional<SavedAnalysisSession> SavedAnalysisSession::loadFromFile(const QString &path, QString *error)
{
    using Reader = platform::RegularFileReader;
    Reader file;
    switch (file.open(path, Reader::Links::Follow)) {
    case Reader::Opening::Failed:
        setError(error, qt_error_string(file.systemError()));
        return std::nullopt;
    case Reader::Opening::NotRegular:
        setError(error, notRegularFileText(path));
        return std::nullopt;
    case Reader::Opening::Opened:
        break;
    }
    // Shared by the check before reading and the one inside the loop. Shifting by 30 bits divides
    // by 2^30, turning bytes into whole GiB: 2147483648 would show as 2.
    const auto tooLarge = [&] {
        setError(error, QStringLiteral("Session file larger than %1 GiB: %2").arg(QString::number(kMaxFileBytes >> 30), path));
        return std::nullopt;
    };
    // Tested before the buffer is allocated, so a file known to be too large costs no memory. The
    // loop tests again, since the size reported at opening need not hold.
    if (file.size() > kMaxFileBytes)
        return tooLarge();

    // Room for the size the file had when opened; a file that is still
    // growing, or that tells no size, is read on up to the limit.
    QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
    // Bytes below `filled` hold file data; those from there to the end of the buffer are
    // uninitialized and must not be used.
    qsizetype filled = 0;
    for (;;) {
        // A full buffer does not mean the end of the file. Without more room the next read would
        // ask for 0 bytes, and its result of 0 would look like the end.
        if (filled == bytes.size()) {
            // The buffer may grow to one byte past the limit, and only a larger file can fill that
            // byte. A file of exactly kMaxFileBytes gets the extra room, reads 0 and is accepted.
            if (filled > kMaxFileBytes)
                return tooLarge();
            // Doubles the buffer but adds at least 64 KiB: from 0 it goes to 65536, then 131072.
            // Doubling keeps the copying in proportion to the file size, and the minimum gets a
            // file that reports size 0 started.
            bytes.resize(qsizetype(std::min(kMaxFileBytes + 1, qint64(filled) + std::max(qint64(filled), qint64(65536)))));
        }
        // May deliver fewer bytes than asked for; the loop then goes on from the new `filled`.
        const qint64 read = file.read(bytes.data() + filled, bytes.size() - filled);
        if (read < 0) {
            setError(error, qt_error_string(file.systemError()));
            return std::nullopt;
        }
        // The only regular way out of the loop; a short read does not end it.
        if (read == 0)
            break;
        filled += qsizetype(read);
    }
    // Cuts off the unfilled tail, which would otherwise reach the parser as garbage after the
    // document.
    bytes.truncate(filled);
    return fromJson(bytes, error);
}

} // namespace qv
