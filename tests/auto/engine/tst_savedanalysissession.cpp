/*
 * Checks how an analysis session is turned into JSON text and files and back again. Small builders
 * make sample files and folders, and two compare helpers hold the read-back copies against them,
 * allowing for what the format loses: fractions of a second and the low bits of very large folder
 * sizes. The tests first cover writing and a full round trip, then feed hand-written JSON to the
 * reader to pin its fallback for each kind of value, and finally save and load real files,
 * including paths that must be refused and disks that fill up. Table-driven tests pair a slot
 * ending in _data, which lists the rows, with the slot that runs once for each row.
 */
#include "savedanalysissession.h"

#include "fifoguard.h"
#include "fixturetree.h"
#include "platform/platform.h"
#include "scannerengine.h"
#include "smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/resource.h>

using namespace qv;

namespace {

// The id that the rows of idReading_data and plannedActionReading_data spell out by hand in
// several notations. If it changes, those texts must change with it.
const QUuid kMatchId = QUuid::fromString(QLatin1String("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));

// Parses with Qt's own reader, so what toJson() wrote is judged independently of fromJson(). On a
// parse error the failure is recorded and an empty object is returned, so the caller carries on
// and may report further mismatches.
QJsonObject parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // QCOMPARE expands to a plain return on failure, which would not compile in a function that
    // returns a value. The lambda takes that return, so only the lambda ends early.
    [&] { QCOMPARE(error.error, QJsonParseError::NoError); }();
    return document.object();
}

// Reads bytes that are expected to be accepted. A refusal is recorded with the reader's message
// and a default session is handed back, so the calling test runs on against default values instead
// of an empty optional.
SavedAnalysisSession read(const QByteArray &bytes)
{
    QString error;
    const std::optional<SavedAnalysisSession> session = SavedAnalysisSession::fromJson(bytes, &error);
    [&] { QVERIFY2(session.has_value(), qPrintable(error)); }();
    return session.value_or(SavedAnalysisSession{});
}

// Builds an item without date or hash. The name is the last part of the path: "a/only.txt" gives
// "only.txt", and a path without a slash is its own name.
FileItem file(const QString &relativePath, qint64 size)
{
    FileItem item;
    item.relativePath = relativePath;
    item.name = relativePath.section(QLatin1Char('/'), -1);
    item.size = size;
    return item;
}

// Builds a folder whose three files cover different cases: one with date and hash, one of size 0
// and one with a name outside ASCII. The totals are made up and do not add up from the files, so a
// reader that recomputed them would be noticed.
FolderNode folder(const QString &path, const QString &relative)
{
    FolderNode node;
    node.path = path;
    node.name = path.section(QLatin1Char('/'), -1);
    node.relativePathFromRoot = relative;
    node.totalFilesCount = 3;
    node.totalByteSize = (qint64(1) << 60) + 1; // beyond 2^53: written exactly, read back as a double
    node.subfolderCount = 1;
    node.structuralFingerprint = QString(64, QLatin1Char('a'));
    FileItem dated = file(QStringLiteral("photo 1.jpg"), 4096);
    // The 999 milliseconds are there to be lost: truncating keeps second 8, while rounding would
    // give 9 and fail compareFiles().
    dated.modificationDate = QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8, 999), Qt::UTC);
    dated.sampleHash = QString(64, QLatin1Char('b'));
    node.descendantFiles.insert(dated.name, dated);
    node.descendantFiles.insert(QStringLiteral("Zeta.txt"), file(QStringLiteral("Zeta.txt"), 0));
    node.descendantFiles.insert(QStringLiteral("\u00e9t\u00e9.txt"), file(QStringLiteral("\u00e9t\u00e9.txt"), 7));
    return node;
}

// Compares field by field. A failed check returns from this helper only, so the calling test goes
// on with its next comparison.
void compareFiles(const FileItem &actual, const FileItem &expected)
{
    QCOMPARE(actual.relativePath, expected.relativePath);
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.size, expected.size);
    QCOMPARE(actual.hasOtherLinks, expected.hasOtherLinks);
    QCOMPARE(actual.sampleHash, expected.sampleHash);
    // Has to come before the date is dereferenced: if only one side has a date, the helper returns
    // here and never touches an empty optional.
    QCOMPARE(actual.modificationDate.has_value(), expected.modificationDate.has_value());
    if (expected.modificationDate) {
        // Times keep whole seconds only.
        const QDateTime truncated = QDateTime::fromSecsSinceEpoch(expected.modificationDate->toSecsSinceEpoch(), Qt::UTC);
        QCOMPARE(*actual.modificationDate, truncated);
    }
}

void compareFolders(const FolderNode &actual, const FolderNode &expected)
{
    QCOMPARE(actual.id, expected.id);
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.path, expected.path);
    QCOMPARE(actual.relativePathFromRoot, expected.relativePathFromRoot);
    QCOMPARE(actual.totalFilesCount, expected.totalFilesCount);
    // The expected size takes the same detour through a double as the reader. For folder() that
    // turns 2^60 + 1 into 2^60, because a double has 53 significant bits.
    QCOMPARE(actual.totalByteSize, qint64(double(expected.totalByteSize)));
    QCOMPARE(actual.subfolderCount, expected.subfolderCount);
    QCOMPARE(actual.structuralFingerprint, expected.structuralFingerprint);
    QCOMPARE(actual.unreadFolderCount, expected.unreadFolderCount);
    // Equal counts together with the loop below, which looks up each expected key, prove that both
    // hashes hold the same keys and no extra ones.
    QCOMPARE(actual.descendantFiles.keys().size(), expected.descendantFiles.size());
    for (auto it = expected.descendantFiles.constBegin(); it != expected.descendantFiles.constEnd(); ++it) {
        QVERIFY2(actual.descendantFiles.contains(it.key()), qPrintable(it.key()));
        compareFiles(actual.descendantFiles.value(it.key()), it.value());
    }
}

// A session holding one match whose object is `matchMembers` (JSON members
// without braces), and a planned-actions object `actions`.
QByteArray sessionWithMatch(const QByteArray &matchMembers, const QByteArray &actions = "{}")
{
    return "{\"matches\":[{" + matchMembers + "}],\"plannedActions\":" + actions + "}";
}

} // namespace

