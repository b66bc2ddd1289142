// scan_single and scan_compare run end to end through the built quorvel-cli
// on small folder trees made for each test.

#include "clirunner.h"
#include "fixturetree.h"
#include "lockedfolders.h"

#include <QJsonArray>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// A result without a "summary" object gives an empty object here, not a failure. The comparisons
// made on it then fail on their values.
QJsonObject summaryOf(const CliRun &run) { return run.object().value(QStringLiteral("summary")).toObject(); }
// A result without "matches" gives an empty array. Reading at(0) of that yields an undefined
// value, so tests that look at the first match fail on a comparison and do not crash.
QJsonArray matchesOf(const CliRun &run) { return run.object().value(QStringLiteral("matches")).toArray(); }

qint64 summaryValue(const CliRun &run, const char *key)
{
    // The default of -1 separates a key that is absent or not a whole number from a real zero.
    // Tests that expect 0 therefore also prove that the key is there.
    return summaryOf(run).value(QLatin1String(key)).toInteger(-1);
}

// Two backup roots under one folder. Across them: photos are exact copies,
// B's docs hold one file more (B is a superset), music differs in one size
// (diverged). Inside A, dupe1 and dupe2 are copies; inside B, twin1 and twin2.
void buildBackupPair(const FixtureTree &tree)
{
    // Both sides get the same names and sizes first: photos 1100 + 1200 + 1300 = 3600 bytes, docs
    // 2100 + 2200 = 4300, and two music files of 6300 together. The lines after the loop add the
    // differences. The tests below use these sums as literals, so changing a size here means
    // changing them too.
    for (const char *side : {"A", "B"}) {
        const QString s = QLatin1String(side);
        tree.addFile(s + "/photos/p1.jpg", 1100);
        tree.addFile(s + "/photos/p2.jpg", 1200);
        tree.addFile(s + "/photos/p3.jpg", 1300);
        tree.addFile(s + "/docs/d1.txt", 2100);
        tree.addFile(s + "/docs/d2.txt", 2200);
        tree.addFile(s + "/music/m1.ogg", 3100);
        tree.addFile(s + "/music/m2.ogg", 3200);
    }
    // B's docs now hold three files and 6600 bytes against A's two files and 4300. A has nothing
    // there that B lacks, which is what makes this pair a superset and not a divergence.
    tree.addFile("B/docs/d3.txt", 2300);
    tree.addFile("A/music/m3.ogg", 3300);
    // m3.ogg keeps its name but has 3999 bytes against 3300 in A, so it counts as one modified
    // file. The music folders come to 9600 bytes in A and 10299 in B.
    tree.addFile("B/music/m3.ogg", 3999);
    // Each copy holds 1500 + 1600 = 3100 bytes. These names and sizes occur nowhere in B, so the
    // two folders can pair up only with each other, inside A.
    for (const char *copy : {"A/dupe1", "A/dupe2"}) {
        tree.addFile(QLatin1String(copy) + "/q1.bin", 1500);
        tree.addFile(QLatin1String(copy) + "/q2.bin", 1600);
    }
    // Each twin holds 1700 + 1800 = 3500 bytes. The total differs from that of the dupe folders,
    // so a reclaimable sum shows which side's copy was counted.
    for (const char *copy : {"B/twin1", "B/twin2"}) {
        tree.addFile(QLatin1String(copy) + "/t1.bin", 1700);
        tree.addFile(QLatin1String(copy) + "/t2.bin", 1800);
    }
}

// Root runs the command as the user 65534, for whom permissions apply.
bool canRunUnprivileged()
{
    // Both conditions are needed: switching to another user takes root, and setpriv must be found
    // on the PATH. Tests that depend on folder permissions skip themselves when this is false.
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

} // namespace

