// Pairing the folders of Source A with those of Source B.

#include "comparisonengine.h"

#include "bindmount.h"
#include "fixturetree.h"
#include "lockedfolders.h"
#include "helperprogram.h"
#include "syntheticfolders.h"

#include <QRegularExpression>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace qv;

Q_DECLARE_METATYPE(qv::MatchCategory)

namespace {

QSet<QString> pairSet(const QList<FolderMatch> &matches)
{
    const QStringList pairs = pairsOf(matches);
    return QSet<QString>(pairs.cbegin(), pairs.cend());
}

constexpr char kCompareHelperSwitch[] = "--compare-as-helper";

// The helper side: scans both roots, compares them and prints the
// reclaimable bytes on one line, then one line "relA|relB|category" a match.
int printComparison(const QString &rootA, const QString &rootB)
{
    const ComparisonResult result = ComparisonEngine().compare(scanned(rootA), scanned(rootB), 0);
    std::printf("%lld\n", static_cast<long long>(result.summary.potentialReclaimableBytes));
    const QStringList pairs = pairsOf(result.matches);
    for (qsizetype i = 0; i < pairs.size(); ++i)
        std::printf("%s|%d\n", qPrintable(pairs[i]), int(result.matches[i].category));
    return 0;
}

// "p|q" for each match with the two paths in sorted order.
QStringList unorderedPairsOf(const QList<FolderMatch> &matches)
{
    QStringList pairs;
    for (const FolderMatch &match : matches) {
        const QString &p = match.folderA.relativePathFromRoot;
        const QString &q = match.folderB.relativePathFromRoot;
        pairs.append(p < q ? p + QLatin1Char('|') + q : q + QLatin1Char('|') + p);
    }
    return pairs;
}

// "p|q" for each match with the canonical paths of its folders in sorted
// order, failing the test when a match pairs a folder with itself or with
// one inside it.
QSet<QString> canonicalPairs(const QList<FolderMatch> &matches)
{
    QSet<QString> pairs;
    for (const FolderMatch &match : matches) {
        const QString pathA = QFileInfo(match.folderA.path).canonicalFilePath();
        const QString pathB = QFileInfo(match.folderB.path).canonicalFilePath();
        if (pathA == pathB || pathA.startsWith(pathB + QLatin1Char('/')) || pathB.startsWith(pathA + QLatin1Char('/')))
            QTest::qFail(qPrintable(pathA + QStringLiteral(" and ") + pathB), __FILE__, __LINE__);
        pairs.insert(pathA < pathB ? pathA + QLatin1Char('|') + pathB : pathB + QLatin1Char('|') + pathA);
    }
    return pairs;
}

// Files given as "path:size", made below `root` of the tree.
void addFiles(const FixtureTree &tree, const QString &root, const QStringList &files)
{
    for (const QString &file : files)
        tree.addFile(root + QLatin1Char('/') + file.section(QLatin1Char(':'), 0, 0),
                     file.section(QLatin1Char(':'), 1).toLongLong());
}

// lib: 600 files of 10 bytes, d0/f000 to d5/f099.
void addLibrary(const FixtureTree &tree, const QString &root)
{
    for (int d = 0; d < 6; ++d) {
        for (int f = 0; f < 100; ++f)
            tree.addFile(root + QStringLiteral("/lib/d%1/f%2").arg(d).arg(f, 3, 10, QLatin1Char('0')), 10);
    }
}

// Two copies of one folder: two files of 600 bytes.
void addPair(const FixtureTree &tree, const QString &folder)
{
    tree.addFile(folder + QStringLiteral("/one.bin"), 600);
    tree.addFile(folder + QStringLiteral("/two.bin"), 600);
}

} // namespace