// Qt Test finds the test functions through the private slots, so a new test must be declared in
// that section to be run.
class tst_SavedAnalysisSession : public QObject {
    Q_OBJECT
private slots:
    // Pins which keys a default session writes. The folder paths, the summary and the planned
    // actions have nothing to say here and leave no key at all, whereas the empty lists are still
    // written as empty arrays.
    void emptySessionWritesOnlyTheAlwaysKeys()
    {
        SavedAnalysisSession session;
        const QByteArray bytes = session.toJson();
        const QJsonObject root = parseObject(bytes);
        // QJsonObject::keys() returns the names sorted, so this list has to stay in alphabetical
        // order for the comparison to hold.
        QStringList expectedKeys{QStringLiteral("createdAt"), QStringLiteral("includeIntraVolumeDuplicates"),
                                 QStringLiteral("matches"), QStringLiteral("mode"), QStringLiteral("scannedNodesA"),
                                 QStringLiteral("scannedNodesB"), QStringLiteral("settings"), QStringLiteral("version")};
        QCOMPARE(root.keys(), expectedKeys);
        QCOMPARE(root.value(QLatin1String("matches")), QJsonValue(QJsonArray()));
        QCOMPARE(root.value(QLatin1String("scannedNodesA")), QJsonValue(QJsonArray()));
        QCOMPARE(root.value(QLatin1String("mode")).toString(), QStringLiteral("dualVolume"));
        // The fallback of -1, here and for the settings below, makes a missing or mistyped key
        // fail instead of passing as some plausible number.
        QCOMPARE(root.value(QLatin1String("version")).toInt(-1), 1);
        QCOMPARE(root.value(QLatin1String("includeIntraVolumeDuplicates")), QJsonValue(true));
        // Only whole seconds and a literal Z are accepted, so a time written with milliseconds or
        // with a numeric offset would fail.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(root.value(QLatin1String("createdAt")).toString()).hasMatch());

        const QJsonObject settings = root.value(QLatin1String("settings")).toObject();
        // The exact count catches a setting that is added to the output without being checked
        // below.
        QCOMPARE(settings.size(), 6);
        QCOMPARE(settings.value(QLatin1String("minFilesThreshold")).toInt(-1), 2);
        QCOMPARE(settings.value(QLatin1String("minSizeBytesThreshold")).toInteger(-1), qint64(1024));
        QCOMPARE(settings.value(QLatin1String("similarityThreshold")).toDouble(-1), 0.5);
        QCOMPARE(settings.value(QLatin1String("ignoreHiddenAndSystemFiles")), QJsonValue(true));
        QCOMPARE(settings.value(QLatin1String("enableSampleHashing")), QJsonValue(false));
        QCOMPARE(settings.value(QLatin1String("parallelDistinctVolumes")), QJsonValue(true));

        // Indented form: four spaces per level, sorted keys, a final line break.
        QVERIFY(bytes.startsWith("{\n    \"createdAt\": \""));
        QVERIFY(bytes.contains("\n    \"settings\": {\n        \"enableSampleHashing\": false,\n"));
        QVERIFY(bytes.endsWith("    \"version\": 1\n}\n"));

        // Actions that are all NoAction still leave an (empty) object behind.
        session.plannedActions.insert(kMatchId, FolderActionChoice::NoAction);
        const QJsonObject withActions = parseObject(session.toJson());
        QCOMPARE(withActions.value(QLatin1String("plannedActions")), QJsonValue(QJsonObject()));
    }