// Each test builds its own folders, starts the command as a separate process and checks the exit
// code, standard error and the JSON result, so no test depends on what another left behind. A slot
// whose name ends in _data supplies the rows for the slot of the same name without that ending.
// Tests that need another user or a second device skip where the machine cannot offer them.
class tst_ScanCommands : public QObject {
    Q_OBJECT
private slots:
    void singleVolumeFindsInternalDuplicate()
    {
        FixtureTree tree;
        // Folders a and b get the same two names and sizes, 1100 + 1200 = 2300 bytes each, and so
        // form the one expected pair.
        tree.addFile("a/f1.bin", 1100);
        tree.addFile("a/f2.bin", 1200);
        tree.addFile("b/f1.bin", 1100);
        tree.addFile("b/f2.bin", 1200);
        tree.addFile("c/g1.bin", 1300); // one file: below the default threshold

        const CliRun run = runAgentCommand("scan_single", {{"path", tree.root()}});
        QCOMPARE(run.exitCode, 0);
        // The whole of standard error is compared, so an additional line, such as a warning about
        // an unread folder, would fail the test.
        QCOMPARE(run.err, QByteArray("Scanning " + tree.root().toUtf8() + "\n"));
        QCOMPARE(run.object().value("mode").toString(), QStringLiteral("singleVolume"));
        QCOMPARE(run.object().value("path").toString(), tree.root());
        QCOMPARE(run.object().value("total_matches").toInt(), 1);
        QCOMPARE(run.object().value("returned_matches").toInt(), 1);
        // isNull() is false for an absent key, so this demands a next_cursor that is present and
        // null.
        QVERIFY(run.object().value("next_cursor").isNull());

        const QJsonObject summary = summaryOf(run);
        // keys() returns the names in sorted order, so this list must stay alphabetical. The
        // fields for source B belong to it even when a single volume is scanned; a new summary
        // field has to be added here.
        const QStringList summaryKeys{"bytes_scanned_a", "bytes_scanned_b", "cross_volume_matches", "diverged",
                                      "duration_seconds", "exact_duplicates", "files_scanned_a", "files_scanned_b",
                                      "folders_scanned_a", "folders_scanned_b", "internal_a_matches",
                                      "internal_b_matches", "reclaimable_bytes", "source_a_supersets",
                                      "source_b_supersets"};
        QCOMPARE(summary.keys(), summaryKeys);
        // The root counts as a folder too: root, a, b and c make 4.
        QCOMPARE(summaryValue(run, "folders_scanned_a"), 4);
        QCOMPARE(summaryValue(run, "folders_scanned_b"), 0);
        QCOMPARE(summaryValue(run, "files_scanned_a"), 5);
        QCOMPARE(summaryValue(run, "bytes_scanned_a"), 2300 + 2300 + 1300);
        QCOMPARE(summaryValue(run, "exact_duplicates"), 1);
        QCOMPARE(summaryValue(run, "internal_a_matches"), 1);
        QCOMPARE(summaryValue(run, "cross_volume_matches"), 0);
        // Removing one of the two copies frees 2300 bytes; the pair is not counted twice.
        QCOMPARE(summaryValue(run, "reclaimable_bytes"), 2300);

        const QJsonObject match = matchesOf(run).at(0).toObject();
        // The number of fields is part of the format being checked, so adding a field to a match
        // changes this number.
        QCOMPARE(match.size(), 15);
        QCOMPARE(match.value("category").toString(), QStringLiteral("exactDuplicate"));
        QCOMPARE(match.value("scope").toString(), QStringLiteral("internalA"));
        QCOMPARE(match.value("similarity").toDouble(), 1.0);
        // A UUID written with hyphens and without braces has 32 hexadecimal digits and 4 hyphens,
        // 36 characters in all.
        QCOMPARE(match.value("id").toString().size(), 36);
        // Either copy may be reported as folder A, so the two paths are compared as a set, without
        // regard to order.
        const QSet<QString> pair{match.value("folder_a_path").toString(), match.value("folder_b_path").toString()};
        // The additional parentheses keep the preprocessor from taking the comma inside the braces
        // as a separator between macro arguments.
        QCOMPARE(pair, (QSet<QString>{tree.path("a"), tree.path("b")}));
        QCOMPARE(match.value("folder_a_files").toInt(), 2);
        QCOMPARE(match.value("folder_b_bytes").toInteger(), 2300);
        QCOMPARE(match.value("common_files").toInt(), 2);
        QCOMPARE(match.value("common_bytes").toInteger(), 2300);
    }