class tst_ComparisonEngineCrossVolume : public QObject {
    Q_OBJECT
private slots:
    void rootPairSubsumesItsSubPairs()
    {
        FixtureTree tree;
        addPair(tree, QStringLiteral("srcA/x"));
        addPair(tree, QStringLiteral("srcB/x"));
        const auto a = scanned(tree.path(QStringLiteral("srcA")));
        const auto b = scanned(tree.path(QStringLiteral("srcB")));
        const ComparisonResult result = ComparisonEngine().compare(a, b, 2.5);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("|")});
        QCOMPARE(result.matches[0].category, MatchCategory::ExactDuplicate);
        QCOMPARE(result.matches[0].scope, MatchScope::CrossVolume);
        QCOMPARE(result.matches[0].commonFilesCount, 2);

        const AnalysisSummary &summary = result.summary;
        QCOMPARE(summary.foldersScannedA, 2);
        QCOMPARE(summary.foldersScannedB, 2);
        QCOMPARE(summary.filesScannedA, 2);
        QCOMPARE(summary.bytesScannedB, 1200);
        QCOMPARE(summary.durationSeconds, 2.5);
        QCOMPARE(summary.exactDuplicatesCount, 1);
        QCOMPARE(summary.potentialReclaimableBytes, 1200);
        QCOMPARE(summary.crossVolumeMatchesCount, 1);
        QCOMPARE(summary.internalAMatchesCount + summary.internalBMatchesCount, 0);
        QVERIFY(!summary.usedParallelScan);
    }

    // The same tail at another position is not subsumed, and one A folder
    // gathers both B copies.
    void oneFolderGathersTwoCopies()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("srcA/own.txt"), 100);
        addPair(tree, QStringLiteral("srcA/x"));
        addPair(tree, QStringLiteral("srcB/x"));
        addPair(tree, QStringLiteral("srcB/y/x"));
        const ComparisonResult result = ComparisonEngine().compare(scanned(tree.path(QStringLiteral("srcA"))),
                                                                   scanned(tree.path(QStringLiteral("srcB"))), 0);
        QCOMPARE(pairSet(result.matches), (QSet<QString>{"x|x", "x|y/x"}));
        for (const FolderMatch &match : result.matches)
            QCOMPARE(match.category, MatchCategory::ExactDuplicate);
        QCOMPARE(result.summary.potentialReclaimableBytes, 2400);
    }

    // Four pairs of copies; the last finds both its folders matched.
    void twoCopiesOnEachSideGiveThreeMatches()
    {
        FixtureTree tree;
        for (const char *folder : {"srcA/x1", "srcA/x2", "srcB/y1", "srcB/y2"})
            addPair(tree, QString::fromLatin1(folder));
        const auto a = scanned(tree.path(QStringLiteral("srcA")));
        const auto b = scanned(tree.path(QStringLiteral("srcB")));
        const ComparisonResult result = ComparisonEngine().compare(a, b, 0);
        QCOMPARE(result.matches.size(), 3);
        QCOMPARE(result.summary.exactDuplicatesCount, 3);
        // Every folder takes part, and no pair appears twice.
        QSet<QString> foldersA;
        QSet<QString> foldersB;
        for (const FolderMatch &match : result.matches) {
            foldersA.insert(match.folderA.relativePathFromRoot);
            foldersB.insert(match.folderB.relativePathFromRoot);
        }
        QCOMPARE(foldersA, (QSet<QString>{"x1", "x2"}));
        QCOMPARE(foldersB, (QSet<QString>{"y1", "y2"}));
        QCOMPARE(pairSet(result.matches).size(), 3);
    }

    void eligibility_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("matches");
        QTest::newRow("at both thresholds") << 2 << qint64(1024) << 1;
        QTest::newRow("one file") << 1 << qint64(5000) << 0;
        QTest::newRow("1023 bytes") << 2 << qint64(1023) << 0;
    }
    void eligibility()
    {
        QFETCH(int, files);
        QFETCH(qint64, bytes);
        QFETCH(int, matches);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        for (SyntheticTree *tree : {&a, &b}) {
            FolderNode &node = tree->add(QStringLiteral("x"), sameSize({"p", "q"}, 600), QStringLiteral("same"));
            node.totalFilesCount = files;
            node.totalByteSize = bytes;
        }
        QCOMPARE(ComparisonEngine().compare(a.folders(), b.folders(), 0).matches.size(), matches);
    }

    // Without thresholds empty folders take part and all share one
    // fingerprint: the first A folder gathers the first 20 B folders; each
    // later A folder is still unmatched when it meets the first B folder, and
    // then finds both sides of every further pair matched.
    void emptyFoldersShareOneFingerprint()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        for (int i = 1; i <= 3; ++i)
            a.add(QStringLiteral("e%1").arg(i), {}, QString(kEmptyFolderFingerprint));
        for (int i = 1; i <= 25; ++i)
            b.add(QStringLiteral("b%1").arg(i), {}, QString(kEmptyFolderFingerprint));
        AnalyzerSettings settings;
        settings.minFilesThreshold = 0;
        settings.minSizeBytesThreshold = 0;
        const ComparisonResult result = ComparisonEngine(settings).compare(a.folders(), b.folders(), 0);
        QHash<QString, QSet<QString>> copies;
        for (const FolderMatch &match : result.matches)
            copies[match.folderA.relativePathFromRoot].insert(match.folderB.relativePathFromRoot);
        QSet<QString> first20;
        for (int i = 1; i <= 20; ++i)
            first20.insert(QStringLiteral("b%1").arg(i));
        QCOMPARE(result.matches.size(), 22);
        QCOMPARE(copies.value(QStringLiteral("e1")), first20);
        QCOMPARE(copies.value(QStringLiteral("e2")), QSet<QString>{QStringLiteral("b1")});
        QCOMPARE(copies.value(QStringLiteral("e3")), QSet<QString>{QStringLiteral("b1")});
    }

    // 1501 A copies meet 20 B copies: 30020 candidates, of which the first
    // 30000 are kept. The first A folder gathers all 20 copies and every later
    // one is still unmatched when it meets b0, but the last A folder's
    // candidates fall beyond the cap.
    void exactCandidatesStopAtTheCap()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        for (int i = 0; i < 1501; ++i)
            a.add(QStringLiteral("a%1").arg(i), sameSize({"p", "q"}, 600), QStringLiteral("same"));
        for (int i = 0; i < 20; ++i)
            b.add(QStringLiteral("b%1").arg(i), sameSize({"p", "q"}, 600), QStringLiteral("same"));
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(result.matches.size(), 20 + 1499);
        QSet<QString> matchedA;
        for (const FolderMatch &match : result.matches)
            matchedA.insert(match.folderA.relativePathFromRoot);
        QVERIFY(matchedA.contains(QStringLiteral("a1499")));
        QVERIFY(!matchedA.contains(QStringLiteral("a1500")));
    }

    // One shared stored file gives a full match on evaluation, while one vote
    // out of ten files stays below the vote gate: only the name can propose.
    void nameCandidates_data()
    {
        QTest::addColumn<QString>("nameA");
        QTest::addColumn<QString>("nameB");
        QTest::addColumn<int>("filesA");
        QTest::addColumn<int>("filesB");
        QTest::addColumn<int>("matches");
        QTest::newRow("case differs, ratio 0.25") << "Photos" << "photos" << 10 << 40 << 1;
        QTest::newRow("ratio 0.1") << "Photos" << "photos" << 10 << 100 << 0;
        QTest::newRow("other name") << "Photos" << "Pictures" << 10 << 10 << 0;
    }
    void nameCandidates()
    {
        QFETCH(QString, nameA);
        QFETCH(QString, nameB);
        QFETCH(int, filesA);
        QFETCH(int, filesB);
        QFETCH(int, matches);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        a.add(nameA, sameSize({"p.jpg"}, 2000)).totalFilesCount = filesA;
        b.add(QStringLiteral("old/") + nameB, sameSize({"p.jpg"}, 2000)).totalFilesCount = filesB;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(result.matches.size(), matches);
        if (matches)
            QCOMPARE(pairsOf(result.matches), QStringList{nameA + QStringLiteral("|old/") + nameB});
    }

    void nameGroupsAboveTwentyAreIgnored_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("matches");
        QTest::newRow("20 B folders") << 20 << 1;
        QTest::newRow("21 B folders") << 21 << 0;
    }
    void nameGroupsAboveTwentyAreIgnored()
    {
        QFETCH(int, copies);
        QFETCH(int, matches);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        a.add(QStringLiteral("data"), sameSize({"d.bin"}, 2000)).totalFilesCount = 10;
        for (int i = 0; i < copies; ++i)
            b.add(QStringLiteral("g%1/data").arg(i, 2, 10, QLatin1Char('0')), sameSize({"d.bin"}, 2000)).totalFilesCount = 10;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(result.matches.size(), matches);
    }

    // Each A folder stores only "shared.dat" (two files counted), as does the
    // B folder: one vote out of two files passes the vote gate, but only while
    // the name is listed by at most 15 A folders.
    void commonFileNamesDoNotVote_data()
    {
        QTest::addColumn<int>("foldersA");
        QTest::addColumn<int>("matches");
        QTest::newRow("15 A folders") << 15 << 1;
        QTest::newRow("16 A folders") << 16 << 0;
    }
    void commonFileNamesDoNotVote()
    {
        QFETCH(int, foldersA);
        QFETCH(int, matches);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        for (int i = 0; i < foldersA; ++i)
            a.add(QStringLiteral("a%1").arg(i), sameSize({"shared.dat"}, 2000)).totalFilesCount = 2;
        b.add(QStringLiteral("target"), sameSize({"shared.dat"}, 2000)).totalFilesCount = 2;
        QCOMPARE(ComparisonEngine().compare(a.folders(), b.folders(), 0).matches.size(), matches);
    }

    // a counts 10 files and b 12; the stored files are the shared names.
    void voteGate_data()
    {
        QTest::addColumn<int>("sharedNames");
        QTest::addColumn<int>("matches");
        QTest::newRow("4 of 10") << 4 << 1;
        QTest::newRow("2 of 10") << 2 << 0;
    }
    void voteGate()
    {
        QFETCH(int, sharedNames);
        QFETCH(int, matches);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        const FileList shared = numberedFiles(QStringLiteral("s"), sharedNames, 1000);
        a.add(QStringLiteral("alpha"), shared).totalFilesCount = 10;
        b.add(QStringLiteral("beta"), shared).totalFilesCount = 12;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(result.matches.size(), matches);
        if (matches)
            QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("alpha|beta")});
    }

    void eachFolderKeepsOnePartialMatch()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        const FileList docs = sameSize({"d1", "d2"}, 600);
        a.add(QStringLiteral("docs"), docs);
        b.add(QStringLiteral("one/docs"), docs);
        b.add(QStringLiteral("two/docs"), docs).totalFilesCount = 3; // more files combined: evaluated first
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("docs|two/docs")});
    }

    void refusedCandidateLeavesFoldersFree()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        a.add(QStringLiteral("docs"), sameSize({"d1", "d2"}, 600));
        b.add(QStringLiteral("one/docs"), sameSize({"d1", "d2"}, 600));
        b.add(QStringLiteral("two/docs"), sameSize({"z1", "z2"}, 600)).totalFilesCount = 3;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("docs|one/docs")});
    }

    // A's folder is walked for a first candidate that fails and then judged
    // again against the second: the same sample must serve both.
    void walkedFolderMeetsTwoCandidates()
    {
        FixtureTree tree;
        for (const char *file : {"a/docs/sub/d1", "a/docs/sub/d2", "b/one/docs/sub/d1", "b/one/docs/sub/d2",
                                 "b/one/docs/sub/d3", "b/two/docs/sub/z1", "b/two/docs/sub/z2", "b/two/docs/sub/z3",
                                 "b/two/docs/sub/z4"})
            tree.addFile(QString::fromLatin1(file), 600);
        const ComparisonResult result = ComparisonEngine().compare(scanned(tree.path(QStringLiteral("a"))),
                                                                   scanned(tree.path(QStringLiteral("b"))), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("docs|one/docs")});
        const FolderMatch &match = result.matches[0];
        QCOMPARE(match.category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(match.commonFilesCount, 2);
        QCOMPARE(match.filesOnlyInB.size(), 1);
        QCOMPARE(match.filesOnlyInB[0].relativePath, QStringLiteral("sub/d3"));
    }

    void flagRaisedBeforeTheCall()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        a.add(QStringLiteral("x"), sameSize({"p", "q"}, 600), QStringLiteral("same"));
        b.add(QStringLiteral("x"), sameSize({"p", "q"}, 600), QStringLiteral("same"));
        a.add(QStringLiteral("docs"), sameSize({"d1", "d2"}, 600));
        b.add(QStringLiteral("docs"), sameSize({"d1", "d2", "d3"}, 600));
        a.root().totalFilesCount = 4;
        a.root().totalByteSize = 2400;
        b.root().totalFilesCount = 5;
        b.root().totalByteSize = 3000;
        const std::atomic<bool> cancelled{true};
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 4.5, &cancelled);
        QVERIFY(result.matches.isEmpty());
        const AnalysisSummary &summary = result.summary;
        QCOMPARE(summary.foldersScannedA, 3);
        QCOMPARE(summary.foldersScannedB, 3);
        QCOMPARE(summary.filesScannedA, 4);
        QCOMPARE(summary.bytesScannedA, 2400);
        QCOMPARE(summary.filesScannedB, 5);
        QCOMPARE(summary.bytesScannedB, 3000);
        QCOMPARE(summary.durationSeconds, 4.5);
        QCOMPARE(summary.exactDuplicatesCount + summary.divergedCount + summary.sourceASupersetCount
                     + summary.sourceBSupersetCount + summary.crossVolumeMatchesCount,
                 0);
        QCOMPARE(summary.potentialReclaimableBytes, 0);

        // The same lists without the flag do match.
        QCOMPARE(ComparisonEngine().compare(a.folders(), b.folders(), 4.5).matches.size(), 2);
    }

    void reclaimableBytes()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        a.add(QStringLiteral("x"), sameSize({"p", "q"}, 2500), QStringLiteral("X"));
        b.add(QStringLiteral("x"), sameSize({"p", "q"}, 2500), QStringLiteral("X"));
        a.add(QStringLiteral("docs"), {{"f1", 300}, {"f2", 400}, {"f3", 100}});
        b.add(QStringLiteral("docs"), {{"f1", 300}, {"f2", 400}});
        a.add(QStringLiteral("misc"), {{"k1", 200}, {"k2", 200}, {"k3", 200}, {"a1", 900}});
        b.add(QStringLiteral("misc"), {{"k1", 200}, {"k2", 200}, {"k3", 200}, {"b1", 900}});
        AnalyzerSettings settings;
        settings.minSizeBytesThreshold = 0; // the 700-byte docs folder takes part
        const ComparisonResult result = ComparisonEngine(settings).compare(a.folders(), b.folders(), 0);
        const AnalysisSummary &summary = result.summary;
        QCOMPARE(summary.exactDuplicatesCount, 1);
        QCOMPARE(summary.sourceASupersetCount, 1);
        QCOMPARE(summary.divergedCount, 1);
        QCOMPARE(summary.sourceBSupersetCount, 0);
        QCOMPARE(summary.potentialReclaimableBytes, 5000 + 700);
        QCOMPARE(summary.crossVolumeMatchesCount, 3);
    }

    void matchOrder()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        // 'small' has more files, so it is accepted first; the larger 'big'
        // must still come first.
        a.add(QStringLiteral("small"), sameSize({"p", "q", "r"}, 400), QStringLiteral("S"));
        b.add(QStringLiteral("small"), sameSize({"p", "q", "r"}, 400), QStringLiteral("S"));
        a.add(QStringLiteral("big"), sameSize({"u", "v"}, 2500), QStringLiteral("B"));
        b.add(QStringLiteral("big"), sameSize({"u", "v"}, 2500), QStringLiteral("B"));
        a.add(QStringLiteral("misc"), {{"k1", 200}, {"k2", 200}, {"k3", 200}, {"a1", 900}});
        b.add(QStringLiteral("misc"), {{"k1", 200}, {"k2", 200}, {"k3", 200}, {"b1", 900}});
        a.add(QStringLiteral("docs"), {{"f1", 500}, {"f2", 600}, {"f3", 500}});
        b.add(QStringLiteral("docs"), {{"f1", 500}, {"f2", 600}});
        a.add(QStringLiteral("more"), {{"m1", 600}, {"m2", 600}});
        b.add(QStringLiteral("more"), {{"m1", 600}, {"m2", 600}, {"m3", 600}});
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches),
                 (QStringList{"big|big", "small|small", "more|more", "docs|docs", "misc|misc"}));
        QCOMPARE(result.matches[2].category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(result.matches[3].category, MatchCategory::SourceAIsSuperset);
        QCOMPARE(result.matches[4].category, MatchCategory::Diverged);
    }

    void supersetThroughCaseInsensitiveName()
    {
        FixtureTree tree;
        for (int i = 0; i < 10; ++i) {
            tree.addFile(QStringLiteral("a/Photos/2019/img%1.jpg").arg(i), 300);
            tree.addFile(QStringLiteral("b/photos/2019/img%1.jpg").arg(i), 300);
        }
        tree.addFile(QStringLiteral("b/photos/2020/new1.jpg"), 300);
        tree.addFile(QStringLiteral("b/photos/2020/new2.jpg"), 300);
        const ComparisonResult result = ComparisonEngine().compare(scanned(tree.path(QStringLiteral("a"))),
                                                                   scanned(tree.path(QStringLiteral("b"))), 0);
        QCOMPARE(pairsOf(result.matches), (QStringList{"Photos/2019|photos/2019", "Photos|photos"}));
        const FolderMatch &superset = result.matches[1];
        QCOMPARE(superset.category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(superset.commonFilesCount, 10);
        QCOMPARE(superset.onlyInBFilesCount, 2);
        QCOMPARE(superset.onlyInBByteSize, 600);
        QCOMPARE(superset.filesOnlyInB.size(), 2);
        QCOMPARE(superset.filesOnlyInB[0].relativePath, QStringLiteral("2020/new1.jpg"));
        QCOMPARE(superset.similarityScore, 10.0 / 12.0);
        // Either A's Photos goes (B's photos keeps it) or B's 2019 (A's
        // keeps it), not both: the two copies of 2019 would go together.
        QCOMPARE(result.summary.potentialReclaimableBytes, 3000);
    }

    void emptySubfolderMakesPartialExactDuplicate()
    {
        FixtureTree tree;
        addPair(tree, QStringLiteral("a/x"));
        tree.addFolder(QStringLiteral("a/x/empty"));
        addPair(tree, QStringLiteral("b/x"));
        const auto a = scanned(tree.path(QStringLiteral("a")));
        const auto b = scanned(tree.path(QStringLiteral("b")));
        const ComparisonResult result = ComparisonEngine().compare(a, b, 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("x|x")});
        const FolderMatch &match = result.matches[0];
        QVERIFY(match.folderA.structuralFingerprint != match.folderB.structuralFingerprint);
        QCOMPARE(match.category, MatchCategory::ExactDuplicate);
        QCOMPARE(match.similarityScore, 1.0);
        QCOMPARE(match.commonFilesCount, 2);
        QCOMPARE(match.identicalFiles.size(), 2);
    }

    // A folder is never presented as its own copy: the roots overlap when the
    // same folder is given twice, reached through a link, or lies inside the
    // other; then pairs of one directory, or of nested ones, are never made.
    void overlappingRoots_data()
    {
        QTest::addColumn<QString>("rootA");
        QTest::addColumn<QString>("rootB");
        QTest::addColumn<QStringList>("pairs");
        // t holds copies of one folder at x, y/x and y2/x. Each pair of
        // folders is listed once, in either order (shown sorted here).
        const QStringList distinctCopies{"x|y/x", "x|y2/x", "y|y2"};
        QTest::newRow("same folder twice") << "t" << "t" << distinctCopies;
        QTest::newRow("through a link") << "t" << "link" << distinctCopies;
        // B's root is A's y: A's y and y/x are B's own folders.
        QTest::newRow("B inside A") << "t" << "t/y" << QStringList{"x|x", "|y2"};
        QTest::newRow("A inside B") << "t/y" << "t" << QStringList{"x|x", "|y2"};
        QTest::newRow("a name's prefix is no parent") << "t/y" << "t/y2" << QStringList{"|"};
    }
    void overlappingRoots()
    {
        QFETCH(QString, rootA);
        QFETCH(QString, rootB);
        QFETCH(QStringList, pairs);
        FixtureTree tree;
        addPair(tree, QStringLiteral("t/x"));
        addPair(tree, QStringLiteral("t/y/x"));
        addPair(tree, QStringLiteral("t/y2/x"));
        QVERIFY(QFile::link(tree.path(QStringLiteral("t")), tree.path(QStringLiteral("link"))));

        const auto a = scanned(tree.path(rootA));
        const auto b = scanned(tree.path(rootB));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const ComparisonResult result = ComparisonEngine().compare(a, b, 0);
        QStringList found = unorderedPairsOf(result.matches);
        found.sort();
        QCOMPARE(found, pairs);
        canonicalPairs(result.matches);
    }

    // A folder beyond the sample is judged on all its files, from the scan's
    // records: counts, bytes and similarity of the whole folders.
    void bigFoldersAreJudgedWhole_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("goneAfterScan");
        QTest::addColumn<MatchCategory>("category");
        QTest::addColumn<QList<int>>("counts"); // identical, only A, only B, modified
        QTest::addColumn<QStringList>("onlyInB");
        const QStringList three{"d2/new0", "d2/new1", "d2/new2"};
        QTest::newRow("three new files") << "add" << false << MatchCategory::SourceBIsSuperset
                                         << QList<int>{600, 0, 3, 0} << three;
        // Nothing is listed again: with both trees gone the verdict stands.
        QTest::newRow("three new files, trees gone") << "add" << true << MatchCategory::SourceBIsSuperset
                                                     << QList<int>{600, 0, 3, 0} << three;
        QTest::newRow("one new empty folder") << "empty" << false << MatchCategory::ExactDuplicate
                                              << QList<int>{600, 0, 0, 0} << QStringList();
        // d0/f000 and d0/f001 grown, d1/f000 gone, d5/new0 to new3 added.
        QTest::newRow("diverged") << "diverge" << false << MatchCategory::Diverged << QList<int>{597, 1, 4, 2}
                                  << QStringList{"d5/new0", "d5/new1", "d5/new2", "d5/new3"};
    }
    void bigFoldersAreJudgedWhole()
    {
        QFETCH(QString, change);
        QFETCH(bool, goneAfterScan);
        QFETCH(MatchCategory, category);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, onlyInB);
        FixtureTree tree;
        addLibrary(tree, QStringLiteral("srcA"));
        addLibrary(tree, QStringLiteral("srcB"));
        if (change == QLatin1String("add")) {
            addFiles(tree, QStringLiteral("srcB/lib"), {"d2/new0:10", "d2/new1:10", "d2/new2:10"});
        } else if (change == QLatin1String("empty")) {
            tree.addFolder(QStringLiteral("srcB/lib/empty"));
        } else {
            addFiles(tree, QStringLiteral("srcB/lib"),
                     {"d0/f000:11", "d0/f001:11", "d5/new0:10", "d5/new1:10", "d5/new2:10", "d5/new3:10"});
            QVERIFY(QFile::remove(tree.path(QStringLiteral("srcB/lib/d1/f000"))));
        }
        const auto a = scanned(tree.path(QStringLiteral("srcA")));
        const auto b = scanned(tree.path(QStringLiteral("srcB")));
        if (goneAfterScan) {
            QVERIFY(QDir(tree.path(QStringLiteral("srcA"))).removeRecursively());
            QVERIFY(QDir(tree.path(QStringLiteral("srcB"))).removeRecursively());
        }
        const ComparisonResult result = ComparisonEngine().compare(a, b, 0);
        const FolderMatch *lib = matchWithA(result.matches, QStringLiteral("lib"));
        QVERIFY(lib);
        QCOMPARE(lib->folderB.relativePathFromRoot, QStringLiteral("lib"));
        QCOMPARE(lib->category, category);
        compareCounts(*lib, counts, 10);
        if (QTest::currentTestFailed())
            return;
        // The examples stay bounded and name paths below the compared folders.
        QCOMPARE(lib->identicalFiles.size(), 100);
        QStringList examples;
        for (const FileItem &file : lib->filesOnlyInB)
            examples.append(file.relativePath);
        QCOMPARE(examples, onlyInB);
        for (const FileComparisonItem &item : lib->identicalFiles + lib->modifiedFiles) {
            QCOMPARE(item.fileA->relativePath, item.relativePath);
            QCOMPARE(item.fileB->relativePath, item.relativePath);
            QVERIFY2(QRegularExpression(QStringLiteral("^d[0-5]/f\\d{3}$")).match(item.relativePath).hasMatch(),
                     qPrintable(item.relativePath));
        }
        if (counts[3] > 0) {
            QCOMPARE(lib->modifiedFiles.size(), 2);
            QCOMPARE(lib->modifiedFiles[0].relativePath, QStringLiteral("d0/f000"));
            QCOMPARE(lib->modifiedFiles[0].fileA->size, 10);
            QCOMPARE(lib->modifiedFiles[0].fileB->size, 11);
            QCOMPARE(lib->filesOnlyInA.size(), 1);
            QCOMPARE(lib->filesOnlyInA[0].relativePath, QStringLiteral("d1/f000"));
        }
    }

    // A caller that shows counts only gets the same matches without example
    // files: an exact duplicate with a subfolder, a small superset judged on
    // samples, and a library of 600 files judged whole (d0/f000 and d0/f001
    // grown, d1/f000 gone, d5/new0 to new3 added; d2 to d4 unchanged).
    void examplesLeftOutOnRequest()
    {
        FixtureTree tree;
        for (const char *side : {"srcA", "srcB"}) {
            const QString root = QString::fromLatin1(side);
            addLibrary(tree, root);
            addFiles(tree, root, {"dup/sub/x1:700", "dup/sub/x2:700", "docs/k1:400", "docs/k2:400", "docs/k3:400"});
        }
        addFiles(tree, QStringLiteral("srcB"), {"docs/k4:400", "lib/d0/f000:11", "lib/d0/f001:11", "lib/d5/new0:10",
                                                "lib/d5/new1:10", "lib/d5/new2:10", "lib/d5/new3:10"});
        QVERIFY(QFile::remove(tree.path(QStringLiteral("srcB/lib/d1/f000"))));
        const auto a = scanned(tree.path(QStringLiteral("srcA")));
        const auto b = scanned(tree.path(QStringLiteral("srcB")));

        ComparisonEngine counting;
        counting.setKeepsExamples(false);
        const ComparisonResult full = ComparisonEngine().compare(a, b, 0);
        const ComparisonResult bare = counting.compare(a, b, 0);
        QCOMPARE(pairsOf(bare.matches), pairsOf(full.matches));
        QCOMPARE(pairsOf(full.matches), (QStringList{"dup|dup", "docs|docs", "lib|lib"}));
        for (qsizetype i = 0; i < full.matches.size(); ++i) {
            const FolderMatch &with = full.matches[i];
            const FolderMatch &without = bare.matches[i];
            QCOMPARE(without.category, with.category);
            QCOMPARE(without.similarityScore, with.similarityScore);
            QCOMPARE(without.commonFilesCount, with.commonFilesCount);
            QCOMPARE(without.commonByteSize, with.commonByteSize);
            QCOMPARE(without.onlyInAFilesCount, with.onlyInAFilesCount);
            QCOMPARE(without.onlyInBFilesCount, with.onlyInBFilesCount);
            QCOMPARE(without.onlyInBByteSize, with.onlyInBByteSize);
            QCOMPARE(without.modifiedFilesCount, with.modifiedFilesCount);
            QVERIFY(!with.identicalFiles.isEmpty());
            QVERIFY(without.identicalFiles.isEmpty() && without.modifiedFiles.isEmpty()
                    && without.filesOnlyInA.isEmpty() && without.filesOnlyInB.isEmpty());
        }
        QCOMPARE(full.matches[1].category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(full.matches[2].category, MatchCategory::Diverged);
        compareCounts(bare.matches[2], {597, 1, 4, 2}, 10);
        QCOMPARE(bare.summary.potentialReclaimableBytes, full.summary.potentialReclaimableBytes);
    }

    // A pair of more than 20000 files is walked in parts side by side; the
    // parts add up to the whole. big holds s000 to s099, 201 files each.
    void largePairsAreWalkedInParts_data()
    {
        QTest::addColumn<bool>("diverge");
        QTest::addColumn<MatchCategory>("category");
        QTest::addColumn<QList<int>>("counts"); // identical, only A, only B, modified
        // B: s042 holds one more file, s100 is new.
        QTest::newRow("B holds more") << false << MatchCategory::SourceBIsSuperset << QList<int>{20100, 0, 202, 0};
        // And s007/f000 grew, s099 is gone.
        QTest::newRow("diverged") << true << MatchCategory::Diverged << QList<int>{19898, 201, 202, 1};
    }
    void largePairsAreWalkedInParts()
    {
        QFETCH(bool, diverge);
        QFETCH(MatchCategory, category);
        QFETCH(QList<int>, counts);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        const FileList files = numberedFiles(QStringLiteral("f"), 201, 5);
        int filesB = 0;
        for (int i = 0; i <= 100; ++i) {
            const QString name = QStringLiteral("big/s%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString same = QStringLiteral("S%1").arg(i);
            if (i < 100)
                a.add(name, files, same);
            if (i == 99 && diverge)
                continue;
            FileList own = files;
            if (i == 42)
                own.append({QStringLiteral("extra"), 5});
            if (i == 7 && diverge)
                own[0].second = 6;
            b.add(name, own, own == files && i < 100 ? same : QString());
            filesB += int(own.size());
        }
        for (SyntheticTree *tree : {&a, &b}) {
            FolderNode &big = tree->add(QStringLiteral("big"), {});
            big.subfolderCount = tree == &a ? 100 : (diverge ? 100 : 101);
            big.totalFilesCount = tree == &a ? 20100 : filesB;
            big.totalByteSize = 5 * qint64(big.totalFilesCount);
        }
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        const FolderMatch *big = matchWithA(result.matches, QStringLiteral("big"));
        QVERIFY(big);
        QCOMPARE(big->category, category);
        compareCounts(*big, counts, 5);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(big->identicalFiles.size(), 100);
        QCOMPARE(big->filesOnlyInB.size(), 100);
        QCOMPARE(big->filesOnlyInA.size(), std::min(counts[1], 100));
        QCOMPARE(big->modifiedFiles.size(), counts[3]);
    }

    // What deleting the redundant copies could free, worked out by hand for
    // the comparison alone and with the internal passes. Each source's root
    // holds a file of its own, so the roots never match.
    void reclaimableSpaceCountsEachByteOnce_data()
    {
        QTest::addColumn<QStringList>("filesA");
        QTest::addColumn<QStringList>("filesB");
        QTest::addColumn<qint64>("crossVolume");
        QTest::addColumn<qint64>("comprehensive");
        // x1, x2 and y are one folder three times: x1|y and x2|y across,
        // x1|x2 inside A. y goes once (1200), and one of x1 and x2 (1200).
        QTest::newRow("three identical folders")
            << QStringList{"own:100", "x1/one:600", "x1/two:600", "x2/one:600", "x2/two:600"}
            << QStringList{"own-b:100", "y/one:600", "y/two:600"} << qint64(1200) << qint64(2400);
        // docs|docs across frees B's docs (2400) with its api inside, which
        // other/api|docs/api names again; docs/api and other/api inside A
        // free one of them (1200).
        QTest::newRow("nested exact pair")
            << QStringList{"own:100", "docs/a:600", "docs/b:600", "docs/api/c:600", "docs/api/d:600",
                           "other/api/c:600", "other/api/d:600"}
            << QStringList{"own-b:100", "docs/a:600", "docs/b:600", "docs/api/c:600", "docs/api/d:600"}
            << qint64(2400) << qint64(3600);
        // lib|lib (B holds more) frees A's lib (2400); d0|d0 (exact) would
        // free B's d0, which must then stay as part of B's lib.
        QTest::newRow("superset holding an exact pair")
            << QStringList{"own:100", "lib/d0/p:600", "lib/d0/q:600", "lib/d1/r:600", "lib/d1/s:600"}
            << QStringList{"own-b:100", "lib/d0/p:600", "lib/d0/q:600", "lib/d1/r:600", "lib/d1/s:600",
                           "lib/d1/t:600"}
            << qint64(2400) << qint64(2400);
    }
    void reclaimableSpaceCountsEachByteOnce()
    {
        QFETCH(QStringList, filesA);
        QFETCH(QStringList, filesB);
        QFETCH(qint64, crossVolume);
        QFETCH(qint64, comprehensive);
        FixtureTree tree;
        addFiles(tree, QStringLiteral("srcA"), filesA);
        addFiles(tree, QStringLiteral("srcB"), filesB);
        const auto a = scanned(tree.path(QStringLiteral("srcA")));
        const auto b = scanned(tree.path(QStringLiteral("srcB")));
        const ComparisonEngine engine;
        QCOMPARE(engine.compare(a, b, 0).summary.potentialReclaimableBytes, crossVolume);
        QCOMPARE(engine.compareComprehensive(a, b, true, 0, {}).summary.potentialReclaimableBytes, comprehensive);
    }

    // Deleting one name of a file that has others frees nothing.
    void linkedFilesFreeNothing_data()
    {
        QTest::addColumn<QStringList>("linked"); // files of B's x with other links
        QTest::addColumn<qint64>("reclaimable");
        QTest::newRow("no links") << QStringList() << qint64(1300);
        QTest::newRow("one of two linked") << QStringList{"p"} << qint64(700);
        QTest::newRow("all linked") << QStringList{"p", "q"} << qint64(0);
    }
    void linkedFilesFreeNothing()
    {
        QFETCH(QStringList, linked);
        QFETCH(qint64, reclaimable);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        const FileList files{{"p", 600}, {"q", 700}};
        a.add(QStringLiteral("x"), files, QStringLiteral("X"));
        FolderNode &copy = b.add(QStringLiteral("x"), files, QStringLiteral("X"));
        for (const QString &name : linked)
            copy.descendantFiles[name].hasOtherLinks = true;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("x|x")});
        QCOMPARE(result.matches[0].category, MatchCategory::ExactDuplicate);
        QCOMPARE(result.summary.potentialReclaimableBytes, reclaimable);
    }

    // A folder with unread folders below it is never an exact duplicate or a
    // superset, even with the fingerprint of the other.
    void unreadFoldersProveNothing_data()
    {
        QTest::addColumn<int>("unreadA");
        QTest::addColumn<int>("unreadB");
        QTest::addColumn<bool>("extraInB");
        QTest::addColumn<MatchCategory>("category");
        QTest::newRow("all read") << 0 << 0 << false << MatchCategory::ExactDuplicate;
        QTest::newRow("A unread") << 1 << 0 << false << MatchCategory::Diverged;
        QTest::newRow("B unread") << 0 << 3 << false << MatchCategory::Diverged;
        QTest::newRow("B larger, all read") << 0 << 0 << true << MatchCategory::SourceBIsSuperset;
        QTest::newRow("B larger, A unread") << 1 << 0 << true << MatchCategory::Diverged;
    }
    void unreadFoldersProveNothing()
    {
        QFETCH(int, unreadA);
        QFETCH(int, unreadB);
        QFETCH(bool, extraInB);
        QFETCH(MatchCategory, category);
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        const FileList files = sameSize({"p", "q"}, 600);
        a.add(QStringLiteral("x"), files, QStringLiteral("X")).unreadFolderCount = unreadA;
        b.add(QStringLiteral("x"), extraInB ? files + sameSize({"r"}, 600) : files, extraInB ? QString() : QStringLiteral("X"))
            .unreadFolderCount = unreadB;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("x|x")});
        QCOMPARE(result.matches[0].category, category);
        if (category == MatchCategory::Diverged)
            QCOMPARE(result.summary.potentialReclaimableBytes, 0);
    }

    // B's root is A's folder "data" reached under another path (a bind
    // mount): the same device and inode number. It is never paired with
    // itself, nor with A's root that holds it; A's other copy pairs with it.
    void directoryReachedFromBothScans()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("mnt"));
        const FileList files = sameSize({"p", "q"}, 600);
        a.root().deviceNumber = 7;
        a.root().inodeNumber = 100;
        FolderNode &data = a.add(QStringLiteral("data"), files, QStringLiteral("D"));
        data.deviceNumber = 7;
        data.inodeNumber = 101;
        FolderNode &copy = a.add(QStringLiteral("copy"), files, QStringLiteral("D"));
        copy.deviceNumber = 7;
        copy.inodeNumber = 102;
        a.root().totalFilesCount = 4;
        a.root().totalByteSize = 2400;
        FolderNode &root = b.root();
        root.deviceNumber = 7;
        root.inodeNumber = 101;
        root.structuralFingerprint = QStringLiteral("D");
        for (const auto &[name, size] : files) {
            FileItem file;
            file.relativePath = name;
            file.name = name;
            file.size = size;
            root.descendantFiles.insert(name, file);
        }
        root.totalFilesCount = 2;
        root.totalByteSize = 1200;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("copy|")});
        QCOMPARE(result.summary.potentialReclaimableBytes, 1200);
    }

    // B's "stuff" holds "inner", which is A's "stuff" under another path:
    // the two folders named stuff are one inside the other.
    void directoryInsideTheOtherScansFolder()
    {
        SyntheticTree a(QStringLiteral("A"));
        SyntheticTree b(QStringLiteral("B"));
        const FileList files = sameSize({"p", "q"}, 600);
        FolderNode &stuffA = a.add(QStringLiteral("stuff"), files, QStringLiteral("S"));
        stuffA.deviceNumber = 7;
        stuffA.inodeNumber = 50;
        FolderNode &stuffB = b.add(QStringLiteral("stuff"), files + sameSize({"r"}, 600));
        stuffB.deviceNumber = 7;
        stuffB.inodeNumber = 60;
        FolderNode &inner = b.add(QStringLiteral("stuff/inner"), files, QStringLiteral("S"));
        inner.deviceNumber = 7;
        inner.inodeNumber = 50;
        const ComparisonResult result = ComparisonEngine().compare(a.folders(), b.folders(), 0);
        QCOMPARE(pairsOf(result.matches), QStringList());
    }

    // B's root lies inside A's: with the internal passes on, a pair of
    // folders that both scans reach comes back once, not once per pass.
    void nestedRootsListEachPairOnce()
    {
        FixtureTree tree;
        addPair(tree, QStringLiteral("t/x"));
        addPair(tree, QStringLiteral("t/y/x"));
        addPair(tree, QStringLiteral("t/y2/x"));
        const ComparisonResult result = ComparisonEngine().compareComprehensive(
            scanned(tree.path(QStringLiteral("t"))), scanned(tree.path(QStringLiteral("t/y"))), true, 0, {});
        // Across: t/x with t/y/x, t/y2 with t/y; inside A the same two and
        // t/x with t/y2/x; inside B nothing (its root never takes part).
        QCOMPARE(result.matches.size(), 3);
        const QSet<QString> pairs = canonicalPairs(result.matches);
        const QString t = tree.path(QStringLiteral("t"));
        QCOMPARE(pairs, (QSet<QString>{t + "/x|" + t + "/y/x", t + "/y|" + t + "/y2", t + "/x|" + t + "/y2/x"}));
        const AnalysisSummary &summary = result.summary;
        QCOMPARE(summary.crossVolumeMatchesCount, 2);
        QCOMPARE(summary.internalAMatchesCount, 1);
        QCOMPARE(summary.internalBMatchesCount, 0);
        QCOMPARE(summary.exactDuplicatesCount, 3);
        // t/y (with t/y/x inside) and one of t/x and t/y2/x.
        QCOMPARE(summary.potentialReclaimableBytes, 2400);
    }

    // B's x is a copy made of hard links (cp -al): each file has two names,
    // so deleting either copy frees nothing of what they share.
    void hardLinkedCopyFreesNothing_data()
    {
        QTest::addColumn<QStringList>("linked"); // files of B's x that are A's under another name
        QTest::addColumn<qint64>("reclaimable");
        QTest::newRow("all linked") << QStringList{"p", "q"} << qint64(0);
        QTest::newRow("q copied") << QStringList{"p"} << qint64(700);
        QTest::newRow("all copied") << QStringList() << qint64(1300);
    }
    void hardLinkedCopyFreesNothing()
    {
        QFETCH(QStringList, linked);
        QFETCH(qint64, reclaimable);
        FixtureTree tree;
        addFiles(tree, QStringLiteral("srcA"), {"x/p:600", "x/q:700"});
        tree.addFolder(QStringLiteral("srcB/x"));
        for (const QString &name : {QStringLiteral("p"), QStringLiteral("q")}) {
            const QString original = tree.path(QStringLiteral("srcA/x/") + name);
            const QString copy = tree.path(QStringLiteral("srcB/x/") + name);
            if (linked.contains(name))
                QVERIFY(::link(QFile::encodeName(original).constData(), QFile::encodeName(copy).constData()) == 0);
            else
                QVERIFY(QFile::copy(original, copy));
        }
        const ComparisonResult result = ComparisonEngine().compare(scanned(tree.path(QStringLiteral("srcA"))),
                                                                   scanned(tree.path(QStringLiteral("srcB"))), 0);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("|")});
        QCOMPARE(result.matches[0].category, MatchCategory::ExactDuplicate);
        QCOMPARE(result.summary.potentialReclaimableBytes, reclaimable);
    }

    // x holds a folder that nobody but root may open, with other files on
    // each side: what the scan and the comparison read of x is equal, yet
    // nothing proves the copies equal, nor one holding the other.
    void unreadFoldersOnDiskProveNothing_data()
    {
        QTest::addColumn<bool>("extraInB");
        QTest::newRow("equal beside the unread folders") << false;
        QTest::newRow("B holds more beside them") << true;
    }
    void unreadFoldersOnDiskProveNothing()
    {
        QFETCH(bool, extraInB);
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs setpriv to compare as an unprivileged user");
        FixtureTree tree;
        addFiles(tree, QStringLiteral("srcA"), {"x/p:600", "x/q:700", "x/locked/secret:100"});
        addFiles(tree, QStringLiteral("srcB"), {"x/p:600", "x/q:700", "x/locked/other:200"});
        if (extraInB)
            addFiles(tree, QStringLiteral("srcB"), {"x/r:800"});
        const LockedFolders locks(tree, {tree.path(QStringLiteral("srcA/x/locked")),
                                         tree.path(QStringLiteral("srcB/x/locked"))});
        const std::optional<QByteArray> printed = runProgram(unprivilegedHelperCommand(
            {QString::fromLatin1(kCompareHelperSwitch), tree.path(QStringLiteral("srcA")), tree.path(QStringLiteral("srcB"))}));
        QVERIFY2(printed, "the comparison helper failed");
        const QList<QByteArray> lines = printed->trimmed().split('\n');
        QCOMPARE(lines.value(1), QByteArray("x|x|") + QByteArray::number(int(MatchCategory::Diverged)));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QByteArray("0"));
    }

    // top holds two equal files on each side and, 100 folders down, a file
    // of its own, with a spare folder beside each level, so walking top
    // keeps a handle open per level. With fewer handles to spare, the walk
    // cannot open the deepest folders; the pair is then judged from the
    // scan's records, not taken for equal on the files the walk reached.
    void walkWithoutHandlesLeftJudgesFromTheRecords()
    {
        constexpr int kDepth = 100;
        FixtureTree tree;
        for (const QString &side : {QStringLiteral("srcA"), QStringLiteral("srcB")}) {
            addFiles(tree, side, {"top/one.bin:600", "top/two.bin:600"});
            QString level = side + QStringLiteral("/top/deep");
            for (int i = 0; i < kDepth; ++i) {
                tree.addFolder(level + QStringLiteral("/spare"));
                level += QStringLiteral("/level");
            }
            tree.addFile(level + (side == QLatin1String("srcA") ? QStringLiteral("/x.bin") : QStringLiteral("/y.bin")),
                         600);
        }
        const auto a = scanned(tree.path(QStringLiteral("srcA")));
        const auto b = scanned(tree.path(QStringLiteral("srcB")));
        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        struct rlimit lowered = saved;
        lowered.rlim_cur = 48;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const ComparisonResult result = ComparisonEngine().compare(a, b, 0);
        // Given the two records alone, the walks are all there is: what
        // they reached is equal, which proves nothing of the rest.
        const auto top = [](const QList<FolderNode> &folders) {
            return *std::find_if(folders.cbegin(), folders.cend(), [](const FolderNode &folder) {
                return folder.relativePathFromRoot == QLatin1String("top");
            });
        };
        const std::optional<FolderMatch> alone =
            ComparisonEngine().evaluatePartialMatch(top(a), top(b), MatchScope::CrossVolume);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QVERIFY(alone);
        QCOMPARE(alone->category, MatchCategory::Diverged);
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("top|top")});
        QCOMPARE(result.matches[0].category, MatchCategory::Diverged);
        compareCounts(result.matches[0], {2, 1, 1, 0}, 600);
        QCOMPARE(result.summary.potentialReclaimableBytes, 0);
    }

    // Real bind mounts: a directory reached under two paths is never paired
    // with itself, nor with a folder holding it, and a pair comes once.
    void bindMountsNeverPairAFolderWithItself_data()
    {
        QTest::addColumn<QString>("mounted"); // what of B is mounted at A's mnt; none when B is A
        QTest::newRow("B is A under another path") << QString();
        QTest::newRow("a folder of B mounted inside A") << QStringLiteral("other/sub");
        QTest::newRow("B's root mounted inside A") << QStringLiteral("other");
    }
    void bindMountsNeverPairAFolderWithItself()
    {
        QFETCH(QString, mounted);
        const bool mountFolderOfB = !mounted.isEmpty();
        FixtureTree tree;
        QString source;
        QString rootA;
        QString rootB;
        if (mountFolderOfB) {
            // A (t) holds copy and mnt, which is B's sub or B itself; B
            // (other) holds sub and one file more.
            addFiles(tree, QStringLiteral("other"), {"sub/one:600", "sub/two:600", "extra:100"});
            addFiles(tree, QStringLiteral("t"), {"copy/one:600", "copy/two:600", "own:100"});
            source = tree.path(mounted);
            rootA = tree.path(QStringLiteral("t"));
            rootB = tree.path(QStringLiteral("other"));
        } else {
            addPair(tree, QStringLiteral("t/x"));
            addPair(tree, QStringLiteral("t/y/x"));
            addPair(tree, QStringLiteral("t/y2/x"));
            source = tree.path(QStringLiteral("t"));
            rootA = source;
            rootB = tree.path(QStringLiteral("m"));
        }
        const QString target = mountFolderOfB ? tree.path(QStringLiteral("t/mnt")) : rootB;
        tree.addFolder(mountFolderOfB ? QStringLiteral("t/mnt") : QStringLiteral("m"));
        const BindMount mount(source, target);
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("cannot bind-mount here: ") + mount.error()));

        const auto a = scanned(rootA);
        const auto b = scanned(rootB);
        const ComparisonEngine engine;
        const ComparisonResult result = engine.compareComprehensive(a, b, true, 0, {});
        if (!mountFolderOfB) {
            QStringList found = unorderedPairsOf(result.matches);
            found.sort();
            QCOMPARE(found, (QStringList{"x|y/x", "x|y2/x", "y|y2"}));
            QCOMPARE(result.summary.potentialReclaimableBytes, 2400);
            return;
        }
        // copy|sub across. Inside A, copy pairs with the folder that is B's
        // sub (mnt, or mnt/sub when mnt is B's root): that pair again. A's
        // folders that are B's are never paired with them, and A's root
        // holds B's mounted folders.
        QCOMPARE(pairsOf(result.matches), QStringList{QStringLiteral("copy|sub")});
        QCOMPARE(result.matches[0].scope, MatchScope::CrossVolume);
        QCOMPARE(result.summary.internalAMatchesCount, 0);
        QCOMPARE(result.summary.potentialReclaimableBytes, 1200);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kCompareHelperSwitch) == 0)
        return printComparison(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    tst_ComparisonEngineCrossVolume test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_comparisonengine_crossvolume.moc"
