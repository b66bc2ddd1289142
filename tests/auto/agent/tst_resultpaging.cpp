/*
 * Checks how a long match list is cut into pages, how matches and summaries become compact JSON,
 * and how JSON arguments become analyzer settings. Paging takes two steps: resolvePagination()
 * turns a limit and a cursor into a window, and appendPaginatedMatches() copies that window of the
 * list into a result and adds the cursor for the next page. The two are tested apart, with the
 * second given windows filled in by hand. The records are built in memory, so no scan or file is
 * needed.
 */
#include "resultpaging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <limits>

using namespace qv;
using namespace qv::agent;

namespace {

// Parse errors pass silently and give an empty object, which then shows up as a failed comparison.
QJsonObject parseObject(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Each path ends in the position of its match, so a page can be checked for where in the list it
// was taken from.
QList<FolderMatch> numberedMatches(int count)
{
    QList<FolderMatch> matches;
    for (int i = 0; i < count; ++i) {
        FolderMatch match;
        match.folderA.path = QStringLiteral("/m/%1").arg(i);
        matches.append(match);
    }
    return matches;
}

} // namespace

class tst_ResultPaging : public QObject {
    Q_OBJECT
private slots:
    void pageWindow_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("windowLimit");
        QTest::addColumn<QString>("error");

        const QString badLimit = QStringLiteral("--limit must be a positive integer.");
        // The message quotes the cursor exactly as it was given.
        const auto badCursor = [](const char *cursor) {
            return QStringLiteral("Invalid cursor '%1': expected a non-negative integer offset.")
                .arg(QLatin1StringView(cursor));
        };
        // A limit of -1 means that none was given, and the window gets 50. Other negative numbers,
        // such as -7 below, are treated the same way; 0 is the value that is refused.
        QTest::newRow("defaults") << -1 << QString() << true << 0 << 50 << QString();
        QTest::newRow("limit 1") << 1 << QString() << true << 0 << 1 << QString();
        QTest::newRow("limit 500 kept") << 500 << QString() << true << 0 << 500 << QString();
        // A limit above 500 is lowered without an error, so a client may get fewer matches than it
        // asked for and has to go by the next cursor.
        QTest::newRow("limit 600 capped") << 600 << QString() << true << 0 << 500 << QString();
        QTest::newRow("negative limit is not given") << -7 << QString() << true << 0 << 50 << QString();
        // Both values are wrong, and the limit is the one reported. In failing rows the offset and
        // limit columns are mere fillers, because pageWindow() does not compare them.
        QTest::newRow("limit 0 before a bad cursor") << 0 << QStringLiteral("abc") << false << 0 << 50 << badLimit;
        QTest::newRow("cursor 0") << -1 << QStringLiteral("0") << true << 0 << 50 << QString();
        QTest::newRow("cursor 100") << 25 << QStringLiteral("100") << true << 100 << 25 << QString();
        // The largest int is still a valid offset. One more, in the last row, is refused as
        // malformed and does not wrap to a negative number.
        QTest::newRow("cursor int max") << -1 << QStringLiteral("2147483647") << true << 2147483647 << 50 << QString();
        QTest::newRow("negative cursor") << -1 << QStringLiteral("-1") << false << 0 << 50 << badCursor("-1");
        QTest::newRow("word cursor") << -1 << QStringLiteral("next") << false << 0 << 50 << badCursor("next");
        QTest::newRow("fractional cursor") << -1 << QStringLiteral("1.5") << false << 0 << 50 << badCursor("1.5");
        QTest::newRow("cursor beyond int") << -1 << QStringLiteral("2147483648") << false << 0 << 50
                                           << badCursor("2147483648");
    }

