// Duplicates inside one tree, and the comprehensive comparison that joins
// the cross-volume pass with one internal pass per source.

#include "comparisonengine.h"

#include "bindmount.h"
#include "fixturetree.h"
#include "syntheticfolders.h"

#include <QtTest>

using namespace qv;

// Lets MatchScope travel as a test-data column through QTest::addColumn and QFETCH in the
// reclaimable-space rows. The macro has to stand in the global namespace, hence the full
// qualification in spite of the using directive above.
Q_DECLARE_METATYPE(qv::MatchScope)

namespace {

// Compares two summaries field by field, so that a failure names the field that differs. A failing
// QCOMPARE returns from this helper and not from the test that called it: the test is marked
// failed but runs on. Code after a call must therefore not rely on the summaries being equal. A
// field added to AnalysisSummary goes unchecked until it gets a line here.
void compareSummaries(const AnalysisSummary &actual, const AnalysisSummary &expected)
{
    QCOMPARE(actual.foldersScannedA, expected.foldersScannedA);
    QCOMPARE(actual.foldersScannedB, expected.foldersScannedB);
    QCOMPARE(actual.filesScannedA, expected.filesScannedA);
    QCOMPARE(actual.filesScannedB, expected.filesScannedB);
    QCOMPARE(actual.bytesScannedA, expected.bytesScannedA);
    QCOMPARE(actual.bytesScannedB, expected.bytesScannedB);
    QCOMPARE(actual.durationSeconds, expected.durationSeconds);
    QCOMPARE(actual.exactDuplicatesCount, expected.exactDuplicatesCount);
    QCOMPARE(actual.sourceBSupersetCount, expected.sourceBSupersetCount);
    QCOMPARE(actual.sourceASupersetCount, expected.sourceASupersetCount);
    QCOMPARE(actual.divergedCount, expected.divergedCount);
    QCOMPARE(actual.potentialReclaimableBytes, expected.potentialReclaimableBytes);
    QCOMPARE(actual.crossVolumeMatchesCount, expected.crossVolumeMatchesCount);
    QCOMPARE(actual.internalAMatchesCount, expected.internalAMatchesCount);
    QCOMPARE(actual.internalBMatchesCount, expected.internalBMatchesCount);
    QCOMPARE(actual.usedParallelScan, expected.usedParallelScan);
}

// Source A: copies x and x2, and 'misc'; Source B: 'misc' diverged from A's,
// and copies d1 and d2. One cross-volume match (misc, diverged) and one
// internal exact duplicate per side.
struct TwoSources {
    SyntheticTree a{QStringLiteral("A")};
    SyntheticTree b{QStringLiteral("B")};

    TwoSources()
    {
        // x and x2 hold the same two 600-byte files and are given the same third argument, which
        // is how the synthetic tests here build an exact copy. Removing one of the two would free
        // 1200 bytes.
        a.add(QStringLiteral("x"), sameSize({"p", "q"}, 600), QStringLiteral("X"));
        a.add(QStringLiteral("x2"), sameSize({"p", "q"}, 600), QStringLiteral("X"));
        // The two misc folders share three 200-byte files, and each has a 900-byte file that the
        // other lacks. Neither contains the other, so the pair counts as diverged and adds nothing
        // to the reclaimable bytes.
        a.add(QStringLiteral("misc"), {{"k1", 200}, {"k2", 200}, {"k3", 200}, {"a1", 900}});
        b.add(QStringLiteral("misc"), {{"k1", 200}, {"k2", 200}, {"k3", 200}, {"b1", 900}});
        b.add(QStringLiteral("d1"), sameSize({"r", "s"}, 600), QStringLiteral("D"));
        b.add(QStringLiteral("d2"), sameSize({"r", "s"}, 600), QStringLiteral("D"));
        // The totals are set by hand and must follow any change to the folders above: 2 + 2 + 4
        // files make 8, and 1200 + 1200 + 1500 bytes make 3900. The comprehensive tests expect
        // these numbers back as the files and bytes scanned.
        a.root().totalFilesCount = 8;
        a.root().totalByteSize = 3900;
        b.root().totalFilesCount = 8;
        b.root().totalByteSize = 3900;
    }
};

} // namespace