    void singleVolumeDotIsTheWorkingDirectory()
    {
        FixtureTree tree;
        tree.addFile("only/one.bin", 10);
        // The last argument is the working directory of the process. The "." must be resolved
        // against it, and the result must report the absolute root in place of the dot.
        const CliRun run = runAgentCommand("scan_single", {{"path", "."}}, {}, tree.root());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.object().value("path").toString(), tree.root());
        QCOMPARE(run.object().value("total_matches").toInt(), 0);
        QCOMPARE(run.object().value("matches").toArray().size(), 0);
        QVERIFY(run.object().value("next_cursor").isNull());
    }

    void refusals_data()
    {
        // The rows use paths relative to the fixture's root, which is the working directory of the
        // run. Where a row breaks two rules at once, the expected code fixes which check comes
        // first.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // "@" stands for the fixture's root
        QTest::addColumn<QString>("hint");

        const QString notFoundHint = "Provide an existing directory path in 'path'.";
        const QString pagingHint = "Use positive --limit and non-negative integer --cursor.";
        // The folder "gone" does not exist, yet the message is expected to show @/missing. The
        // path is thus made absolute and shortened as text, without looking up its parts on disk.
        QTest::newRow("relative path missing") << "scan_single" << QJsonObject{{"path", "gone/../missing"}}
                                               << QStringList() << 4 << "PATH_NOT_FOUND"
                                               << "Directory not found: @/missing" << notFoundHint;
        // The path exists but is a file; it gets the same code and message as one that does not
        // exist.
        QTest::newRow("path is a file") << "scan_single" << QJsonObject{{"path", "A/photos/p1.jpg"}} << QStringList()
                                        << 4 << "PATH_NOT_FOUND" << "Directory not found: @/A/photos/p1.jpg"
                                        << notFoundHint;
        // Both the cursor and the path are wrong here. Exit code 2, not 4, shows that paging is
        // checked before the path.
        QTest::newRow("cursor before path") << "scan_single" << QJsonObject{{"path", "missing"}}
                                            << QStringList{"--cursor", "-1"} << 2 << "INVALID_PAGINATION"
                                            << "Invalid cursor '-1': expected a non-negative integer offset."
                                            << pagingHint;
        QTest::newRow("both sources missing: A reported")
            << "scan_compare" << QJsonObject{{"path_a", "noA"}, {"path_b", "noB"}} << QStringList() << 4
            << "PATH_NOT_FOUND" << "Source A directory not found: @/noA" << "Verify 'path_a' exists and is a directory.";
        // Source A exists in the fixture, so the check gets as far as B. The leading "./" is gone
        // from the path in the message.
        QTest::newRow("source B missing") << "scan_compare" << QJsonObject{{"path_a", "A"}, {"path_b", "./noB"}}
                                          << QStringList() << 4 << "PATH_NOT_FOUND"
                                          << "Source B directory not found: @/noB"
                                          << "Verify 'path_b' exists and is a directory.";
        QTest::newRow("compare cursor before paths")
            << "scan_compare" << QJsonObject{{"path_a", "noA"}, {"path_b", "noB"}} << QStringList{"--cursor", "x"} << 2
            << "INVALID_PAGINATION" << "Invalid cursor 'x': expected a non-negative integer offset." << pagingHint;
    }

    void refusals()
    {
        // The names and types given to QFETCH must match the columns declared in refusals_data,
        // otherwise the test stops at run time.
        QFETCH(QString, command);
        QFETCH(QJsonObject, args);
        QFETCH(QStringList, flags);
        QFETCH(int, exitCode);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, hint);

        FixtureTree tree;
        buildBackupPair(tree);
        const CliRun run = runAgentCommand(command, args, flags, tree.root());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.errorCode(), code);
        // The root differs from run to run, so it is put in place of "@" only now. QFETCH made
        // message a local variable, so changing it leaves the table's row as it was.
        QCOMPARE(run.errorMessage(), message.replace(QLatin1Char('@'), tree.root()));
        QCOMPARE(run.error().value("hint").toString(), hint);
        QCOMPARE(run.err, QByteArray()); // refused before any scan started
    }

    void dualComparisonSortsExactSupersetDiverged()
    {
        FixtureTree tree;
        buildBackupPair(tree);
        const CliRun run = runAgentCommand("scan_compare", {{"path_a", tree.path("A")}, {"path_b", tree.path("B")}});
        QCOMPARE(run.exitCode, 0);
        // Both roots lie in the same fixture and so on one device, which is why the scans are
        // expected to run one after the other.
        QCOMPARE(run.err, QByteArray("Scanning A then B sequentially (same physical volume)\n"));
        QCOMPARE(run.object().value("mode").toString(), QStringLiteral("dualVolume"));
        QCOMPARE(run.object().value("path_a").toString(), tree.path("A"));
        QCOMPARE(run.object().value("path_b").toString(), tree.path("B"));
        // Here and on the next line the default is the opposite of the expected value, so an
        // absent key fails and cannot pass by luck.
        QCOMPARE(run.object().value("same_physical_volume").toBool(false), true);
        QCOMPARE(run.object().value("used_parallel_scan").toBool(true), false);

        // Six folders on each side: the root, photos, docs, music and the two internal copies.
        QCOMPARE(summaryValue(run, "folders_scanned_a"), 6);
        QCOMPARE(summaryValue(run, "folders_scanned_b"), 6);
        QCOMPARE(summaryValue(run, "files_scanned_a"), 12);
        QCOMPARE(summaryValue(run, "files_scanned_b"), 13);
        // The terms are photos, docs, music and the two internal copies, 23700 bytes in A. The
        // next line has the same order for B and gives 27499.
        QCOMPARE(summaryValue(run, "bytes_scanned_a"), 3600 + 4300 + 9600 + 3100 + 3100);
        QCOMPARE(summaryValue(run, "bytes_scanned_b"), 3600 + 6600 + 10299 + 3500 + 3500);
        QCOMPARE(summaryValue(run, "exact_duplicates"), 1);
        QCOMPARE(summaryValue(run, "source_b_supersets"), 1);
        QCOMPARE(summaryValue(run, "source_a_supersets"), 0);
        QCOMPARE(summaryValue(run, "diverged"), 1);
        // One match each for photos, docs and music; the two roots are not reported as a further
        // pair.
        QCOMPARE(summaryValue(run, "cross_volume_matches"), 3);
        // The dupe and twin folders exist in this fixture, but matches inside one source are left
        // out unless they are asked for.
        QCOMPARE(summaryValue(run, "internal_a_matches"), 0);
        QCOMPARE(summaryValue(run, "internal_b_matches"), 0);
        // B's copy of photos, plus what docs have in common.
        QCOMPARE(summaryValue(run, "reclaimable_bytes"), 3600 + 4300);

        // The order of the array is checked as well: exact duplicate first, then superset, then
        // diverged.
        const QJsonArray matches = matchesOf(run);
        QCOMPARE(matches.size(), 3);
        const QJsonObject exact = matches.at(0).toObject();
        QCOMPARE(exact.value("category").toString(), QStringLiteral("exactDuplicate"));
        QCOMPARE(exact.value("scope").toString(), QStringLiteral("crossVolume"));
        QCOMPARE(exact.value("folder_a_path").toString(), tree.path("A/photos"));
        QCOMPARE(exact.value("folder_b_path").toString(), tree.path("B/photos"));

        const QJsonObject superset = matches.at(1).toObject();
        QCOMPARE(superset.value("category").toString(), QStringLiteral("sourceBIsSuperset"));
        QCOMPARE(superset.value("folder_a_path").toString(), tree.path("A/docs"));
        QCOMPARE(superset.value("folder_b_files").toInt(), 3);
        QCOMPARE(superset.value("common_files").toInt(), 2);
        QCOMPARE(superset.value("common_bytes").toInteger(), 4300);
        QCOMPARE(superset.value("only_in_a_files").toInt(), 0);
        QCOMPARE(superset.value("only_in_b_files").toInt(), 1);
        QCOMPARE(superset.value("modified_files").toInt(), 0);
        // Two of three distinct files are shared: 2 / 3, rounded to four decimals. A ratio by
        // bytes would give 4300 / 6600, about 0.6515. QCOMPARE allows doubles only a tiny relative
        // difference, so an unrounded 0.66666... would fail too.
        QCOMPARE(superset.value("similarity").toDouble(), 0.6667);

        const QJsonObject diverged = matches.at(2).toObject();
        QCOMPARE(diverged.value("category").toString(), QStringLiteral("diverged"));
        QCOMPARE(diverged.value("folder_b_path").toString(), tree.path("B/music"));
        // m3.ogg is on both sides with different sizes and counts as modified, while m1.ogg and
        // m2.ogg are the two common files.
        QCOMPARE(diverged.value("modified_files").toInt(), 1);
        QCOMPARE(diverged.value("common_files").toInt(), 2);

        // Paging: two matches, then the third from the returned cursor.
        const QJsonObject args{{"path_a", tree.path("A")}, {"path_b", tree.path("B")}};
        // Each page comes from a new process that scans again, so paging works only if both runs
        // put the matches in the same order.
        const CliRun first = runAgentCommand("scan_compare", args, {"--limit", "2"});
        QCOMPARE(first.object().value("returned_matches").toInt(), 2);
        QCOMPARE(first.object().value("total_matches").toInt(), 3);
        // The cursor is an offset sent as a string. A JSON number would make toString() return an
        // empty string and fail here.
        QCOMPARE(first.object().value("next_cursor").toString(), QStringLiteral("2"));
        const CliRun second = runAgentCommand("scan_compare", args, {"--limit", "2", "--cursor", "2"});
        QCOMPARE(second.object().value("returned_matches").toInt(), 1);
        QVERIFY(second.object().value("next_cursor").isNull());
        QCOMPARE(matchesOf(second).at(0).toObject().value("category").toString(), QStringLiteral("diverged"));
    }

    void intraVolumeMatches_data()
    {
        // The column holds a QJsonValue so that one row can carry "undefined", meaning no argument
        // at all, beside true and false.
        QTest::addColumn<QJsonValue>("include");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("exact");
        QTest::addColumn<int>("internalA");
        QTest::addColumn<int>("internalB");
        QTest::addColumn<qint64>("reclaimable");

        // 7900 is the 3600 bytes of photos plus the 4300 bytes that docs have in common. This row
        // and the next expect the same figures, so false is also the default.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 3 << 1 << 0 << 0 << qint64(7900);
        QTest::newRow("false") << QJsonValue(false) << 3 << 1 << 0 << 0 << qint64(7900);
        // Adds dupe2 (3100 bytes) inside A and twin2 (3500 bytes) inside B.
        QTest::newRow("true") << QJsonValue(true) << 5 << 3 << 1 << 1 << qint64(7900 + 3100 + 3500);
    }

    void intraVolumeMatches()
    {
        QFETCH(QJsonValue, include);
        QFETCH(int, total);
        QFETCH(int, exact);
        QFETCH(int, internalA);
        QFETCH(int, internalB);
        QFETCH(qint64, reclaimable);

        FixtureTree tree;
        buildBackupPair(tree);
        QJsonObject args{{"path_a", tree.path("A")}, {"path_b", tree.path("B")}};
        // The "absent" row leaves the key out of the request altogether, which tests the command's
        // own default.
        if (!include.isUndefined())
            args.insert("include_intra_volume", include);
        const CliRun run = runAgentCommand("scan_compare", args);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.object().value("total_matches").toInt(), total);
        QCOMPARE(summaryValue(run, "exact_duplicates"), exact);
        QCOMPARE(summaryValue(run, "cross_volume_matches"), 3);
        QCOMPARE(summaryValue(run, "internal_a_matches"), internalA);
        QCOMPARE(summaryValue(run, "internal_b_matches"), internalB);
        QCOMPARE(summaryValue(run, "reclaimable_bytes"), reclaimable);

        QSet<QString> internalPairs;
        // Collects the pairs found inside one source, each with its scope, so that an A pair
        // reported under B's scope would not match.
        for (const QJsonValue &value : matchesOf(run)) {
            const QJsonObject match = value.toObject();
            const QString scope = match.value("scope").toString();
            if (scope == QLatin1String("crossVolume"))
                continue;
            QCOMPARE(match.value("category").toString(), QStringLiteral("exactDuplicate"));
            const QString a = match.value("folder_a_path").toString();
            const QString b = match.value("folder_b_path").toString();
            // The smaller path goes first, so the text is the same whichever copy was reported as
            // folder A. The expected texts below are in that order as well: dupe1 before dupe2,
            // twin1 before twin2.
            internalPairs.insert(scope + ":" + qMin(a, b) + "|" + qMax(a, b));
        }
        QSet<QString> expected;
        if (internalA)
            expected.insert("internalA:" + tree.path("A/dupe1") + "|" + tree.path("A/dupe2"));
        if (internalB)
            expected.insert("internalB:" + tree.path("B/twin1") + "|" + tree.path("B/twin2"));
        // When nothing internal is expected, both sets must be empty. A pair listed twice would
        // vanish in the set, but the total checked above would catch it.
        QCOMPARE(internalPairs, expected);
    }

    void unreadFoldersAreNamedOnStandardError()
    {
        if (!canRunUnprivileged())
            QSKIP("needs root and setpriv to scan as an unprivileged user");
        FixtureTree tree;
        for (const QString side : {"A", "B"}) {
            tree.addFile(side + "/photos/p1.jpg", 1100);
            tree.addFile(side + "/photos/p2.jpg", 1200);
        }
        tree.addFile("A/locked/kept.bin", 5000);
        tree.addFile("B/locked/other.bin", 5000);
        tree.addFile("B/more/locked/deep.bin", 5000);
        // The locks are declared after the tree and so are destroyed before it, while the folders
        // are still there.
        const LockedFolders locks(tree, {tree.path("A/locked"), tree.path("B/locked"), tree.path("B/more/locked")});

        // A folder that cannot be read does not fail the scan: the exit code stays 0 and the gap
        // is reported on standard error.
        const CliRun single = runAgentCommandUnprivileged("scan_single", {{"path", tree.path("A")}});
        QCOMPARE(single.exitCode, 0);
        // contains() leaves room for other text on standard error, but the two lines must follow
        // each other directly.
        QVERIFY2(single.err.contains("Scanning " + tree.path("A").toUtf8() + "\n1 folder could not be read, so what it "
                                     "holds is unknown: " + tree.path("A/locked").toUtf8() + "\n"),
                 single.err.constData());
        // Only the two photos are counted; the file in the locked folder adds nothing to the
        // totals.
        QCOMPARE(summaryValue(single, "files_scanned_a"), 2);

        const CliRun both = runAgentCommandUnprivileged("scan_compare", {{"path_a", tree.path("A")}, {"path_b", tree.path("B")}});
        QCOMPARE(both.exitCode, 0);
        // Each source has its own line. A's uses the singular for one folder; B's uses the plural,
        // with the paths joined by a comma, B/locked first.
        QVERIFY2(both.err.contains("1 folder could not be read, so what it holds is unknown: "
                                   + tree.path("A/locked").toUtf8() + "\n"),
                 both.err.constData());
        QVERIFY2(both.err.contains("2 folders could not be read, so what they hold is unknown: "
                                   + tree.path("B/locked").toUtf8() + ", " + tree.path("B/more/locked").toUtf8() + "\n"),
                 both.err.constData());
        // The two roots differ only inside folders nobody could read: not an exact copy.
        for (const QJsonValue &value : matchesOf(both)) {
            const QJsonObject match = value.toObject();
            // Only an exact match that has the root of A as its first folder is ruled out. The
            // photos folders were read completely and may still be reported as exact copies.
            QVERIFY(!(match.value("category").toString() == QStringLiteral("exactDuplicate")
                      && match.value("folder_a_path").toString() == tree.path("A")));
        }
    }

    void unreadableRootFailsNamingIt()
    {
        if (!canRunUnprivileged())
            QSKIP("needs root and setpriv to scan as an unprivileged user");
        FixtureTree tree;
        tree.addFile("volume/data.bin", 100);
        // Here the root itself is locked, so there is nothing to scan and the command fails,
        // unlike with a locked folder further down.
        const LockedFolders locks(tree, {tree.path("volume")});
        const CliRun run = runAgentCommandUnprivileged("scan_single", {{"path", tree.path("volume")}});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errorCode(), QStringLiteral("SCAN_FAILED"));
        QCOMPARE(run.errorMessage(), "Selected folder cannot be read: " + tree.path("volume"));
    }

    // Two copies whose folders named in Latin-1 hold different files: once
    // such folders listed as empty and the copies came out as exact duplicates.
    void copiesDifferingInsideALatin1FolderAreNoDuplicates()
    {
        FixtureTree tree;
        for (const char *side : {"A", "B"})
            tree.addFile(QLatin1String(side) + "/common.bin", 3000);
        // The name is given as raw bytes because \xe9 followed by a slash is not valid UTF-8. The
        // two files have the same size and differ in name only. The result is checked so that a
        // file system refusing such names shows up here and not as a wrong count.
        QVERIFY(tree.addFileBytes("A/caf\xe9/x.bin", 2000));
        QVERIFY(tree.addFileBytes("B/caf\xe9/y.bin", 2000));
        const CliRun run = runAgentCommand("scan_compare", {{"path_a", tree.path("A")}, {"path_b", tree.path("B")}});
        QCOMPARE(run.exitCode, 0);
        // The count is common.bin plus the file in the Latin-1 folder. It would be 1 if that
        // folder were listed as empty.
        QCOMPARE(summaryValue(run, "files_scanned_a"), 2);
        QCOMPARE(summaryValue(run, "files_scanned_b"), 2);
        QCOMPARE(summaryValue(run, "exact_duplicates"), 0);
        QCOMPARE(summaryValue(run, "reclaimable_bytes"), 0);
        for (const QJsonValue &match : matchesOf(run))
            QVERIFY(match.toObject().value("category").toString() != QStringLiteral("exactDuplicate"));
    }

    void distinctDevicesScanInParallel()
    {
        // The word struct is required because a function called stat hides the type of the same
        // name.
        struct stat shm {};
        struct stat disk {};
        // Two paths are on different devices when st_dev differs. If either lookup fails or the
        // numbers are equal, the parallel case cannot be set up and the test is skipped.
        if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(QDir::tempPath()).constData(), &disk) != 0
            || shm.st_dev == disk.st_dev) {
            QSKIP("/dev/shm is not a separate device from the temporary folder");
        }
        // QTemporaryDir replaces the X characters with random ones and removes the folder when the
        // test ends.
        QTemporaryDir memoryRoot(QStringLiteral("/dev/shm/qv-scan-XXXXXX"));
        QVERIFY(memoryRoot.isValid());
        FixtureTree diskTree;
        // Both roots receive x/one.bin and x/two.bin with 600 bytes each. The QFile objects end
        // with each turn of the loop, so the files are closed before the scan starts.
        for (const QString &root : {memoryRoot.path(), diskTree.root()}) {
            QDir().mkpath(root + "/x");
            QFile a(root + "/x/one.bin");
            QFile b(root + "/x/two.bin");
            QVERIFY(a.open(QIODevice::WriteOnly) && a.resize(600));
            QVERIFY(b.open(QIODevice::WriteOnly) && b.resize(600));
        }

        const CliRun run = runAgentCommand("scan_compare", {{"path_a", memoryRoot.path()}, {"path_b", diskTree.root()}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray("Scanning A and B in parallel (distinct volumes)\n"));
        QCOMPARE(run.object().value("same_physical_volume").toBool(true), false);
        QCOMPARE(run.object().value("used_parallel_scan").toBool(false), true);
        // Both scans delivered: the two roots are exact copies of each other.
        QCOMPARE(run.object().value("total_matches").toInt(), 1);
        // The total of 1 means that the roots are reported as one pair and the x folders inside
        // them are not listed as a second one. As the sources are separate, the order is fixed:
        // path_a is folder A.
        const QJsonObject match = matchesOf(run).at(0).toObject();
        QCOMPARE(match.value("folder_a_path").toString(), memoryRoot.path());
        QCOMPARE(match.value("folder_b_path").toString(), diskTree.root());
        QCOMPARE(summaryValue(run, "files_scanned_a"), 2);
        QCOMPARE(summaryValue(run, "files_scanned_b"), 2);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// is included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_ScanCommands)
#include "tst_scancommands.moc"