    void pageWindow()
    {
        QFETCH(int, limit);
        QFETCH(QString, cursor);
        ExecutionOptions options;
        options.limit = limit;
        options.cursor = cursor;
        const PageWindow window = resolvePagination(options);
        QTEST(window.ok, "ok");
        QTEST(window.error, "error");
        // The window's numbers are compared for accepted input alone.
        if (window.ok) {
            QTEST(window.offset, "offset");
            QTEST(window.limit, "windowLimit");
        }
    }

    void pageOfMatches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("returned");
        // A QJsonValue, because the next cursor is a string while more matches follow and null on
        // the last page.
        QTest::addColumn<QJsonValue>("nextCursor");

        QTest::newRow("first of 120") << 120 << 0 << 50 << 50 << QJsonValue(QStringLiteral("50"));
        // The next cursor is offset plus limit as long as that is below the count: 50 + 50 = 100
        // of 120. In the next row 100 + 50 = 150 passes the end, so the cursor is null.
        QTest::newRow("middle of 120") << 120 << 50 << 50 << 50 << QJsonValue(QStringLiteral("100"));
        QTest::newRow("last of 120") << 120 << 100 << 50 << 20 << QJsonValue(QJsonValue::Null);
        // The page ends exactly at the last match. The cursor must be null here, or a client would
        // fetch one more, empty page.
        QTest::newRow("exactly one page") << 50 << 0 << 50 << 50 << QJsonValue(QJsonValue::Null);
        QTest::newRow("past the end") << 120 << 500 << 50 << 0 << QJsonValue(QJsonValue::Null);
        QTest::newRow("at the end") << 120 << 120 << 50 << 0 << QJsonValue(QJsonValue::Null);
        QTest::newRow("nothing") << 0 << 0 << 50 << 0 << QJsonValue(QJsonValue::Null);
        QTest::newRow("largest page") << 1000 << 0 << 500 << 500 << QJsonValue(QStringLiteral("500"));
        // Offset plus limit does not fit into a 32-bit int. The far offset must give an empty
        // page, not a wrapped sum that looks like a valid position.
        QTest::newRow("far offset") << 3 << 2147483647 << 500 << 0 << QJsonValue(QJsonValue::Null);
    }

    void pageOfMatches()
    {
        QFETCH(int, count);
        QFETCH(int, offset);
        QFETCH(int, limit);
        QFETCH(int, returned);
        QFETCH(QJsonValue, nextCursor);

        PageWindow window;
        window.offset = offset;
        window.limit = limit;
        // Filled beforehand to show that paging adds to the result and leaves existing members
        // alone.
        QJsonObject result{{QStringLiteral("mode"), QStringLiteral("singleVolume")}};
        appendPaginatedMatches(result, numberedMatches(count), window);

        QCOMPARE(result.value("mode").toString(), QStringLiteral("singleVolume"));
        // Counts the whole list, not the page, so it stays the same from page to page.
        QCOMPARE(result.value("total_matches").toInteger(), count);
        QCOMPARE(result.value("returned_matches").toInteger(), returned);
        QCOMPARE(result.value("next_cursor"), nextCursor);
        const QJsonArray page = result.value("matches").toArray();
        QCOMPARE(page.size(), returned);
        // In the "far offset" row the page is empty, so offset + i is not computed there.
        for (int i = 0; i < page.size(); ++i)
            QCOMPARE(page.at(i).toObject().value("folder_a_path").toString(), QStringLiteral("/m/%1").arg(offset + i));
    }

    void matchJson()
    {
        FolderMatch match;
        // The id is written with braces here, and the JSON must give it without them.
        match.id = QUuid(QStringLiteral("{0b5c2c1e-7a7d-4f5e-9c1a-2b3c4d5e6f70}"));
        match.category = MatchCategory::SourceBIsSuperset;
        match.scope = MatchScope::InternalB;
        // Rounded to four decimals in the JSON: 0.123456 becomes 0.1235.
        match.similarityScore = 0.123456;
        match.folderA.path = QStringLiteral("/a/Photos");
        match.folderA.totalFilesCount = 3;
        // Above 4294967295, so a byte count squeezed into 32 bits would come out wrong.
        match.folderA.totalByteSize = 6000000000LL;
        match.folderB.path = QStringLiteral("/b/Photos");
        match.folderB.totalFilesCount = 4;
        match.folderB.totalByteSize = 6000000100LL;
        match.commonFilesCount = 3;
        match.commonByteSize = 6000000000LL;
        match.onlyInAFilesCount = 0;
        match.onlyInBFilesCount = 1;
        // Set although no key carries it: the list below has the file counts of one-sided files
        // but not their bytes.
        match.onlyInBByteSize = 100;
        match.modifiedFilesCount = 0;

        const QJsonObject json = matchToCompactJson(match);
        // keys() returns sorted names, so this list must stay in alphabetical order. The
        // comparison fails for a missing key and for an additional one.
        const QStringList keys{"category", "common_bytes", "common_files", "folder_a_bytes",
                               "folder_a_files", "folder_a_path", "folder_b_bytes", "folder_b_files",
                               "folder_b_path", "id", "modified_files", "only_in_a_files",
                               "only_in_b_files", "scope", "similarity"};
        QCOMPARE(json.keys(), keys);
        QCOMPARE(json.value("id").toString(), QStringLiteral("0b5c2c1e-7a7d-4f5e-9c1a-2b3c4d5e6f70"));
        QCOMPARE(json.value("category").toString(), QStringLiteral("sourceBIsSuperset"));
        QCOMPARE(json.value("scope").toString(), QStringLiteral("internalB"));
        QCOMPARE(json.value("similarity").toDouble(), 0.1235);
        QCOMPARE(json.value("folder_a_bytes").toInteger(), 6000000000LL);
        QCOMPARE(json.value("folder_b_bytes").toInteger(), 6000000100LL);
        QCOMPARE(json.value("folder_b_files").toInteger(), 4);
        QCOMPARE(json.value("only_in_b_files").toInteger(), 1);

        // Values outside the enums fall back to "diverged" and "crossVolume", so the JSON holds a
        // known name even then.
        match.category = static_cast<MatchCategory>(9);
        match.scope = static_cast<MatchScope>(9);
        const QJsonObject unknown = matchToCompactJson(match);
        QCOMPARE(unknown.value("category").toString(), QStringLiteral("diverged"));
        QCOMPARE(unknown.value("scope").toString(), QStringLiteral("crossVolume"));
    }

    void summaryJson()
    {
        // The numbers all differ, so two fields swapped in the conversion would be noticed. The
        // two byte totals in the billions do not fit into 32 bits.
        AnalysisSummary summary;
        summary.foldersScannedA = 1;
        summary.foldersScannedB = 2;
        summary.filesScannedA = 3;
        summary.filesScannedB = 4;
        summary.bytesScannedA = 5000000000LL;
        summary.bytesScannedB = 6;
        // Rounded to three decimals: 1.23449 becomes 1.234.
        summary.durationSeconds = 1.23449;
        summary.exactDuplicatesCount = 7;
        summary.sourceBSupersetCount = 8;
        summary.sourceASupersetCount = 9;
        summary.divergedCount = 10;
        summary.potentialReclaimableBytes = 9000000000LL;
        summary.crossVolumeMatchesCount = 11;
        summary.internalAMatchesCount = 12;
        summary.internalBMatchesCount = 13;
        // Has no counterpart in the expected object. Since whole objects are compared, adding a
        // key for it would fail.
        summary.usedParallelScan = true;

        const QJsonObject json = summaryToCompactJson(summary);
        const QJsonObject expected = parseObject(
            R"({"folders_scanned_a":1,"folders_scanned_b":2,"files_scanned_a":3,"files_scanned_b":4,
                "bytes_scanned_a":5000000000,"bytes_scanned_b":6,"duration_seconds":1.234,
                "exact_duplicates":7,"source_b_supersets":8,"source_a_supersets":9,"diverged":10,
                "reclaimable_bytes":9000000000,"cross_volume_matches":11,"internal_a_matches":12,
                "internal_b_matches":13})");
        QCOMPARE(json, expected);
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<int>("minFiles");
        QTest::addColumn<qint64>("minSize");
        QTest::addColumn<double>("similarity");
        QTest::addColumn<bool>("ignoreHidden");
        QTest::addColumn<bool>("sampleHashing");

        const qint64 maxSize = std::numeric_limits<qint64>::max();
        const int maxFiles = std::numeric_limits<int>::max();
        // With no arguments the settings are 2 files, 1024 bytes, a similarity of 0.5, hidden
        // files ignored and no sample hashing. The rows below repeat these values for whatever
        // they leave out.
        QTest::newRow("defaults") << QByteArray("{}") << 2 << qint64(1024) << 0.5 << true << false;
        QTest::newRow("all given")
            << QByteArray(R"({"min_files":5,"min_size_bytes":4096,"similarity_threshold":0.8,"ignore_hidden":false,"sample_hashing":true})")
            << 5 << qint64(4096) << 0.8 << false << true;
        // The fraction is cut off, not rounded: 4096.9 becomes 4096.
        QTest::newRow("size truncated") << QByteArray(R"({"min_size_bytes":4096.9})") << 2 << qint64(4096) << 0.5 << true << false;
        // 1e19 is above the largest qint64, about 9.22e18, and is held at that maximum. Converting
        // such a double directly is undefined in C++, so the range has to be checked before the
        // cast.
        QTest::newRow("size beyond 64 bits") << QByteArray(R"({"min_size_bytes":1e19})") << 2 << maxSize << 0.5 << true << false;
        QTest::newRow("size far beyond") << QByteArray(R"({"min_size_bytes":1e300})") << 2 << maxSize << 0.5 << true << false;
        // 2^53 fits a double exactly and must come through without the loss of a single byte.
        QTest::newRow("size 2^53") << QByteArray(R"({"min_size_bytes":9007199254740992})") << 2
                                   << qint64(9007199254740992LL) << 0.5 << true << false;
        // Held at the largest int, 2147483647. Cutting 10000000000 down to its low 32 bits would
        // give 1410065408 instead.
        QTest::newRow("files beyond 32 bits") << QByteArray(R"({"min_files":10000000000})") << maxFiles
                                              << qint64(1024) << 0.5 << true << false;
        QTest::newRow("files int max") << QByteArray(R"({"min_files":2147483647})") << maxFiles
                                       << qint64(1024) << 0.5 << true << false;
        QTest::newRow("fractional files") << QByteArray(R"({"min_files":2.5})") << 2 << qint64(1024) << 0.5 << true << false;
        // Values of the wrong kind are not converted: "9" is not read as 9 and 0 is not read as
        // false. Each setting keeps its default.
        QTest::newRow("wrong kinds")
            << QByteArray(R"({"min_files":"9","min_size_bytes":true,"similarity_threshold":"0.9","ignore_hidden":0,"sample_hashing":"yes"})")
            << 2 << qint64(1024) << 0.5 << true << false;
    }

    void settings()
    {
        QFETCH(QByteArray, args);
        const AnalyzerSettings settings = parseSettings(QJsonDocument::fromJson(args).object());
        QTEST(settings.minFilesThreshold, "minFiles");
        QTEST(settings.minSizeBytesThreshold, "minSize");
        QTEST(settings.similarityThreshold, "similarity");
        QTEST(settings.ignoreHiddenAndSystemFiles, "ignoreHidden");
        QTEST(settings.enableSampleHashing, "sampleHashing");
        // None of the arguments used here touches this setting, so it must be on in every row.
        QVERIFY(settings.parallelDistinctVolumes);
    }
};

QTEST_GUILESS_MAIN(tst_ResultPaging)
#include "tst_resultpaging.moc"