// Each slot builds a tree, runs the engine on its folder list and checks the matches and the
// summary. SyntheticTree supplies folder nodes whose totals and inode numbers a test can set
// directly; FixtureTree puts real files on disk, which scanned() then turns into such a list.
class tst_ComparisonEngineSingleVolume : public QObject {
    Q_OBJECT
private slots:
    void siblingCopiesSubsumeTheirSubfolders()
    {
        FixtureTree tree;
        for (const char *folder : {"a/c", "b/c"}) {
            tree.addFile(QString::fromLatin1(folder) + QStringLiteral("/one.bin"), 1000);
            tree.addFile(QString::fromLatin1(folder) + QStringLiteral("/two.bin"), 1000);
        }
        // The root counts as a folder too: root, a, a/c, b and b/c make the five.
        const auto folders = scanned(tree.root());
        QCOMPARE(folders.size(), 5);
        const ComparisonResult result = ComparisonEngine().compareSingleVolume(folders, 1.5, MatchScope::InternalA);
        QCOMPARE(result.matches.size(), 1);
        const FolderMatch &match = result.matches[0];
        // Compared as a set because the order of the two folders in the match is not part of what
        // is tested. The pair a/c and b/c must not show up as a second match, since the match of a
        // and b already covers it.
        QCOMPARE((QSet<QString>{match.folderA.relativePathFromRoot, match.folderB.relativePathFromRoot}),
                 (QSet<QString>{"a", "b"}));
        QCOMPARE(match.category, MatchCategory::ExactDuplicate);
        QCOMPARE(match.scope, MatchScope::InternalA);

        // Fields that are not set here keep their defaults, so the comparison also proves that a
        // pass with scope InternalA leaves the B side and the cross-volume count alone. The
        // reclaimable 2000 bytes are one of the two copies, two files of 1000 bytes.
        AnalysisSummary expected;
        expected.foldersScannedA = 5;
        expected.filesScannedA = 4;
        expected.bytesScannedA = 4000;
        expected.durationSeconds = 1.5;
        expected.exactDuplicatesCount = 1;
        expected.potentialReclaimableBytes = 2000;
        expected.internalAMatchesCount = 1;
        compareSummaries(result.summary, expected);
    }