    // Fills the session with values that differ from one another and, for the settings, from the
    // defaults. A key that is swapped with its neighbour, skipped on writing or ignored on reading
    // therefore shows up as a wrong value after the round trip.
    void fullSessionRoundTrips()
    {
        SavedAnalysisSession session;
        session.version = 1;
        session.createdAt = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 750), Qt::UTC);
        session.mode = AnalysisMode::SingleVolume;
        session.folderAPath = QStringLiteral("/media/backup one");
        // The umlaut and the quotation marks need correct encoding and escaping in JSON to come
        // back unchanged.
        session.folderBPath = QStringLiteral("/media/b\u00e4ckup \"two\"");
        session.settings = AnalyzerSettings{5, 123456789012LL, 0.75, false, true, false};
        session.includeIntraVolumeDuplicates = false;
        // Positional initialisation: the values follow the declaration order of the members, so
        // reordering AnalysisSummary would shift them. Running numbers make such a shift visible
        // in the checks further down.
        AnalysisSummary summary{1, 2, 3, 4, 5000000000LL, 6, 7.25, 8, 9, 10, 11, 12, 13, 14, 15, true};
        session.summary = summary;

        FolderMatch match;
        match.folderA = folder(QStringLiteral("/media/backup one/Photos"), QStringLiteral("Photos"));
        match.folderB = folder(QStringLiteral("/media/backup one/Old/Photos"), QStringLiteral("Old/Photos"));
        match.category = MatchCategory::SourceAIsSuperset;
        match.scope = MatchScope::InternalB;
        match.similarityScore = 0.8125;
        // These counts are unrelated to the lists beside them: 23 files only in A against a list
        // of two, 30 modified against two entries. They come back as stored only if the reader
        // takes the counts from the file rather than from the list sizes.
        match.commonFilesCount = 21;
        match.commonByteSize = 22;
        match.onlyInAFilesCount = 23;
        match.onlyInAByteSize = 24;
        match.filesOnlyInA = {file(QStringLiteral("a/only.txt"), 25), file(QStringLiteral("b.txt"), 26)};
        match.onlyInBFilesCount = 27;
        match.onlyInBByteSize = 28;
        match.filesOnlyInB = {file(QStringLiteral("c.txt"), 29)};
        match.modifiedFilesCount = 30;
        FileComparisonItem modified;
        modified.relativePath = QStringLiteral("doc.txt");
        modified.fileA = file(QStringLiteral("doc.txt"), 31);
        modified.fileB = file(QStringLiteral("doc.txt"), 32);
        modified.status = FileComparisonStatus::Modified;
        // A file that exists on one side only: fileA stays unset, and the round trip has to keep
        // it unset instead of producing an empty item.
        FileComparisonItem onlyB;
        onlyB.relativePath = QStringLiteral("c.txt");
        onlyB.fileB = file(QStringLiteral("c.txt"), 29);
        onlyB.status = FileComparisonStatus::OnlyInB;
        match.modifiedFiles = {modified, onlyB};
        // The status is left alone here, so the check for Identical after reading also pins the
        // default of FileComparisonItem.
        FileComparisonItem same;
        same.relativePath = QStringLiteral("same.txt");
        same.fileA = file(QStringLiteral("same.txt"), 33);
        same.fileB = same.fileA;
        match.identicalFiles = {same};

        // A second match that is mostly defaults: scope and folderB are untouched, and folderA has
        // an empty relative path. It shows that a sparse match also survives and keeps its place
        // after the first.
        FolderMatch second;
        second.category = MatchCategory::Diverged;
        second.folderA = folder(QStringLiteral("/x"), QString());
        session.matches = {match, second};
        session.scannedNodesA = {match.folderA, match.folderB};
        session.scannedNodesB = {second.folderA};
        session.plannedActions.insert(match.id, FolderActionChoice::SyncBToA);
        session.plannedActions.insert(second.id, FolderActionChoice::KeepADeleteB);
        // This id belongs to no match and its action is NoAction. It must disappear on writing,
        // which leaves two of the three entries.
        session.plannedActions.insert(QUuid::createUuid(), FolderActionChoice::NoAction);

        const QByteArray bytes = session.toJson();
        // 64-bit values are written exactly even where a double could not hold them.
        QVERIFY(bytes.contains("\"totalByteSize\": 1152921504606846977"));
        // The URL is written in readable form with a plain blank, not with %20. folderPathReading
        // covers reading both forms.
        QVERIFY(bytes.contains("\"url\": \"file:///media/backup one/Photos\""));
        QVERIFY(bytes.contains("\"createdAt\": \"2024-02-29T23:59:58Z\""));
        // The lower-case t matters, because the reader compares exactly: plannedActionReading_data
        // shows "syncAToB" being read as no action.
        QVERIFY(bytes.contains("\"syncBtoA\""));

        const SavedAnalysisSession back = read(bytes);
        QCOMPARE(back.version, 1);
        // The 750 milliseconds are cut off and not rounded, so second 58 stays 58.
        QCOMPARE(back.createdAt, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC));
        QCOMPARE(back.mode, AnalysisMode::SingleVolume);
        QCOMPARE(back.folderAPath, session.folderAPath);
        QCOMPARE(back.folderBPath, session.folderBPath);
        QCOMPARE(back.settings.minFilesThreshold, 5);
        QCOMPARE(back.settings.minSizeBytesThreshold, 123456789012LL);
        QCOMPARE(back.settings.similarityThreshold, 0.75);
        QCOMPARE(back.settings.ignoreHiddenAndSystemFiles, false);
        QCOMPARE(back.settings.enableSampleHashing, true);
        QCOMPARE(back.settings.parallelDistinctVolumes, false);
        QCOMPARE(back.includeIntraVolumeDuplicates, false);

        QVERIFY(back.summary.has_value());
        const AnalysisSummary &s = *back.summary;
        QCOMPARE(s.foldersScannedA, 1);
        QCOMPARE(s.foldersScannedB, 2);
        QCOMPARE(s.filesScannedA, 3);
        QCOMPARE(s.filesScannedB, 4);
        // 5000000000 is larger than a 32-bit integer can hold, so a byte counter read through the
        // int rule would come back as 0.
        QCOMPARE(s.bytesScannedA, 5000000000LL);
        QCOMPARE(s.bytesScannedB, qint64(6));
        QCOMPARE(s.durationSeconds, 7.25);
        QCOMPARE(s.exactDuplicatesCount, 8);
        QCOMPARE(s.sourceBSupersetCount, 9);
        QCOMPARE(s.sourceASupersetCount, 10);
        QCOMPARE(s.divergedCount, 11);
        QCOMPARE(s.potentialReclaimableBytes, qint64(12));
        QCOMPARE(s.crossVolumeMatchesCount, 13);
        QCOMPARE(s.internalAMatchesCount, 14);
        QCOMPARE(s.internalBMatchesCount, 15);
        // The summary was built with its last member, this flag, set to true, yet it reads back as
        // false. The flag is not carried by the file, and a loaded summary has the default.
        QCOMPARE(s.usedParallelScan, false);

        QCOMPARE(back.matches.size(), 2);
        const FolderMatch &m = back.matches.at(0);
        QCOMPARE(m.id, match.id);
        compareFolders(m.folderA, match.folderA);
        compareFolders(m.folderB, match.folderB);
        QCOMPARE(m.category, MatchCategory::SourceAIsSuperset);
        QCOMPARE(m.scope, MatchScope::InternalB);
        QCOMPARE(m.similarityScore, 0.8125);
        QCOMPARE(m.commonFilesCount, 21);
        QCOMPARE(m.commonByteSize, qint64(22));
        QCOMPARE(m.onlyInAFilesCount, 23);
        QCOMPARE(m.onlyInAByteSize, qint64(24));
        QCOMPARE(m.filesOnlyInA.size(), 2);
        compareFiles(m.filesOnlyInA.at(0), match.filesOnlyInA.at(0));
        compareFiles(m.filesOnlyInA.at(1), match.filesOnlyInA.at(1));
        QCOMPARE(m.onlyInBFilesCount, 27);
        QCOMPARE(m.onlyInBByteSize, qint64(28));
        QCOMPARE(m.filesOnlyInB.size(), 1);
        compareFiles(m.filesOnlyInB.at(0), match.filesOnlyInB.at(0));
        QCOMPARE(m.modifiedFilesCount, 30);
        QCOMPARE(m.modifiedFiles.size(), 2);
        QCOMPARE(m.modifiedFiles.at(0).relativePath, QStringLiteral("doc.txt"));
        QCOMPARE(m.modifiedFiles.at(0).status, FileComparisonStatus::Modified);
        compareFiles(*m.modifiedFiles.at(0).fileA, *modified.fileA);
        compareFiles(*m.modifiedFiles.at(0).fileB, *modified.fileB);
        QCOMPARE(m.modifiedFiles.at(1).status, FileComparisonStatus::OnlyInB);
        // Together with the next line this shows that an absent side and a present side stay
        // distinguishable after loading.
        QVERIFY(!m.modifiedFiles.at(1).fileA.has_value());
        QVERIFY(m.modifiedFiles.at(1).fileB.has_value());
        QCOMPARE(m.identicalFiles.size(), 1);
        QCOMPARE(m.identicalFiles.at(0).status, FileComparisonStatus::Identical);
        compareFiles(*m.identicalFiles.at(0).fileB, *same.fileB);

        QCOMPARE(back.matches.at(1).id, second.id);
        QCOMPARE(back.matches.at(1).category, MatchCategory::Diverged);
        QCOMPARE(back.matches.at(1).scope, MatchScope::CrossVolume);
        // folderB of the second match was never filled in, but its generated id is still written
        // and read back instead of being replaced by a new one.
        QCOMPARE(back.matches.at(1).folderB.id, second.folderB.id);

        QCOMPARE(back.scannedNodesA.size(), 2);
        compareFolders(back.scannedNodesA.at(0), match.folderA);
        compareFolders(back.scannedNodesA.at(1), match.folderB);
        QCOMPARE(back.scannedNodesB.size(), 1);
        compareFolders(back.scannedNodesB.at(0), second.folderA);

        // The NoAction entry is gone; the others still point at their matches.
        QCOMPARE(back.plannedActions.size(), 2);
        // Looking up by the ids that were read back proves that match ids and action names survive
        // together. If either were regenerated on loading, the user's choices would lose their
        // matches.
        QCOMPARE(back.plannedActions.value(back.matches.at(0).id), FolderActionChoice::SyncBToA);
        QCOMPARE(back.plannedActions.value(back.matches.at(1).id), FolderActionChoice::KeepADeleteB);
    }

    // Casts a number that no enumerator has into each enum and checks that writing still yields a
    // known text. The fallback is "diverged" for the category and, for the others, the text of the
    // enumerator with value 0.
    void outOfRangeEnumeratorsAreWrittenAsTheCatchAllText()
    {
        SavedAnalysisSession session;
        FolderMatch match;
        match.category = static_cast<MatchCategory>(9);
        match.scope = static_cast<MatchScope>(9);
        FileComparisonItem item;
        item.status = static_cast<FileComparisonStatus>(9);
        match.identicalFiles = {item};
        session.matches = {match};
        session.mode = static_cast<AnalysisMode>(9);
        // The value 9 is not NoAction, so the entry is not filtered out as real NoAction entries
        // are. It is written, but with the text "noAction".
        session.plannedActions.insert(match.id, static_cast<FolderActionChoice>(9));

        const QJsonObject root = parseObject(session.toJson());
        const QJsonObject written = root.value(QLatin1String("matches")).toArray().at(0).toObject();
        QCOMPARE(written.value(QLatin1String("category")).toString(), QStringLiteral("diverged"));
        QCOMPARE(written.value(QLatin1String("scope")).toString(), QStringLiteral("crossVolume"));
        QCOMPARE(written.value(QLatin1String("identicalFiles")).toArray().at(0).toObject()
                     .value(QLatin1String("status")).toString(), QStringLiteral("identical"));
        QCOMPARE(root.value(QLatin1String("mode")).toString(), QStringLiteral("dualVolume"));
        // Action names are the match ids without braces, although the reader accepts braces as
        // well.
        QCOMPARE(root.value(QLatin1String("plannedActions")).toObject()
                     .value(match.id.toString(QUuid::WithoutBraces)).toString(), QStringLiteral("noAction"));
    }

    // One JSON literal put in place of several keys at once, each read by its
    // kind's rule: settings keep their own defaults, counters default to 0.
    void scalarReading_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<int>("minFiles");       // integer, default 2
        QTest::addColumn<qint64>("minSize");     // 64-bit integer, default 1024
        QTest::addColumn<double>("similarity");  // real, default 0.5
        QTest::addColumn<bool>("sampleHashing"); // boolean, default false
        QTest::addColumn<bool>("intraVolume");   // boolean, default true
        QTest::addColumn<int>("count");          // integer, default 0
        QTest::addColumn<qint64>("bytes");       // 64-bit integer, default 0

        // The rules behind the columns: an int must be a whole number within range, otherwise the
        // default stays. A 64-bit value is cut towards zero and held at the limits of its type. A
        // real takes any number, and a boolean takes only true or false.
        const qint64 max64 = std::numeric_limits<qint64>::max();
        const qint64 min64 = std::numeric_limits<qint64>::min();
        const int minInt = std::numeric_limits<int>::min();
        // The number 7 leaves both booleans at their defaults, so nonzero does not count as true.
        // The similarity becomes 7.0, since reading applies no upper limit.
        QTest::newRow("whole") << QByteArray("7") << 7 << qint64(7) << 7.0 << false << true << 7 << qint64(7);
        QTest::newRow("fraction 2.5") << QByteArray("2.5") << 2 << qint64(2) << 2.5 << false << true << 0 << qint64(2);
        // For minFiles the row above cannot tell cutting 2.5 to 2 from keeping the default 2. Here
        // cutting would give 10, so the expected 2 proves that the default was kept.
        QTest::newRow("fraction 10.9") << QByteArray("10.9") << 2 << qint64(10) << 10.9 << false << true << 0
                                       << qint64(10);
        // -3.7 becomes -3 in the 64-bit columns: the cut goes towards zero, where rounding down
        // would give -4.
        QTest::newRow("negative fraction") << QByteArray("-3.7") << 2 << qint64(-3) << -3.7 << false << true << 0
                                           << qint64(-3);
        // Only the value counts, not the notation: 4.0 is whole and is therefore accepted by the
        // int rule.
        QTest::newRow("whole written as real") << QByteArray("4.0") << 4 << qint64(4) << 4.0 << false << true << 4
                                               << qint64(4);
        // Far outside the 64-bit range, so the value is held at the largest qint64. Converting
        // such a double directly would be undefined behaviour in C++.
        QTest::newRow("1e300") << QByteArray("1e300") << 2 << max64 << 1e300 << false << true << 0 << max64;
        QTest::newRow("-1e300") << QByteArray("-1e300") << 2 << min64 << -1e300 << false << true << 0 << min64;
        QTest::newRow("int max") << QByteArray("2147483647") << 2147483647 << qint64(2147483647) << 2147483647.0
                                 << false << true << 2147483647 << qint64(2147483647);
        // 2^31 is one more than the largest int. The int columns return to 2 and 0 instead of
        // wrapping to a negative number, while the 64-bit columns take the value as it is.
        QTest::newRow("beyond int") << QByteArray("2147483648") << 2 << qint64(2147483648LL) << 2147483648.0
                                    << false << true << 0 << qint64(2147483648LL);
        QTest::newRow("int min") << QByteArray("-2147483648") << minInt << qint64(-2147483648LL) << -2147483648.0
                                 << false << true << minInt << qint64(-2147483648LL);
        // 2^53 + 1 has no double; the 64-bit reader goes through one.
        QTest::newRow("2^53+1") << QByteArray("9007199254740993") << 2 << qint64(9007199254740992LL)
                                << 9007199254740992.0 << false << true << 0 << qint64(9007199254740992LL);
        // As a double this number rounds up to 2^63, which is just beyond qint64. Holding it at
        // the limit brings back exactly the number that was written.
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << 2 << max64 << 9223372036854775807.0
                                   << false << true << 0 << max64;
        // Zero is a real value and replaces the defaults 2, 1024 and 0.5. A reader that treated 0
        // as missing would fail here.
        QTest::newRow("zero") << QByteArray("0") << 0 << qint64(0) << 0.0 << false << true << 0 << qint64(0);
        // Numbers in quotes are not converted; a text counts as the wrong type and leaves each
        // default in place.
        QTest::newRow("string") << QByteArray("\"5\"") << 2 << qint64(1024) << 0.5 << false << true << 0 << qint64(0);
        QTest::newRow("null") << QByteArray("null") << 2 << qint64(1024) << 0.5 << false << true << 0 << qint64(0);
        QTest::newRow("array") << QByteArray("[1]") << 2 << qint64(1024) << 0.5 << false << true << 0 << qint64(0);
        QTest::newRow("true") << QByteArray("true") << 2 << qint64(1024) << 0.5 << true << true << 0 << qint64(0);
        // Only the intraVolume column proves anything here, since its default is true. The default
        // of sampleHashing is already false, which is why the row before this one uses true.
        QTest::newRow("false") << QByteArray("false") << 2 << qint64(1024) << 0.5 << false << false << 0 << qint64(0);
        QTest::newRow("string true") << QByteArray("\"true\"") << 2 << qint64(1024) << 0.5 << false << true << 0
                                     << qint64(0);
    }

    void scalarReading()
    {
        QFETCH(QByteArray, literal);
        QFETCH(int, minFiles);
        QFETCH(qint64, minSize);
        QFETCH(double, similarity);
        QFETCH(bool, sampleHashing);
        QFETCH(bool, intraVolume);
        QFETCH(int, count);
        QFETCH(qint64, bytes);

        // The literal is inserted as it stands, so a row that wants a JSON text brings its own
        // quotation marks. The same literal lands in the settings, the summary, a folder and a
        // file, which checks that the nested objects follow the same rules as the outer ones.
        const QByteArray json = "{\"settings\":{\"minFilesThreshold\":" + literal + ",\"minSizeBytesThreshold\":"
                                + literal + ",\"similarityThreshold\":" + literal + ",\"enableSampleHashing\":"
                                + literal + "},\"includeIntraVolumeDuplicates\":" + literal
                                + ",\"summary\":{\"filesScannedA\":" + literal + ",\"bytesScannedA\":" + literal
                                + "},\"matches\":[{\"folderA\":{\"totalFilesCount\":" + literal
                                + ",\"totalByteSize\":" + literal + ",\"descendantFiles\":{\"f\":{\"size\":"
                                + literal + "}}}}]}";
        const SavedAnalysisSession session = read(json);
        QCOMPARE(session.settings.minFilesThreshold, minFiles);
        QCOMPARE(session.settings.minSizeBytesThreshold, minSize);
        QCOMPARE(session.settings.similarityThreshold, similarity);
        QCOMPARE(session.settings.enableSampleHashing, sampleHashing);
        QCOMPARE(session.includeIntraVolumeDuplicates, intraVolume);
        // Keys that are not in the object keep their defaults.
        QCOMPARE(session.settings.ignoreHiddenAndSystemFiles, true);
        QCOMPARE(session.settings.parallelDistinctVolumes, true);

        QVERIFY(session.summary.has_value());
        QCOMPARE(session.summary->filesScannedA, count);
        QCOMPARE(session.summary->bytesScannedA, bytes);
        // A counter that is missing from a summary that is present reads as 0, whatever its
        // neighbours hold.
        QCOMPARE(session.summary->filesScannedB, 0);
        QCOMPARE(session.matches.size(), 1);
        QCOMPARE(session.matches.at(0).folderA.totalFilesCount, count);
        QCOMPARE(session.matches.at(0).folderA.totalByteSize, bytes);
        QCOMPARE(session.matches.at(0).folderA.descendantFiles.value(QStringLiteral("f")).size, bytes);
    }

    // The key column decides both where enumeratorReading places the pair and which field it
    // inspects. Expected values are the numbers of the enumerators. Text has to match exactly,
    // including case; anything else gives 0 for mode, scope and status, but 3, Diverged, for the
    // category.
    void enumeratorReading_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");

        QTest::newRow("mode single") << QByteArray("mode") << QByteArray("\"singleVolume\"") << 1;
        QTest::newRow("mode other case") << QByteArray("mode") << QByteArray("\"SingleVolume\"") << 0;
        // 1 is the number behind "singleVolume", yet the result is 0: enumerators are read from
        // their text only, never from their number.
        QTest::newRow("mode number") << QByteArray("mode") << QByteArray("1") << 0;
        QTest::newRow("category exact") << QByteArray("category") << QByteArray("\"exactDuplicate\"") << 0;
        QTest::newRow("category B") << QByteArray("category") << QByteArray("\"sourceBIsSuperset\"") << 1;
        QTest::newRow("category A") << QByteArray("category") << QByteArray("\"sourceAIsSuperset\"") << 2;
        QTest::newRow("category other case") << QByteArray("category") << QByteArray("\"ExactDuplicate\"") << 3;
        QTest::newRow("category misspelt") << QByteArray("category") << QByteArray("\"exactDuplicat\"") << 3;
        // The reader does not know the key categoryX, so the match has no category and falls back
        // to 3, although the value would be a good one.
        QTest::newRow("category missing") << QByteArray("categoryX") << QByteArray("\"exactDuplicate\"") << 3;
        QTest::newRow("scope A") << QByteArray("scope") << QByteArray("\"internalA\"") << 1;
        QTest::newRow("scope B") << QByteArray("scope") << QByteArray("\"internalB\"") << 2;
        QTest::newRow("scope other case") << QByteArray("scope") << QByteArray("\"InternalA\"") << 0;
        QTest::newRow("scope number") << QByteArray("scope") << QByteArray("2") << 0;
        QTest::newRow("status modified") << QByteArray("status") << QByteArray("\"modified\"") << 1;
        QTest::newRow("status only A") << QByteArray("status") << QByteArray("\"onlyInA\"") << 2;
        QTest::newRow("status only B") << QByteArray("status") << QByteArray("\"onlyInB\"") << 3;
        QTest::newRow("status other case") << QByteArray("status") << QByteArray("\"Modified\"") << 0;
    }

    void enumeratorReading()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(int, expected);

        const QByteArray member = "\"" + key + "\":" + value;
        QByteArray json;
        // Each enum lives at a different depth: the mode in the root, the status in an entry of a
        // match's file list, scope and category directly in the match.
        if (key == "mode")
            json = "{" + member + "}";
        else if (key == "status")
            json = sessionWithMatch("\"modifiedFiles\":[{" + member + "}]");
        else
            json = sessionWithMatch(member);
        const SavedAnalysisSession session = read(json);
        // The mode rows contain no matches at all, so the test has to return before the access to
        // the first match below.
        if (key == "mode") {
            QCOMPARE(int(session.mode), expected);
            return;
        }
        QCOMPARE(session.matches.size(), 1);
        const FolderMatch &match = session.matches.at(0);
        if (key == "status") {
            QCOMPARE(match.modifiedFiles.size(), 1);
            QCOMPARE(int(match.modifiedFiles.at(0).status), expected);
        } else if (key == "scope") {
            QCOMPARE(int(match.scope), expected);
        } else {
            QCOMPARE(int(match.category), expected);
        }
    }

    // The same text is used as match id, folder id and planned-action name.
    void idReading_data()
    {
        // An id may come with or without braces and in either case, but the text has to be a
        // complete UUID. What is rejected does not make the load fail; it is replaced, as
        // idReading shows.
        QTest::addColumn<QByteArray>("idValue");
        QTest::addColumn<bool>("valid");

        QTest::newRow("plain") << QByteArray("\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\"") << true;
        QTest::newRow("braces") << QByteArray("\"{3f2504e0-4f89-41d3-9a0c-0305e82c3301}\"") << true;
        QTest::newRow("upper case") << QByteArray("\"3F2504E0-4F89-41D3-9A0C-0305E82C3301\"") << true;
        QTest::newRow("braces upper") << QByteArray("\"{3F2504E0-4F89-41D3-9A0C-0305E82C3301}\"") << true;
        // This is well-formed, but it is the null UUID, which Qt uses for "no id". Were it
        // accepted, several matches could share it and their planned actions would collide.
        QTest::newRow("all zero") << QByteArray("\"00000000-0000-0000-0000-000000000000\"") << false;
        QTest::newRow("braced zero") << QByteArray("\"{00000000-0000-0000-0000-000000000000}\"") << false;
        QTest::newRow("no uuid") << QByteArray("\"not-a-uuid\"") << false;
        QTest::newRow("trailing text") << QByteArray("\"3f2504e0-4f89-41d3-9a0c-0305e82c3301x\"") << false;
        // Braces must come as a pair; an opening one alone makes the text invalid.
        QTest::newRow("one brace") << QByteArray("\"{3f2504e0-4f89-41d3-9a0c-0305e82c3301\"") << false;
        QTest::newRow("empty") << QByteArray("\"\"") << false;
        QTest::newRow("number") << QByteArray("5") << false;
    }

    void idReading()
    {
        QFETCH(QByteArray, idValue);
        QFETCH(bool, valid);

        QByteArray actions = "{}";
        // A JSON member name has to be a text, so the row with the number 5 cannot serve as an
        // action name and keeps the empty object.
        if (idValue.startsWith('"'))
            actions = "{" + idValue + ":\"keepADeleteB\"}";
        const QByteArray json = sessionWithMatch("\"id\":" + idValue + ",\"folderA\":{\"id\":" + idValue + "}", actions);
        const SavedAnalysisSession first = read(json);
        // Reading the same bytes twice separates a random replacement from a fixed one or one
        // derived from the text: only a random id differs between the two sessions.
        const SavedAnalysisSession second = read(json);
        QCOMPARE(first.matches.size(), 1);
        const FolderMatch &match = first.matches.at(0);
        if (valid) {
            // Whatever notation the row used, the result equals the same QUuid, so the action
            // stored under that text is found through the id of the match.
            QCOMPARE(match.id, kMatchId);
            QCOMPARE(match.folderA.id, kMatchId);
            QCOMPARE(first.plannedActions.size(), 1);
            QCOMPARE(first.plannedActions.value(match.id), FolderActionChoice::KeepADeleteB);
        } else {
            // A fresh random id each time the bytes are read, and the action
            // stored under the bad text is dropped.
            QVERIFY(!match.id.isNull());
            // QUuid::Random is version 4, the kind that QUuid::createUuid() makes.
            QCOMPARE(match.id.version(), QUuid::Random);
            QVERIFY(match.id != second.matches.at(0).id);
            QVERIFY(!match.folderA.id.isNull());
            QVERIFY(match.folderA.id != second.matches.at(0).folderA.id);
            QVERIFY(first.plannedActions.isEmpty());
        }
        // The folder without any id member still gets one.
        QVERIFY(!match.folderB.id.isNull());
    }

    // Expected values are the numbers of the enumerators, from keepADeleteB as 1 to syncBtoA as 4.
    // A valid name with an unknown value is still stored, as 0 or NoAction; only a name that is no
    // UUID drops the entry. The writer differs, since it leaves NoAction entries out.
    void plannedActionReading_data()
    {
        QTest::addColumn<QByteArray>("actions");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected"); // the action under kMatchId, -1 when absent

        const QByteArray id = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
        QTest::newRow("keepADeleteB") << "{\"" + id + "\":\"keepADeleteB\"}" << 1 << 1;
        QTest::newRow("keepBDeleteA") << "{\"" + id + "\":\"keepBDeleteA\"}" << 1 << 2;
        QTest::newRow("syncAtoB") << "{\"" + id + "\":\"syncAtoB\"}" << 1 << 3;
        QTest::newRow("syncBtoA") << "{\"" + id + "\":\"syncBtoA\"}" << 1 << 4;
        QTest::newRow("capital S") << "{\"" + id + "\":\"SyncAtoB\"}" << 1 << 0;
        QTest::newRow("upper-case To") << "{\"" + id + "\":\"syncAToB\"}" << 1 << 0;
        QTest::newRow("trailing blank") << "{\"" + id + "\":\"syncAtoB \"}" << 1 << 0;
        // 3 is the number behind "syncAtoB", but a number is not accepted in place of the text and
        // gives NoAction.
        QTest::newRow("number") << "{\"" + id + "\":3}" << 1 << 0;
        QTest::newRow("noAction text") << "{\"" + id + "\":\"noAction\"}" << 1 << 0;
        QTest::newRow("braced name") << "{\"{" + id + "}\":\"syncBtoA\"}" << 1 << 4;
        QTest::newRow("bad name skipped") << QByteArray("{\"match-1\":\"syncBtoA\"}") << 0 << -1;
        // '{' sorts after every hexadecimal digit, so the braced name is the later one.
        QTest::newRow("two names, later wins") << "{\"" + id + "\":\"keepADeleteB\",\"{" + id + "}\":\"syncAtoB\"}"
                                               << 1 << 3;
        // The id stands in an array here, not in an object, so there are no names to read and the
        // map stays empty.
        QTest::newRow("not an object") << QByteArray("[\"" + id + "\"]") << 0 << -1;
    }

    void plannedActionReading()
    {
        QFETCH(QByteArray, actions);
        QFETCH(int, stored);
        QFETCH(int, expected);

        const SavedAnalysisSession session = read("{\"plannedActions\":" + actions + "}");
        QCOMPARE(session.plannedActions.size(), stored);
        // The lookup falls back to -1 rather than to the usual default value. That default would
        // be 0, which is NoAction, and the rows expecting 0 would then pass even with no entry
        // stored.
        if (expected < 0)
            QVERIFY(!session.plannedActions.contains(kMatchId));
        else
            QCOMPARE(int(session.plannedActions.value(kMatchId, static_cast<FolderActionChoice>(-1))), expected);
    }

    // The order of sources: a path that is a text wins, then the url. A file URL is turned into a
    // local path, and other text is taken over unchanged. If neither is usable, the path is empty
    // and the folder is still kept.
    void folderPathReading_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("path");

        QTest::newRow("path wins") << QByteArray("\"path\":\"/p\",\"url\":\"file:///q\"") << QStringLiteral("/p");
        // Both the encoded blank and the plain one in the next row have to give "/tmp/a b". The
        // plain form is what toJson() writes.
        QTest::newRow("percent-encoded url") << QByteArray("\"url\":\"file:///tmp/a%20b\"") << QStringLiteral("/tmp/a b");
        QTest::newRow("pretty url") << QByteArray("\"url\":\"file:///tmp/a b\"") << QStringLiteral("/tmp/a b");
        QTest::newRow("no file url") << QByteArray("\"url\":\"relative/folder\"") << QStringLiteral("relative/folder");
        // A path of the wrong type counts as absent, so it does not block the url from being used.
        QTest::newRow("path is a number") << QByteArray("\"path\":5,\"url\":\"file:///x/y\"") << QStringLiteral("/x/y");
        QTest::newRow("url is a number") << QByteArray("\"url\":5") << QString();
        QTest::newRow("neither") << QByteArray("\"name\":\"n\"") << QString();
    }

    void folderPathReading()
    {
        QFETCH(QByteArray, members);
        QFETCH(QString, path);
        const SavedAnalysisSession session = read("{\"scannedNodesA\":[{" + members + "}]}");
        QCOMPARE(session.scannedNodesA.size(), 1);
        // QString treats null and empty as equal, so the last two rows only require that no path
        // is found, not which of the two forms it has.
        QCOMPARE(session.scannedNodesA.at(0).path, path);
    }

    // Broken file entries are repaired one by one: each bad member falls back on its own, and the
    // others in the same object are still read.
    void fileObjectReading()
    {
        const SavedAnalysisSession session = read(
            "{\"scannedNodesA\":[{\"descendantFiles\":{"
            "\"bad date\":{\"modificationDate\":\"yesterday\",\"sampleHash\":null,\"name\":7},"
            "\"good date\":{\"modificationDate\":\"2024-01-02T03:04:05Z\",\"sampleHash\":\"\"},"
            "\"offset date\":{\"modificationDate\":\"2024-01-02T03:04:05+02:00\",\"sampleHash\":5},"
            "\"not an object\":17}}]}");
        QCOMPARE(session.scannedNodesA.size(), 1);
        const QHash<QString, FileItem> files = session.scannedNodesA.at(0).descendantFiles;
        // The entry whose value is 17 also counts. Its name stays in the hash with a default item
        // behind it, so the number of files does not shrink on loading.
        QCOMPARE(files.size(), 4);

        const FileItem bad = files.value(QStringLiteral("bad date"));
        // An unreadable modification date is left unset. The session's own createdAt behaves
        // differently and always ends up with a valid time, as wrongShapesFallBack shows.
        QVERIFY(!bad.modificationDate.has_value());
        QVERIFY(!bad.sampleHash.has_value());
        // The name is not filled in from the key "bad date"; a member of the wrong type simply
        // leaves it empty.
        QCOMPARE(bad.name, QString());

        const FileItem good = files.value(QStringLiteral("good date"));
        QCOMPARE(good.modificationDate, std::optional<QDateTime>(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)));
        // An empty hash text counts as present, unlike the null and the number in the other
        // entries, which leave the optional unset.
        QCOMPARE(good.sampleHash, std::optional<QString>(QString()));

        const FileItem offset = files.value(QStringLiteral("offset date"));
        QVERIFY(offset.modificationDate.has_value());
        // The offset is honoured: 03:04:05 at +02:00 is 01:04:05 UTC. Converting first makes the
        // comparison independent of how the reader keeps the offset.
        QCOMPARE(offset.modificationDate->toUTC(), QDateTime(QDate(2024, 1, 2), QTime(1, 4, 5), Qt::UTC));
        QVERIFY(!offset.sampleHash.has_value());

        const FileItem empty = files.value(QStringLiteral("not an object"));
        QCOMPARE(empty.size, qint64(0));
        QVERIFY(empty.relativePath.isEmpty());
    }

    void wrongShapesFallBack()
    {
        // A session without createdAt gets the current time. Taking the clock right before and
        // right after the read gives bounds that do not depend on the speed of the machine; both
        // ends count, because the three times may fall in the same millisecond.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const SavedAnalysisSession empty = read("{}");
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(empty.version, 1);
        QVERIFY(empty.createdAt >= before && empty.createdAt <= after);
        QCOMPARE(empty.mode, AnalysisMode::DualVolume);
        QCOMPARE(empty.includeIntraVolumeDuplicates, true);
        QVERIFY(!empty.summary.has_value());
        QCOMPARE(empty.settings.minSizeBytesThreshold, qint64(1024));

        const SavedAnalysisSession shapes = read(
            "{\"version\":7,\"createdAt\":\"not a time\",\"folderAPath\":3,\"settings\":[1],\"summary\":5,"
            "\"matches\":[7,{\"filesOnlyInA\":{\"a\":1},\"folderA\":[]}],\"scannedNodesA\":{\"a\":{}},"
            "\"scannedNodesB\":[[],{}],\"unknownKey\":true}");
        // The version is passed through as found. The reader neither rejects an unfamiliar number
        // nor resets it to 1.
        QCOMPARE(shapes.version, 7);
        QVERIFY(shapes.createdAt.isValid());
        QCOMPARE(shapes.folderAPath, QString());
        QCOMPARE(shapes.settings.similarityThreshold, 0.5);
        QVERIFY(!shapes.summary.has_value());
        // List elements of the wrong type are not skipped: the 7 becomes a default match, so
        // positions and counts stay as in the file. The same holds for the [] in scannedNodesB
        // below.
        QCOMPARE(shapes.matches.size(), 2);
        // Neither element has an id in the JSON, so each gets its own. Equal ids would make
        // planned actions ambiguous.
        QVERIFY(shapes.matches.at(0).id != shapes.matches.at(1).id);
        QCOMPARE(shapes.matches.at(0).category, MatchCategory::Diverged);
        QVERIFY(shapes.matches.at(1).filesOnlyInA.isEmpty());
        QVERIFY(!shapes.matches.at(1).folderA.id.isNull());
        // Here the list itself has the wrong shape, an object instead of an array, and that gives
        // no elements at all.
        QVERIFY(shapes.scannedNodesA.isEmpty());
        QCOMPARE(shapes.scannedNodesB.size(), 2);

        // A version given as text is not converted, so 1 is used and not 7.
        QCOMPARE(read("{\"version\":\"7\"}").version, 1);
        QCOMPARE(read("{\"createdAt\":\"2024-05-06T07:08:09+02:00\"}").createdAt.toUTC(),
                 QDateTime(QDate(2024, 5, 6), QTime(5, 8, 9), Qt::UTC));
        // A present summary is taken even when it is empty.
        const SavedAnalysisSession summary = read("{\"summary\":{}}");
        QVERIFY(summary.summary.has_value());
        QCOMPARE(summary.summary->potentialReclaimableBytes, qint64(0));
    }

    // The flag tells the two kinds of failure apart: bytes that are no JSON report the parser's
    // message, while valid JSON whose root is no object has a fixed text.
    void unreadableBytesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("parseError");

        QTest::newRow("truncated") << QByteArray("{\"version\": 1,") << true;
        QTest::newRow("not json") << QByteArray("version = 1") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("array root") << QByteArray("[{\"version\":1}]") << false;
        QTest::newRow("empty array root") << QByteArray("[]") << false;
    }

    void unreadableBytesFail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, parseError);

        QString expected = QStringLiteral("Invalid JSON root object.");
        // The expected message is fetched from Qt by parsing the same bytes, so the test does not
        // depend on the wording of the Qt version in use.
        if (parseError) {
            QJsonParseError error;
            QJsonDocument::fromJson(bytes, &error);
            QVERIFY(error.error != QJsonParseError::NoError);
            expected = error.errorString();
        }
        // Starting from a known text proves that the failed read replaced it. The last check shows
        // that a caller without interest in the reason may pass a null pointer.
        QString error = QStringLiteral("untouched");
        QVERIFY(!SavedAnalysisSession::fromJson(bytes, &error).has_value());
        QCOMPARE(error, expected);
        QVERIFY(!SavedAnalysisSession::fromJson(bytes, nullptr).has_value());
    }

    // A scan of names that are not UTF-8 is stored and read back to the same
    // texts, and the folders reopen by the paths read back.
    void scanWithNamesThatAreNotUtf8RoundTrips()
    {
        FixtureTree tree;
        // The two folder names differ only in a byte that is invalid as UTF-8 at that place. A
        // conversion that put one replacement character for either would make them equal, and the
        // three folders, root included, could no longer be told apart.
        QVERIFY(tree.addFileBytes("caf\xe9/x\xff.bin", 3));
        QVERIFY(tree.addFileBytes("caf\xe8/y.bin", 4));
        tree.addFile(QStringLiteral("plain.txt"), 5);
        const std::atomic<bool> never{false};
        const ScanResult scan = ScannerEngine::scan(tree.root(), AnalyzerSettings{}, never);
        QVERIFY(scan.success);
        QCOMPARE(scan.folders.size(), 3);

        SavedAnalysisSession session;
        session.folderAPath = tree.root();
        session.scannedNodesA = scan.folders;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.qvsession"));
        QString error;
        QVERIFY2(session.saveToFile(path, &error), qPrintable(error));
        const std::optional<SavedAnalysisSession> loaded = SavedAnalysisSession::loadFromFile(path, &error);
        QVERIFY2(loaded.has_value(), qPrintable(error));
        QCOMPARE(loaded->scannedNodesA.size(), 3);
        for (int i = 0; i < 3; ++i)
            compareFolders(loaded->scannedNodesA.at(i), scan.folders.at(i));

        // A byte that cannot be decoded appears in the text as the character 0xEF00 plus the byte:
        // 0xE9 becomes U+EFE9, and 0xFF becomes U+EFFF in the file name below.
        const QString e9 = QStringLiteral("caf") + QChar(0xEFE9);
        const auto cafe = std::find_if(loaded->scannedNodesA.cbegin(), loaded->scannedNodesA.cend(),
                                       [&](const FolderNode &node) { return node.relativePathFromRoot == e9; });
        QVERIFY(cafe != loaded->scannedNodesA.cend());
        // Encoding the loaded path has to restore the single byte 0xE9. If U+EFE9 were written out
        // as ordinary UTF-8, the path would name a folder that does not exist.
        QCOMPARE(platform::encodeFileName(cafe->path), tree.rootBytes() + "/caf\xe9");
        QStringList names;
        qint64 size = -1;
        // Lists the real folder through the path that came out of the session file, which is the
        // proof that a stored path still opens after loading.
        QVERIFY(platform::enumerateDirectoryFast(cafe->path, true, never, [&](platform::RawDirEntry &&entry) {
            names << entry.name;
            size = entry.size;
        }));
        QCOMPARE(names, QStringList{QStringLiteral("x") + QChar(0xEFFF) + QStringLiteral(".bin")});
        QCOMPARE(size, 3);
        QCOMPARE(cafe->descendantFiles.keys(), names);
    }

    // Unread folders and hard links are written only where they are, so the
    // files of ordinary scans keep their form; sessions without them read as none.
    void unreadCountAndLinksAreOptionalKeys()
    {
        SavedAnalysisSession session;
        FolderNode plain;
        FolderNode unread;
        unread.unreadFolderCount = 3;
        FileItem single = file(QStringLiteral("single.bin"), 1);
        FileItem linked = file(QStringLiteral("linked.bin"), 2);
        linked.hasOtherLinks = true;
        plain.descendantFiles.insert(single.name, single);
        unread.descendantFiles.insert(linked.name, linked);
        session.scannedNodesA = {plain, unread};

        const QJsonObject root = parseObject(session.toJson());
        const QJsonArray nodes = root.value(QLatin1String("scannedNodesA")).toArray();
        const QJsonObject plainObject = nodes.at(0).toObject();
        const QJsonObject unreadObject = nodes.at(1).toObject();
        // Checks for the missing key and not for a value of 0, because the point is that files
        // from ordinary scans do not gain new members.
        QVERIFY(!plainObject.contains(QLatin1String("unreadFolderCount")));
        QCOMPARE(unreadObject.value(QLatin1String("unreadFolderCount")), QJsonValue(3));
        const auto fileObject = [](const QJsonObject &folder, const QString &name) {
            return folder.value(QLatin1String("descendantFiles")).toObject().value(name).toObject();
        };
        QVERIFY(!fileObject(plainObject, single.name).contains(QLatin1String("hasOtherLinks")));
        QCOMPARE(fileObject(unreadObject, linked.name).value(QLatin1String("hasOtherLinks")), QJsonValue(true));

        // The plain folder has neither key in the JSON, so its comparison also proves that absence
        // reads back as 0 and false.
        const SavedAnalysisSession back = read(session.toJson());
        compareFolders(back.scannedNodesA.at(0), plain);
        compareFolders(back.scannedNodesA.at(1), unread);
    }

    void unreadCountAndLinksReading_data()
    {
        QTest::addColumn<QByteArray>("unreadValue");
        QTest::addColumn<QByteArray>("linksValue");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("links");
        // An empty byte array means that the key is left out of the JSON, not that it has an empty
        // value.
        QTest::newRow("absent") << QByteArray() << QByteArray() << 0 << false;
        QTest::newRow("set") << QByteArray("7") << QByteArray("true") << 7 << true;
        // Neither text is converted, and the fraction in the next row is refused as a whole
        // number. Both therefore read as 0, the same as a missing key.
        QTest::newRow("texts") << QByteArray("\"7\"") << QByteArray("\"true\"") << 0 << false;
        QTest::newRow("fraction and false") << QByteArray("2.5") << QByteArray("false") << 0 << false;
    }

    void unreadCountAndLinksReading()
    {
        QFETCH(QByteArray, unreadValue);
        QFETCH(QByteArray, linksValue);
        QFETCH(int, unread);
        QFETCH(bool, links);
        QByteArray fileMembers = "\"size\":1";
        if (!linksValue.isEmpty())
            fileMembers += ",\"hasOtherLinks\":" + linksValue;
        QByteArray folderMembers = "\"descendantFiles\":{\"f\":{" + fileMembers + "}}";
        if (!unreadValue.isEmpty())
            folderMembers += ",\"unreadFolderCount\":" + unreadValue;
        const SavedAnalysisSession session = read("{\"scannedNodesA\":[{" + folderMembers + "}]}");
        QCOMPARE(session.scannedNodesA.size(), 1);
        QCOMPARE(session.scannedNodesA.at(0).unreadFolderCount, unread);
        QCOMPARE(session.scannedNodesA.at(0).descendantFiles.value(QStringLiteral("f")).hasOtherLinks, links);
    }

    void saveAndLoad()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("analysis.qvsession"));

        SavedAnalysisSession session;
        FolderMatch match;
        match.folderA.path = QStringLiteral("/a");
        session.matches = {match};
        session.plannedActions.insert(match.id, FolderActionChoice::KeepBDeleteA);
        // The marker shows that success leaves the caller's error text alone, so an empty or
        // unchanged text is no sign of failure or success; the return value is.
        QString error = QStringLiteral("untouched");
        QVERIFY(session.saveToFile(path, &error));
        QCOMPARE(error, QStringLiteral("untouched"));

        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The file holds exactly the bytes of toJson(), with nothing added before or after them.
        QCOMPARE(stored.readAll(), session.toJson());
        stored.close();

        const std::optional<SavedAnalysisSession> loaded = SavedAnalysisSession::loadFromFile(path, &error);
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->matches.size(), 1);
        QCOMPARE(loaded->plannedActions.value(loaded->matches.at(0).id), FolderActionChoice::KeepBDeleteA);
        QCOMPARE(error, QStringLiteral("untouched"));

        // A file that does not exist reports what the file system said.
        const QString missing = dir.filePath(QStringLiteral("missing.qvsession"));
        // Opening the missing path with a plain QFile yields the system's message for this very
        // case, so the expected text fits the platform and its language.
        QFile probe(missing);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        QVERIFY(!SavedAnalysisSession::loadFromFile(missing, &error).has_value());
        QCOMPARE(error, probe.errorString());

        // A file that is not a session gives the reader's error.
        QFile junk(dir.filePath(QStringLiteral("junk.qvsession")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("[]");
        junk.close();
        QVERIFY(!SavedAnalysisSession::loadFromFile(junk.fileName(), &error).has_value());
        QCOMPARE(error, QStringLiteral("Invalid JSON root object."));

        // Missing parent folders are not created.
        error.clear();
        const QString nested = dir.filePath(QStringLiteral("no/such/folder/a.qvsession"));
        QVERIFY(!session.saveToFile(nested, &error));
        QVERIFY(!error.isEmpty());
        // Looks for the first missing folder on the way: if any part of the nested path had been
        // created, this one would exist.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    }

    // Only a regular file of at most 2 GiB is read: a device would fill the
    // memory and a FIFO would wait forever. The refusal names the path.
    void loadRefusesWhatIsNoSessionFile_data()
    {
        // A kind that begins with a slash is a path used as it is. The others are base names of
        // the entries that loadRefusesWhatIsNoSessionFile creates in its temporary folder.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // %1: the path

        QTest::newRow("endless device") << "/dev/zero" << "Not a regular file: %1";
        QTest::newRow("FIFO") << "fifo" << "Not a regular file: %1";
        // The link itself is harmless to open, but it leads to the FIFO, so the check has to look
        // at the target of the link.
        QTest::newRow("link to a FIFO") << "link" << "Not a regular file: %1";
        QTest::newRow("folder") << "folder" << "Not a regular file: %1";
        QTest::newRow("one byte over 2 GiB") << "huge" << "Session file larger than 2 GiB: %1";
    }

    void loadRefusesWhatIsNoSessionFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("fifo.qvsession"));
        QVERIFY(makeFifo(fifo));
        QVERIFY(QFile::link(fifo, dir.filePath(QStringLiteral("link.qvsession"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.qvsession")));
        {
            // Sparse: it takes no room on the disk.
            QFile huge(dir.filePath(QStringLiteral("huge.qvsession")));
            // 2 shifted left by 30 is 2 GiB, and one byte more, 2147483649, is the smallest size
            // that has to be refused.
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(2) << 30) + 1));
        }
        const QString path = kind.startsWith(QLatin1Char('/')) ? kind : dir.filePath(kind + QStringLiteral(".qvsession"));

        QString error;
        // Declared outside the lambda so that the result is still there after the guarded call has
        // returned.
        std::optional<SavedAnalysisSession> loaded;
        // Opening a FIFO for reading blocks until some process opens it for writing, which nobody
        // does here. The guard turns such a wait into a failed test instead of a run that hangs.
        QVERIFY2(finishesWithin(10, fifo, [&] { loaded = SavedAnalysisSession::loadFromFile(path, &error); }),
                 "loading waited on the path");
        QVERIFY(!loaded.has_value());
        QCOMPARE(error, message.arg(path));
    }

    // Saves a large session over a small valid one while writing is made to fail, then checks that
    // the old bytes are intact and no partial file lies beside them.
    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("analysis.qvsession"));
        const QByteArray old = "{\"version\": 1}\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }

        SavedAnalysisSession big;
        for (int i = 0; i < 50; ++i)
            big.scannedNodesA.append(FolderNode{});
        // Makes sure that the session is well above the 1024 bytes allowed below, otherwise the
        // save might succeed and the test would prove nothing.
        QVERIFY(big.toJson().size() > 4096);

        // The file-size limit makes the write fail halfway, as a full disk would
        // (and works when the tests run as root, unlike a read-only folder).
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the limit sends SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error that saveToFile() can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards without special rights.
        limited.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString error;
        const bool saved_ok = big.saveToFile(path, &error);
        // Limit and signal handler are restored before the first check. A failing QVERIFY returns
        // at once and would otherwise leave the 1024-byte limit in force for the remaining tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!saved_ok);
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // Hidden and system entries are listed as well, so a leftover temporary file would be
        // found even if its name starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("analysis.qvsession")});
    }

    // The session fits in memory buffers but not on the disk: the save fails
    // with the system's reason and the previous session stays whole.
    void saveOnFullDiskKeepsTheOldSession_data()
    {
        // The amount of space left for the save, in bytes. With none, the write fails from the
        // start; with one page, the beginning fits and the failure comes later.
        QTest::addColumn<qint64>("room");
        QTest::newRow("disk full") << qint64(0);
        QTest::newRow("room for the first page only") << SmallFileSystem::kPage;
    }

    void saveOnFullDiskKeepsTheOldSession()
    {
        QFETCH(qint64, room);
        SmallFileSystem disk;
        // Without the rights to mount, the test is skipped rather than failed.
        // failedSaveKeepsTheOldFile covers a similar case through the file-size limit and needs no
        // root.
        if (!disk.isMounted())
            QSKIP("mounting a tmpfs needs root");
        const QString path = disk.path(QStringLiteral("analysis.qvsession"));
        const QByteArray old = "{\"version\": 1}\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        // Has to follow the writing of the old session, which itself needs room on the disk.
        QVERIFY(disk.leaveRoom(room));

        SavedAnalysisSession session;
        for (int i = 0; i < 20; ++i)
            session.scannedNodesA.append(FolderNode{});
        // The session must be larger than one page, or it would fit into the space that the second
        // row leaves and the save would succeed.
        QVERIFY(session.toJson().size() > SmallFileSystem::kPage);
        QString error;
        QVERIFY(!session.saveToFile(path, &error));
        // The message must be the system's text for ENOSPC, so the user learns that the disk is
        // full and not merely that saving failed.
        QCOMPARE(error, qt_error_string(ENOSPC));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // Apart from the session, only the file that takes up the space may be there. The sort
        // order is given explicitly because the two lists are compared element by element.
        QCOMPARE(QDir(disk.root()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{QStringLiteral("analysis.qvsession"), QStringLiteral("filler-0")}));
    }
};

// Supplies a main() with a QCoreApplication and no GUI, so the tests run without a display. The
// moc output is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_SavedAnalysisSession)
#include "tst_savedanalysissession.moc"