    // The first copy gathers the others; a pair whose two folders are
    // already matched is not made.
    // Every copy but one could go: 1200 bytes each.
    void copiesInOneVolume_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<qint64>("reclaimable");
        QTest::newRow("two") << 2 << QStringList{"c1|c2"} << qint64(1200);
        QTest::newRow("three") << 3 << QStringList{"c1|c2", "c1|c3"} << qint64(2400);
        QTest::newRow("four") << 4 << QStringList{"c1|c2", "c1|c3", "c1|c4"} << qint64(3600);
    }
    // With three copies there are three possible pairs, but c2|c3 is not expected: c1|c2 and c1|c3
    // have matched both folders already. So n copies give n - 1 matches and (n - 1) * 1200
    // reclaimable bytes, for example 3 * 1200 = 3600 for four copies.
    void copiesInOneVolume()
    {
        QFETCH(int, copies);
        QFETCH(QStringList, pairs);
        QFETCH(qint64, reclaimable);
        SyntheticTree tree(QStringLiteral("vol"));
        for (int i = 1; i <= copies; ++i)
            tree.add(QStringLiteral("c%1").arg(i), sameSize({"p", "q"}, 600), QStringLiteral("C"));
        const ComparisonResult result =
            ComparisonEngine().compareSingleVolume(tree.folders(), 0, MatchScope::InternalA);
        // Sorted before the comparison, so the test fixes which pairs are found but not the order
        // in which the engine returns them. The expected lists in the data rows must be in sorted
        // order themselves.
        QStringList found = pairsOf(result.matches);
        found.sort();
        QCOMPARE(found, pairs);
        QCOMPARE(result.summary.potentialReclaimableBytes, reclaimable);
    }

    // One volume on disk: x1, x2 and x3 are one folder three times; mirror
    // is a copy of docs, api included; extra/api holds docs/api's two files
    // and one more. The matches: two of the x copies with the third, docs
    // with mirror, and one of docs/api and mirror/api inside extra/api. Two
    // x copies (2400) and mirror (1800) could go; the api folder that
    // extra/api holds either went with mirror or must stay with docs.
    void reclaimableSpaceInOneVolumeCountsEachByteOnce_data()
    {
        QTest::addColumn<MatchScope>("scope");
        QTest::newRow("internal A") << MatchScope::InternalA;
        QTest::newRow("internal B") << MatchScope::InternalB;
    }
    void reclaimableSpaceInOneVolumeCountsEachByteOnce()
    {
        // Both internal scopes run over the same tree with the same expectations, so the scope may
        // change which side of the summary is filled but not the number of matches or the bytes
        // that could be freed.
        QFETCH(MatchScope, scope);
        FixtureTree tree;
        for (const QString &copy : {QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3")}) {
            tree.addFile(copy + QStringLiteral("/one.bin"), 600);
            tree.addFile(copy + QStringLiteral("/two.bin"), 600);
        }
        for (const QString &copy : {QStringLiteral("docs"), QStringLiteral("mirror")}) {
            tree.addFile(copy + QStringLiteral("/a.txt"), 600);
            tree.addFile(copy + QStringLiteral("/api/c.txt"), 600);
            tree.addFile(copy + QStringLiteral("/api/d.txt"), 600);
        }
        for (const char *name : {"c.txt", "d.txt", "e.txt"})
            tree.addFile(QStringLiteral("extra/api/") + QLatin1String(name), 600);
        const ComparisonResult result = ComparisonEngine().compareSingleVolume(scanned(tree.root()), 0, scope);
        const AnalysisSummary &summary = result.summary;
        QCOMPARE(summary.exactDuplicatesCount, 3);
        QCOMPARE(summary.sourceBSupersetCount, 1);
        QCOMPARE(result.matches.size(), 4);
        // The superset match is expected after the three exact duplicates, which is why the last
        // entry can be taken without a search. Its folderB is the larger folder, extra/api; which
        // api folder stands on the other side is left open.
        const FolderMatch &superset = result.matches.last();
        QCOMPARE(superset.folderB.relativePathFromRoot, QStringLiteral("extra/api"));
        QCOMPARE(superset.commonByteSize, 1200);
        // The 1200 bytes that the superset match has in common must not be added on top. A plain
        // sum over the matches would give 2400 + 1800 + 1200 = 5400 and count the files of an api
        // folder a second time, or count files that have to stay.
        QCOMPARE(summary.potentialReclaimableBytes, 2400 + 1800);
    }

    void containedFoldersNeverPair_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("matches");
        QTest::newRow("x and x/x") << "x/x" << 0;
        QTest::newRow("x and y/x") << "y/x" << 1;
    }
    // A folder and one of its own descendants must not be offered as duplicates, since removing
    // the outer one would take the inner one with it. The second row shows that it is the nesting
    // that matters and not the shared folder name: x and y/x hold the same files and do pair.
    void containedFoldersNeverPair()
    {
        QFETCH(QString, other);
        QFETCH(int, matches);
        SyntheticTree tree(QStringLiteral("vol"));
        // No third argument is passed here, unlike for the copies in the other tests, and the one
        // pair of the second row must be found all the same.
        tree.add(QStringLiteral("x"), sameSize({"p", "q", "r"}, 600));
        tree.add(other, sameSize({"p", "q", "r"}, 600));
        QCOMPARE(ComparisonEngine().compareSingleVolume(tree.folders(), 0, MatchScope::InternalA).matches.size(),
                 matches);
    }

    void smallerFolderComesFirst_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<int>("matches");
        QTest::newRow("threshold 0.3") << 0.3 << 1;
        QTest::newRow("threshold 0.5") << 0.5 << 0;
    }
    // p/docs has 10 files, and q/docs has the same 10 and 20 more, so 10 of 30 distinct files are
    // shared and the score is 0.333. That lies above the threshold 0.3 and below 0.5, which gives
    // one match in the first row and none in the second.
    void smallerFolderComesFirst()
    {
        QFETCH(double, threshold);
        QFETCH(int, matches);
        FixtureTree tree;
        for (int i = 0; i < 30; ++i) {
            if (i < 10)
                tree.addFile(QStringLiteral("p/docs/doc%1.txt").arg(i), 200);
            tree.addFile(QStringLiteral("q/docs/doc%1.txt").arg(i), 200);
        }
        const ComparisonResult result = ComparisonEngine(withThreshold(threshold))
                                            .compareSingleVolume(scanned(tree.root()), 0, MatchScope::InternalA);
        QCOMPARE(result.matches.size(), matches);
        // Without a match there is no element 0 to look at, so the row that expects none ends
        // here.
        if (!matches)
            return;
        const FolderMatch &match = result.matches[0];
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("p/docs|q/docs")});
        // The smaller folder takes the A side, so the larger one is reported as the B superset
        // although both lie in one volume. What can go is the smaller folder, 10 files of 200
        // bytes, hence the 2000 bytes below.
        QCOMPARE(match.category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(match.similarityScore, 10.0 / 30.0);
        QCOMPARE(match.onlyInBFilesCount, 20);
        QCOMPARE(result.summary.sourceBSupersetCount, 1);
        QCOMPARE(result.summary.potentialReclaimableBytes, 2000);
    }

    void scopeBFillsTheBSide()
    {
        SyntheticTree tree(QStringLiteral("vol"));
        tree.add(QStringLiteral("c1"), sameSize({"p", "q"}, 600), QStringLiteral("C"));
        tree.add(QStringLiteral("c2"), sameSize({"p", "q"}, 600), QStringLiteral("C"));
        // Set by hand to the sum of c1 and c2, 4 files and 2 * 1200 bytes. The summary is expected
        // to report them as scanned on the B side, together with three folders: the root, c1 and
        // c2.
        tree.root().totalFilesCount = 4;
        tree.root().totalByteSize = 2400;
        const ComparisonResult result =
            ComparisonEngine().compareSingleVolume(tree.folders(), 7.0, MatchScope::InternalB);
        QCOMPARE(result.matches.size(), 1);
        QCOMPARE(result.matches[0].scope, MatchScope::InternalB);
        AnalysisSummary expected;
        expected.foldersScannedB = 3;
        expected.filesScannedB = 4;
        expected.bytesScannedB = 2400;
        expected.durationSeconds = 7.0;
        expected.exactDuplicatesCount = 1;
        expected.potentialReclaimableBytes = 1200;
        expected.internalBMatchesCount = 1;
        compareSummaries(result.summary, expected);

        // The flag is up before the call, so no match may come back. The summary must still carry
        // the scanned totals and the duration, because these describe the input and not the
        // result. Only the three values that depend on matches are set back to zero in the
        // expectation, which is otherwise used again.
        const std::atomic<bool> cancelled{true};
        const ComparisonResult none =
            ComparisonEngine().compareSingleVolume(tree.folders(), 7.0, MatchScope::InternalB, &cancelled);
        QVERIFY(none.matches.isEmpty());
        expected.exactDuplicatesCount = 0;
        expected.potentialReclaimableBytes = 0;
        expected.internalBMatchesCount = 0;
        compareSummaries(none.summary, expected);
    }

    // "m" is "x" reached a second time (a bind mount inside the volume): the
    // same device and inode number. The two are never paired, and the copy y
    // is paired with that directory once.
    void directoryReachedTwiceInOneVolume()
    {
        SyntheticTree tree(QStringLiteral("vol"));
        const FileList files = sameSize({"p", "q"}, 600);
        // Gives each folder the same files and the same third argument, so that the inode number
        // is the one thing that tells a second path to a directory from a real copy. The device
        // number is the same for all three, as it would be inside one volume.
        const auto add = [&](const char *path, quint64 inode) {
            FolderNode &node = tree.add(QString::fromLatin1(path), files, QStringLiteral("X"));
            node.deviceNumber = 3;
            node.inodeNumber = inode;
        };
        add("x", 10);
        add("m", 10);
        add("y", 11);
        const ComparisonResult result = ComparisonEngine().compareSingleVolume(tree.folders(), 0, MatchScope::InternalA);
        QCOMPARE(result.matches.size(), 1);
        const QSet<QString> pair{result.matches[0].folderA.relativePathFromRoot,
                                 result.matches[0].folderB.relativePathFromRoot};
        // The partner of y may be x or m, since both name the same directory, so only y is asked
        // for. If both paths counted as copies, there would be a second match and 2400 bytes,
        // although removing y frees just 1200.
        QVERIFY(pair.contains(QStringLiteral("y")));
        QCOMPARE(result.summary.potentialReclaimableBytes, 1200);
    }

    // The same on disk: mnt is x bind-mounted inside the volume, y a copy.
    void bindMountInOneVolume()
    {
        FixtureTree tree;
        for (const char *folder : {"x", "y"}) {
            tree.addFile(QString::fromLatin1(folder) + QStringLiteral("/one.bin"), 600);
            tree.addFile(QString::fromLatin1(folder) + QStringLiteral("/two.bin"), 600);
        }
        // The mount point has to exist before something can be mounted on it. It is left empty, so
        // the files seen in mnt during the scan are those of x.
        tree.addFolder(QStringLiteral("mnt"));
        // Must stay in scope until the comparison is over, as the scan has to see the mount. It is
        // declared after the tree and so is destroyed before it. Where mounting is not possible,
        // the test is skipped and not failed.
        const BindMount mount(tree.path(QStringLiteral("x")), tree.path(QStringLiteral("mnt")));
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("cannot bind-mount here: ") + mount.error()));
        const ComparisonResult result =
            ComparisonEngine().compareSingleVolume(scanned(tree.root()), 0, MatchScope::InternalA);
        QCOMPARE(result.matches.size(), 1);
        const QSet<QString> pair{result.matches[0].folderA.relativePathFromRoot,
                                 result.matches[0].folderB.relativePathFromRoot};
        QVERIFY2(pair.contains(QStringLiteral("y")), qPrintable(pairsOf(result.matches).join(QLatin1Char(' '))));
        QCOMPARE(result.summary.potentialReclaimableBytes, 1200);
    }

    // Equal fingerprints prove nothing of a folder with unread folders below.
    void unreadFolderIsNeverAnExactCopy()
    {
        SyntheticTree tree(QStringLiteral("vol"));
        // One unread folder on one side is enough. The two folders are otherwise set up as exact
        // copies, and the count alone must turn the pair into a diverged one.
        tree.add(QStringLiteral("c1"), sameSize({"p", "q"}, 600), QStringLiteral("C")).unreadFolderCount = 1;
        tree.add(QStringLiteral("c2"), sameSize({"p", "q"}, 600), QStringLiteral("C"));
        const ComparisonResult result = ComparisonEngine().compareSingleVolume(tree.folders(), 0, MatchScope::InternalA);
        QCOMPARE(result.matches.size(), 1);
        // The pair is still reported, so the user can see the likeness, but it counts neither as
        // an exact duplicate nor towards the reclaimable bytes: content that was not read could be
        // lost with the folder.
        QCOMPARE(result.matches[0].category, MatchCategory::Diverged);
        QCOMPARE(result.summary.exactDuplicatesCount, 0);
        QCOMPARE(result.summary.potentialReclaimableBytes, 0);
    }

    // a/lib holds 600 files in six subfolders, b/lib the same and three
    // more: judged on all their files, b/lib holds all of a/lib.
    void bigFoldersInOneVolumeAreJudgedWhole()
    {
        FixtureTree tree;
        for (const QString &side : {QStringLiteral("a"), QStringLiteral("b")}) {
            for (int d = 0; d < 6; ++d) {
                for (int f = 0; f < 100; ++f)
                    tree.addFile(side + QStringLiteral("/lib/d%1/f%2").arg(d).arg(f, 3, 10, QLatin1Char('0')), 10);
            }
        }
        // The three extra files go into a single subfolder, so b/lib/d4 has 103 files and the
        // other five subfolders are equal on both sides. The match expected below is nevertheless
        // the one of the two lib folders as a whole.
        for (int f = 0; f < 3; ++f)
            tree.addFile(QStringLiteral("b/lib/d4/new%1").arg(f), 10);
        const ComparisonResult result =
            ComparisonEngine().compareSingleVolume(scanned(tree.root()), 0, MatchScope::InternalA);
        const FolderMatch *lib = matchWithA(result.matches, QStringLiteral("a/lib"));
        // The search returns a pointer that is null if no match has a/lib on its A side, so this
        // check has to come before the first use of it.
        QVERIFY(lib);
        QCOMPARE(lib->folderB.relativePathFromRoot, QStringLiteral("b/lib"));
        QCOMPARE(lib->category, MatchCategory::SourceBIsSuperset);
        // 600 files are shared, none is found only in a/lib and three only in b/lib. A failure
        // inside compareCounts returns from that helper alone, so the test asks for it afterwards
        // and stops by itself.
        compareCounts(*lib, {600, 0, 3, 0}, 10);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lib->filesOnlyInB.size(), 3);
        // The path is relative to the matched folder b/lib and not to the root of the tree. The
        // size check before it also guards this access to the first element.
        QCOMPARE(lib->filesOnlyInB[0].relativePath, QStringLiteral("d4/new0"));
    }

    // With the internal passes switched off, the comprehensive run must give what a plain
    // compare() gives for the same input, in both matches and summary. It must also announce just
    // the one pass, so x and x2 in A and d1 and d2 in B remain unreported.
    void comprehensiveWithoutInternalPassesIsTheComparison()
    {
        const TwoSources sources;
        QStringList texts;
        const ComparisonEngine engine;
        const ComparisonResult result = engine.compareComprehensive(
            sources.a.folders(), sources.b.folders(), false, 3.0, [&texts](const QString &text) { texts << text; });
        const ComparisonResult plain = engine.compare(sources.a.folders(), sources.b.folders(), 3.0);
        QCOMPARE(texts, QStringList{QStringLiteral("Comparing Source A and Source B...")});
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("misc|misc")});
        QCOMPARE(pairsOf(result.matches), pairsOf(plain.matches));
        compareSummaries(result.summary, plain.summary);
    }

    void comprehensiveJoinsThreePasses()
    {
        const TwoSources sources;
        QStringList texts;
        const ComparisonResult result =
            ComparisonEngine().compareComprehensive(sources.a.folders(), sources.b.folders(), true, 3.0,
                                                    [&texts](const QString &text) { texts << text; });
        // The number and the order of the texts are fixed as well as their wording: the
        // cross-volume pass comes first, then Source A, then Source B.
        QCOMPARE(texts, (QStringList{"Comparing Source A and Source B...", "Finding internal duplicates in Source A...",
                                     "Finding internal duplicates in Source B..."}));
        // Internal exact duplicates come before the cross-volume diverged pair.
        QCOMPARE(pairsOf(result.matches), (QStringList{"x|x2", "d1|d2", "misc|misc"}));
        QCOMPARE(result.matches[0].scope, MatchScope::InternalA);
        QCOMPARE(result.matches[1].scope, MatchScope::InternalB);
        QCOMPARE(result.matches[2].scope, MatchScope::CrossVolume);

        // Joining the passes must not count a source twice: although A is looked at by the
        // cross-volume pass and by its own internal pass, the summary shows its 4 folders and 8
        // files once, and the duration stays the 3.0 that was passed in. The 2400 reclaimable
        // bytes are x2 and d2 at 1200 each; the diverged misc pair adds none.
        AnalysisSummary expected;
        expected.foldersScannedA = 4;
        expected.foldersScannedB = 4;
        expected.filesScannedA = 8;
        expected.filesScannedB = 8;
        expected.bytesScannedA = 3900;
        expected.bytesScannedB = 3900;
        expected.durationSeconds = 3.0;
        expected.exactDuplicatesCount = 2;
        expected.divergedCount = 1;
        expected.potentialReclaimableBytes = 2400;
        expected.crossVolumeMatchesCount = 1;
        expected.internalAMatchesCount = 1;
        expected.internalBMatchesCount = 1;
        compareSummaries(result.summary, expected);

        // No callback: no text, the same result.
        const ComparisonResult silent =
            ComparisonEngine().compareComprehensive(sources.a.folders(), sources.b.folders(), true, 3.0, {});
        QCOMPARE(pairsOf(silent.matches), pairsOf(result.matches));
        compareSummaries(silent.summary, expected);
    }

    // Each pass reads the disk for its examples: a file added on a text's
    // arrival shows in the passes from that text on and in none before, so
    // each text came when its pass began and the pass before was over.
    void comprehensiveTextsComeAsEachPassBegins()
    {
        FixtureTree a;
        FixtureTree b;
        for (const char *file : {"c/t/g1", "c/t/g2"}) {
            a.addFile(QString::fromLatin1(file), 600);
            b.addFile(QString::fromLatin1(file), 600);
        }
        for (const char *file : {"p/s/f1", "p/s/f2", "q/s/f1", "q/s/f2"})
            a.addFile(QString::fromLatin1(file), 600);
        for (const char *file : {"m/s/h1", "m/s/h2", "n/s/h1", "n/s/h2"})
            b.addFile(QString::fromLatin1(file), 600);
        // Both trees are scanned before the run starts. The files that the callback adds later are
        // therefore missing from these lists and can reach the result only through a fresh read of
        // the disk.
        const QList<FolderNode> foldersA = scanned(a.root());
        const QList<FolderNode> foldersB = scanned(b.root());

        QStringList texts;
        const auto onText = [&](const QString &text) {
            texts << text;
            // The text is appended first, so the number is 1 for the first text: stage1 arrives
            // with the cross-volume pass, stage2 with the pass over A and stage3 with the pass
            // over B.
            const QString added = QStringLiteral("/stage%1").arg(texts.size());
            // In c/t the new files are added on the A side alone. As t/stage1 is still expected
            // among the identical files of c|c, the examples of that pair come from reading the
            // folder in A.
            for (const char *folder : {"c/t", "p/s", "q/s"})
                a.addFile(QString::fromLatin1(folder) + added, 600);
            for (const char *folder : {"m/s", "n/s"})
                b.addFile(QString::fromLatin1(folder) + added, 600);
        };
        const ComparisonResult result =
            ComparisonEngine().compareComprehensive(foldersA, foldersB, true, 1.0, onText);
        QCOMPARE(texts, (QStringList{"Comparing Source A and Source B...", "Finding internal duplicates in Source A...",
                                     "Finding internal duplicates in Source B..."}));

        QMap<QString, QStringList> examples; // scope and pair to the example paths
        for (const FolderMatch &match : result.matches) {
            QStringList paths;
            for (const FileComparisonItem &item : match.identicalFiles)
                paths << item.relativePath;
            // Sorted because the order of the two folders inside a match is left open here; the
            // key then comes out the same either way. The number of the scope in front keeps
            // matches of different passes apart.
            QStringList pair{match.folderA.relativePathFromRoot, match.folderB.relativePathFromRoot};
            pair.sort();
            examples[QString::number(int(match.scope)) + QLatin1Char(':') + pair.join(QLatin1Char('|'))] = paths;
        }
        const QString cross = QString::number(int(MatchScope::CrossVolume)) + QStringLiteral(":c|c");
        const QString internalA = QString::number(int(MatchScope::InternalA)) + QStringLiteral(":p|q");
        const QString internalB = QString::number(int(MatchScope::InternalB)) + QStringLiteral(":m|n");
        // QMap returns its keys in ascending order, so this list relies on the scope numbers
        // rising from cross-volume over internal A to internal B.
        QCOMPARE(examples.keys(), (QStringList{cross, internalA, internalB}));
        QCOMPARE(examples[cross], (QStringList{"t/g1", "t/g2", "t/stage1"}));
        QCOMPARE(examples[internalA], (QStringList{"s/f1", "s/f2", "s/stage1", "s/stage2"}));
        QCOMPARE(examples[internalB], (QStringList{"s/h1", "s/h2", "s/stage1", "s/stage2", "s/stage3"}));
    }

    // The flag is raised by the progress callback on one of its texts; what
    // was found until then comes back ordered, with a summary of it.
    void cancellationFromTheProgressCallback_data()
    {
        QTest::addColumn<int>("raiseAt");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QList<int>>("scopes"); // cross-volume, internal A, internal B
        QTest::newRow("cross-volume pass") << 0 << QStringList() << QList<int>{0, 0, 0};
        QTest::newRow("Source A pass") << 1 << QStringList{"misc|misc"} << QList<int>{1, 0, 0};
        QTest::newRow("Source B pass") << 2 << QStringList{"x|x2", "misc|misc"} << QList<int>{1, 1, 0};
    }
    // Raising the flag at text number raiseAt, counted from zero, stops the pass that this text
    // announces, while earlier passes keep their matches. With raiseAt 2, the cross-volume pass
    // and the pass over A are complete, so x|x2 and misc|misc come back and d1|d2 does not.
    void cancellationFromTheProgressCallback()
    {
        QFETCH(int, raiseAt);
        QFETCH(QStringList, pairs);
        QFETCH(QList<int>, scopes);
        const TwoSources sources;
        std::atomic<bool> cancelled{false};
        int texts = 0;
        const ComparisonResult result = ComparisonEngine().compareComprehensive(
            sources.a.folders(), sources.b.folders(), true, 3.0,
            [&](const QString &) {
                // The callback sets the flag while the engine is running, so the engine has to
                // look at it again after each text and not just on entry.
                if (texts++ == raiseAt)
                    cancelled = true;
            },
            &cancelled);
        // No text may follow the one that raised the flag, so a pass that would come after the
        // cancelled one is not even announced.
        QCOMPARE(texts, raiseAt + 1);
        QCOMPARE(pairsOf(result.matches), pairs);
        const AnalysisSummary &summary = result.summary;
        QCOMPARE(summary.crossVolumeMatchesCount, scopes[0]);
        QCOMPARE(summary.internalAMatchesCount, scopes[1]);
        QCOMPARE(summary.internalBMatchesCount, scopes[2]);
        int exact = 0;
        int diverged = 0;
        qint64 reclaimable = 0;
        // The expected summary values are worked out from the returned matches, so the summary has
        // to describe the partial result and not the full one. Summing folderB is enough because
        // in this data each exact duplicate is a separate pair; groups of three copies or nested
        // folders would need more care. For raiseAt 2 the sum is 1200, from x|x2.
        for (const FolderMatch &match : result.matches) {
            exact += match.category == MatchCategory::ExactDuplicate;
            diverged += match.category == MatchCategory::Diverged;
            if (match.category == MatchCategory::ExactDuplicate)
                reclaimable += match.folderB.totalByteSize;
        }
        QCOMPARE(summary.exactDuplicatesCount, exact);
        QCOMPARE(summary.divergedCount, diverged);
        QCOMPARE(summary.potentialReclaimableBytes, reclaimable);
        // The scanned totals and the duration are those of the whole input even after a
        // cancellation.
        QCOMPARE(summary.foldersScannedA, 4);
        QCOMPARE(summary.filesScannedB, 8);
        QCOMPARE(summary.durationSeconds, 3.0);
    }
};

QTEST_GUILESS_MAIN(tst_ComparisonEngineSingleVolume)
#include "tst_comparisonengine_singlevolume.moc"
