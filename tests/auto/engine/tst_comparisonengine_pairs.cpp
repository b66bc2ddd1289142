// The building blocks of the comparison: ranks, containment, subsumption, the
// file loader and the two match builders.

#include "comparisonengine.h"
#include "comparisonindexes.h"
#include "foldertree.h"

#include "fifoguard.h"
#include "fixturetree.h"
#include "syntheticfolders.h"

#include <QtTest>

#include <algorithm>

using namespace qv;

// Data-driven Qt Test checks of how two folders are ranked, related by path, loaded, sampled and
// compared. A slot ending in _data fills a table, and the slot of the same name then runs once per
// row and fetches the columns by name, which is why the two types below are declared as metatypes.
// Folders come as bare nodes with little more than a relative path, as in-memory records from
// SyntheticTree, or as real files under a FixtureTree when the loader or the sample hashing has to
// touch the disk. The trees are built afresh inside the tests, so no slot depends on what another
// one left behind.
Q_DECLARE_METATYPE(FileList)
Q_DECLARE_METATYPE(qv::MatchCategory)

namespace {

// Everything but the relative path keeps its default, which is enough where folders are told apart
// by position alone. A caller that needs files has to insert them itself.
FolderNode nodeAt(const QString &relativePath)
{
    FolderNode node;
    node.relativePathFromRoot = relativePath;
    return node;
}

// A node standing for a folder of a fixture tree that has subfolders, so the
// loader walks it on disk.
FolderNode walkedNode(const FixtureTree &tree, const QString &relativePath)
{
    FolderNode node;
    // Section -1 is the last path component: "a/photos" gives "photos", and a path without a slash
    // gives itself.
    node.name = relativePath.section(QLatin1Char('/'), -1);
    node.path = tree.path(relativePath);
    node.relativePathFromRoot = relativePath;
    // The file total is left at its default, so a test that wants the record to know its size sets
    // totalFilesCount afterwards.
    node.subfolderCount = 1;
    return node;
}

// One node per path and per parent of one, the root first, each once.
QList<FolderNode> withParents(const QStringList &paths)
{
    // The empty string is the root's path. Seeding the list with it puts the root first and keeps
    // it there even when no other path is given.
    QStringList all{QString()};
    // The path is taken by value because the inner loop shortens it on the way up to the root.
    for (QString path : paths) {
        while (!path.isEmpty()) {
            // Without this test a shared parent, or a path named twice, would become two nodes for
            // one folder. For "copy/a/b" the list grows to "", "copy/a/b", "copy/a", "copy", so
            // children stand ahead of their parents.
            if (!all.contains(path))
                all.append(path);
            // Dropping the last component gives the parent. A path without a slash has the root as
            // parent, and the empty string set for it ends the loop.
            path = path.contains(QLatin1Char('/')) ? path.section(QLatin1Char('/'), 0, -2) : QString();
        }
    }
    QList<FolderNode> nodes;
    for (const QString &path : all)
        nodes.append(nodeAt(path));
    return nodes;
}

// A QHash has no defined order, so its keys are sorted before they are compared with a written
// list.
QStringList sortedKeys(const QHash<QString, FileItem> &files)
{
    QStringList keys = files.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Padding to three digits makes string order agree with number order, so 7 becomes "f007" and
// sorts before "f010". This holds up to 999; a larger number would sort among the shorter ones,
// and the tests that reason about the first 500 names would no longer hold.
QString numbered(const QString &prefix, int i)
{
    return prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
}

} // namespace

// Qt Test calls the private slots as tests, so a new test belongs among them and a helper must
// not, or it would be run as a test too.
class tst_ComparisonEnginePairs : public QObject {
    Q_OBJECT
private slots:
    void categoryRank_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rank");
        QTest::newRow("exact") << 0 << 0;
        QTest::newRow("B superset") << 1 << 1;
        QTest::newRow("A superset") << 2 << 2;
        QTest::newRow("diverged") << 3 << 3;
        // A number beyond the four categories, here 4 and -1, gets rank 3 like the diverged row,
        // so an unexpected value never ranks as an exact match.
        QTest::newRow("above") << 4 << 3;
        QTest::newRow("negative") << -1 << 3;
    }
    void categoryRank()
    {
        QFETCH(int, value);
        QFETCH(int, rank);
        // The cast lets the table hold numbers that no row could name as a category.
        QCOMPARE(ComparisonEngine::categoryRank(MatchCategory(value)), rank);
    }

    // Two folders are disjoint when neither is the other nor lies above it. The answer must not
    // depend on the order of the arguments, so containment is tested both ways round.
    void areDisjoint_data()
    {
        QTest::addColumn<QString>("p");
        QTest::addColumn<QString>("q");
        QTest::addColumn<bool>("disjoint");
        // The empty path is the root, which contains every other folder and so is disjoint from
        // none.
        QTest::newRow("root and folder") << "" << "a" << false;
        QTest::newRow("folder and root") << "a/b" << "" << false;
        QTest::newRow("equal") << "a/b" << "a/b" << false;
        QTest::newRow("parent and child") << "a" << "a/b" << false;
        QTest::newRow("child and parent") << "a/b/c" << "a" << false;
        // "a" begins the text "ab" but is not its parent. Containment needs a slash right after
        // the shorter path, and a plain prefix test would fail this row and the next.
        QTest::newRow("common prefix of a name") << "a" << "ab" << true;
        QTest::newRow("photos and photos2") << "photos" << "photos2" << true;
        QTest::newRow("siblings") << "a/b" << "a/c" << true;
        // Paths are compared by exact case, so "A" is not the parent of "a/b".
        QTest::newRow("case differs") << "A" << "a/b" << true;
    }
    void areDisjoint()
    {
        QFETCH(QString, p);
        QFETCH(QString, q);
        QFETCH(bool, disjoint);
        QCOMPARE(ComparisonEngine::areDisjoint(nodeAt(p), nodeAt(q)), disjoint);
    }

    // A pair is subsumed when cutting the same tail off both paths leads to an accepted pair.
    // "music/live" and "backup/music/live" both lose "/live" and leave "music" and "backup/music",
    // which was accepted. The empty tail counts, so an accepted pair subsumes itself.
    void isPairSubsumed_data()
    {
        // accepted: one "p|q" per accepted pair.
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QString>("relA");
        QTest::addColumn<QString>("relB");
        QTest::addColumn<bool>("subsumed");
        const QStringList music{QStringLiteral("music|backup/music")};
        QTest::newRow("the pair itself") << music << "music" << "backup/music" << true;
        QTest::newRow("one level in") << music << "music/live" << "backup/music/live" << true;
        QTest::newRow("two levels in") << music << "music/live/old" << "backup/music/live/old" << true;
        // Cutting "/live" off both sides leaves "music" and "backup". That pair was not accepted,
        // although the folder on side A lies inside an accepted one.
        QTest::newRow("tail elsewhere") << music << "music/live" << "backup/live" << false;
        QTest::newRow("name prefix") << music << "musicals" << "backup/musicals" << false;
        // Accepted pairs have a direction: the first path belongs to side A and the second to side
        // B, so swapping them finds nothing.
        QTest::newRow("reversed") << music << "backup/music" << "music" << false;
        QTest::newRow("same path both sides") << music << "music/live" << "music/live" << false;
        // The other side's folder only begins with the accepted one's name.
        const QStringList nested{QStringLiteral("x/music|y/music")};
        QTest::newRow("inside, same name") << nested << "x/music/live" << "y/music/live" << true;
        // "y/music_live" has the same length as "y/music/live" and differs just in the separator.
        // A check that compares tail lengths or the bare word "live" without looking at the slash
        // would wrongly accept it.
        QTest::newRow("name glued on") << nested << "x/music/live" << "y/music_live" << false;
        QTest::newRow("below a name glued on") << nested << "x/music/live/old" << "y/music_live/old" << false;
        const QStringList rootToCopy{QStringLiteral("|copy")};
        // With the root on side A the tail is the whole path: "a/b" must reappear below "copy" as
        // "copy/a/b". No slash precedes the tail on the root's side, which is the edge case here.
        QTest::newRow("root to copy, inside") << rootToCopy << "a/b" << "copy/a/b" << true;
        QTest::newRow("root to copy, same path") << rootToCopy << "a/b" << "a/b" << false;
        const QStringList roots{QStringLiteral("|")};
        // With both roots accepted the tail is the whole path on both sides, so equal paths are
        // subsumed and different ones are not.
        QTest::newRow("roots, equal paths") << roots << "a/b" << "a/b" << true;
        QTest::newRow("roots, different paths") << roots << "a/b" << "a/c" << false;
        // Even the two roots, whose paths are both empty, are not subsumed while nothing has been
        // accepted.
        QTest::newRow("empty map, roots") << QStringList() << "" << "" << false;
        QTest::newRow("empty map, equal paths") << QStringList() << "a" << "a" << false;
    }
    void isPairSubsumed()
    {
        QFETCH(QStringList, accepted);
        QFETCH(QString, relA);
        QFETCH(QString, relB);
        QFETCH(bool, subsumed);
        // The map goes from a path on side A to the set of paths on side B accepted with it. The
        // text before the bar is the key and the rest is the value, so "|copy" files "copy" under
        // the root.
        AcceptedPairs map;
        for (const QString &pair : accepted)
            map[pair.section(QLatin1Char('|'), 0, 0)].insert(pair.section(QLatin1Char('|'), 1));
        QCOMPARE(ComparisonEngine::isPairSubsumed(relA, relB, map), subsumed);

        // The candidate search keeps its pairs by folder position in two
        // scans that list every folder named here and their parents.
        QStringList pathsA{relA};
        // The asked paths go into the lists as well as the accepted ones, so that the look-ups by
        // path further down have a folder to find.
        QStringList pathsB{relB};
        for (const QString &pair : accepted) {
            pathsA.append(pair.section(QLatin1Char('|'), 0, 0));
            pathsB.append(pair.section(QLatin1Char('|'), 1));
        }
        const QList<FolderNode> foldersA = withParents(pathsA);
        const QList<FolderNode> foldersB = withParents(pathsB);
        const FolderTree treeA(foldersA);
        const FolderTree treeB(foldersB);
        comparison::AcceptedPairSet set(treeA, treeB);
        for (const QString &pair : accepted)
            set.add(treeA.find(pair.section(QLatin1Char('|'), 0, 0)), treeB.find(pair.section(QLatin1Char('|'), 1)));
        // The position-based set must give the same answer as the path-based map for the same row,
        // so a change to the subsumption rule has to be made in both.
        QCOMPARE(set.subsumes(treeA.find(relA), treeB.find(relB)), subsumed);
        // After clearing, even a pair that was added itself must no longer be subsumed.
        set.clear();
        QVERIFY(!set.subsumes(treeA.find(relA), treeB.find(relB)));
    }

    // The index is built in runs of folders and shards of names side by
    // side; each name must still list its folders in member order, across
    // runs, and a name of more than kMaxKeyFrequency folders none.
    void sampledNameIndexListsFoldersInMemberOrder()
    {
        constexpr int kMembers = 1500; // three runs of 512 members
        // The root takes list position 0, so folder f(m) stands at position m + 1.
        QList<FolderNode> folders{nodeAt(QString())};
        std::vector<int> members;
        for (int m = 0; m < kMembers; ++m) {
            FolderNode node = nodeAt(QStringLiteral("f%1").arg(m));
            // The four names differ in how many folders hold them: own-m is in one, group in ten,
            // spread in fifteen and common in all 1500.
            for (const QString &name : {QStringLiteral("own-%1").arg(m), QStringLiteral("group-%1").arg(m / 10),
                                        QStringLiteral("spread-%1").arg(m % 100), QStringLiteral("common")}) {
                FileItem file;
                file.name = name;
                file.relativePath = name;
                node.descendantFiles.insert(name, file);
            }
            folders.append(node);
            // The values run from 1500 down to 1 and never reach the root at 0. Reversing them
            // keeps member numbers and list positions apart, so an index that returned folder
            // positions instead of member numbers would fail.
            members.push_back(kMembers - m); // members in reverse list order: member i is f(1499 - i)
        }
        // The per-folder key limit must be at least four for this test, since the last loop
        // expects all four names of a folder to have been indexed.
        const comparison::FileKeyIndex index(folders, members, ComparisonEngine::kSampledKeysPerFolder);
        // The index answers with a begin and end pair, which is copied into a vector so that whole
        // lists can be compared. Its numbers are places in members, not in folders.
        const auto listed = [&](const QString &name) {
            const auto [begin, end] = index.positions(name);
            return std::vector<int>(begin, end);
        };
        // Member i is folder f(1499 - i).
        QCOMPARE(listed(QStringLiteral("own-1499")), std::vector<int>{0});
        // group-149 is held by f1490 to f1499, which are members 9 down to 0, and they must come
        // back ascending.
        QCOMPARE(listed(QStringLiteral("group-149")), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(listed(QStringLiteral("group-0")),
                 (std::vector<int>{1490, 1491, 1492, 1493, 1494, 1495, 1496, 1497, 1498, 1499}));
        // spread-0: folders 0, 100, ..., 1400, fifteen of them, in every run.
        std::vector<int> spread;
        // Counting the folders downwards gives ascending members: f1400 is member 99, f1300 is
        // 199, and f0 is 1499. The list therefore crosses both borders between runs, at 512 and at
        // 1024.
        for (int f = 1400; f >= 0; f -= 100)
            spread.push_back(kMembers - 1 - f);
        QCOMPARE(listed(QStringLiteral("spread-0")), spread);
        // A name shared by too many folders gives the same empty answer as a name that is not
        // there at all, so callers cannot tell the two apart.
        QVERIFY(listed(QStringLiteral("common")).empty());
        QVERIFY(listed(QStringLiteral("absent")).empty());
        // Each key's own look-up is that of its name.
        for (std::size_t member = 0; member < members.size(); member += 97) {
            // Names and key numbers are advanced side by side, so this relies on the index
            // numbering a folder's keys in the order of the folder's own map. The step of 97 picks
            // 16 members, from 0 to 1455, across all three runs.
            auto name = folders[members[member]].descendantFiles.keyBegin();
            qsizetype k = index.keysBegin(member);
            // The keys of a member end where those of the next one begin, so the difference is the
            // number of keys kept for it.
            QCOMPARE(index.keysBegin(member + 1) - k, qsizetype(4));
            for (; k < index.keysBegin(member + 1); ++k, ++name)
                QCOMPARE(index.positionsOfKey(k), index.positions(*name));
        }
    }

    void storedFilesAreCutToTheFirstNames()
    {
        SyntheticTree tree(QStringLiteral("A"));
        const FileList files = numberedFiles(QStringLiteral("file"), 700, 10);
        const FolderNode forward = tree.add(QStringLiteral("forward"), files);
        FileList reversed = files;
        // The same files are added in the opposite order, so a cut that followed insertion order
        // would keep different names in the two folders.
        std::reverse(reversed.begin(), reversed.end());
        const FolderNode backward = tree.add(QStringLiteral("backward"), reversed);

        const ComparisonEngine engine;
        bool cut = false;
        // A limit of 0 means no limit. A limit equal to the number of files is not a cut either,
        // as the call with 700 shows.
        QCOMPARE(engine.loadFilesIfNeeded(forward, 0, &cut).size(), 700);
        QVERIFY(!cut);
        QCOMPARE(engine.loadFilesIfNeeded(forward, 700, &cut).size(), 700);
        QVERIFY(!cut);

        const auto sample = engine.loadFilesIfNeeded(forward, 500, &cut);
        QCOMPARE(sample.size(), 500);
        QVERIFY(cut);
        // Two copies keep the same files whatever order their maps hold:
        // the 500 names first in sorted order.
        QStringList expected;
        for (const auto &file : files)
            expected.append(file.first);
        std::sort(expected.begin(), expected.end());
        expected = expected.mid(0, 500);
        QCOMPARE(sortedKeys(sample), expected);
        // The cut flag is optional and is left out here.
        QCOMPARE(sortedKeys(engine.loadFilesIfNeeded(backward, 500)), expected);
    }

    void walkTakesFoldersInNameOrder_data()
    {
        // Files per subfolder d0, d1, ... of the walked folder (0: an empty folder).
        QTest::addColumn<QList<int>>("layout");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("expectedCut");
        QTest::newRow("1000 files in ten folders") << QList<int>{100, 100, 100, 100, 100, 100, 100, 100, 100, 100}
                                                   << 500 << true;
        QTest::newRow("exactly 500") << QList<int>{100, 100, 100, 100, 100} << 500 << false;
        // The flag says that a file was left out, not that the limit was reached. With 500 files
        // taken and an empty folder still to come, nothing is missing and the flag stays false.
        QTest::newRow("500 and an empty folder") << QList<int>{250, 250, 0} << 500 << false;
        // Here the walk has to look past the empty folder d2 to find the one file in d3 that no
        // longer fits.
        QTest::newRow("500 and one more") << QList<int>{250, 250, 0, 1} << 500 << true;
        QTest::newRow("fewer than the limit") << QList<int>{3, 0, 4} << 7 << false;
    }
    void walkTakesFoldersInNameOrder()
    {
        QFETCH(QList<int>, layout);
        QFETCH(int, expectedCount);
        QFETCH(bool, expectedCut);
        FixtureTree tree;
        QStringList inWalkOrder;
        // Created in reverse so that creation order cannot stand in for name order.
        for (int d = int(layout.size()) - 1; d >= 0; --d) {
            // The folder is created on its own because a layout entry of 0 adds no file that would
            // create it.
            tree.addFolder(QStringLiteral("top/d%1").arg(d));
            for (int f = layout[d] - 1; f >= 0; --f)
                tree.addFile(QStringLiteral("top/d%1/").arg(d) + numbered(QStringLiteral("f"), f), 10);
        }
        // This lists the files in name order of folder, then of file. It matches the walk for up
        // to ten subfolders; with an eleventh, "d10" would sort before "d2" and the expectation
        // would be wrong.
        for (int d = 0; d < int(layout.size()); ++d) {
            for (int f = 0; f < layout[d]; ++f)
                inWalkOrder.append(QStringLiteral("d%1/").arg(d) + numbered(QStringLiteral("f"), f));
        }

        const ComparisonEngine engine;
        // Starting from the opposite of the expected value proves that the loader writes the flag
        // in both cases.
        bool cut = !expectedCut;
        const auto files = engine.loadFilesIfNeeded(walkedNode(tree, QStringLiteral("top")), 500, &cut);
        QCOMPARE(files.size(), expectedCount);
        QCOMPARE(cut, expectedCut);
        // The first names in walk order are what must survive the cut: in the row of 1000 files,
        // all of d0 to d4. They are sorted afterwards just to match sortedKeys.
        QStringList expected = inWalkOrder.mid(0, expectedCount);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sortedKeys(files), expected);
    }

    void walkSkipsLinksAndNoiseAndKeepsPackages_data()
    {
        QTest::addColumn<bool>("ignoreHidden");
        QTest::addColumn<QStringList>("expected");
        // The expected lists must be written in the order of sortedKeys, which puts a dot before
        // capitals and capitals before small letters. The two links made by the test appear in
        // neither row.
        QTest::newRow("hidden ignored") << true
                                        << QStringList{"Photo.app", "a.txt", "sub/b.txt"};
        QTest::newRow("hidden kept") << false
                                     << QStringList{".DS_Store", ".hidden/c.txt", "Photo.app", "Thumbs.db", "a.txt",
                                                    "sub/b.txt"};
    }
    void walkSkipsLinksAndNoiseAndKeepsPackages()
    {
        QFETCH(bool, ignoreHidden);
        QFETCH(QStringList, expected);
        FixtureTree tree;
        tree.addFile(QStringLiteral("w/a.txt"), 1500);
        tree.addFile(QStringLiteral("w/sub/b.txt"), 20);
        tree.addFile(QStringLiteral("w/.DS_Store"), 6);
        // This name has no leading dot, so it has to be recognised as a system file by name.
        tree.addFile(QStringLiteral("w/Thumbs.db"), 7);
        // The file's own name is not hidden; it is left out because the folder above it is.
        tree.addFile(QStringLiteral("w/.hidden/c.txt"), 8);
        // The package is expected as the single entry "Photo.app", with nothing of its inside
        // listed.
        tree.addFile(QStringLiteral("w/Photo.app/Contents/inner.bin"), 4096);
        // One link points to a folder and one to a file. Following the first would count b.txt a
        // second time, under "linked".
        QVERIFY(QFile::link(tree.path(QStringLiteral("w/sub")), tree.path(QStringLiteral("w/linked"))));
        QVERIFY(QFile::link(tree.path(QStringLiteral("w/a.txt")), tree.path(QStringLiteral("w/linked.txt"))));

        AnalyzerSettings settings;
        settings.ignoreHiddenAndSystemFiles = ignoreHidden;
        const ComparisonEngine engine(settings);
        const auto files = engine.loadFilesIfNeeded(walkedNode(tree, QStringLiteral("w")), 0);
        QCOMPARE(sortedKeys(files), expected);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // Keys are relative to the walked folder and not to the root of the tree, so the file
            // is "sub/b.txt" and not "w/sub/b.txt".
            QCOMPARE(it->relativePath, it.key());
            QCOMPARE(it->name, it.key().section(QLatin1Char('/'), -1));
            QVERIFY(it->modificationDate.has_value());
            QCOMPARE(it->modificationDate->timeSpec(), Qt::UTC);
            // Loading does not hash the files it lists.
            QVERIFY(!it->sampleHash.has_value());
        }
        QCOMPARE(files.value(QStringLiteral("a.txt")).size, 1500);
        QCOMPARE(files.value(QStringLiteral("sub/b.txt")).size, 20);
        // A package is recorded with size 0, although a file of 4096 bytes lies inside it.
        QCOMPARE(files.value(QStringLiteral("Photo.app")).size, 0);
    }

    void vanishedFolderFallsBackToStoredFiles()
    {
        SyntheticTree tree(QStringLiteral("A"));
        // The node is held by reference, so that the change to subfolderCount is made to the
        // record itself.
        FolderNode &node = tree.add(QStringLiteral("gone"), sameSize({"x", "y"}, 5));
        node.subfolderCount = 3; // it had subfolders, but its path no longer exists
        const ComparisonEngine engine;
        // An empty result would make a folder that cannot be walked look like one without files,
        // so the files recorded earlier are used instead.
        QCOMPARE(sortedKeys(engine.loadFilesIfNeeded(node, 500)), (QStringList{"x", "y"}));
    }

    // The score is the number of identical files divided by the number of different paths on both
    // sides together. For xy against xyz that is 2 of 3.
    void evaluatePartialMatch_data()
    {
        QTest::addColumn<FileList>("filesA");
        QTest::addColumn<FileList>("filesB");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<MatchCategory>("category");
        QTest::addColumn<QList<int>>("counts"); // identical, only A, only B, modified
        QTest::addColumn<QList<qint64>>("bytes"); // common, only A, only B
        QTest::addColumn<double>("score");

        const FileList ten = numberedFiles(QStringLiteral("f"), 10, 100);
        QTest::newRow("same ten files") << ten << ten << 0.5 << true << MatchCategory::ExactDuplicate
                                        << QList<int>{10, 0, 0, 0} << QList<qint64>{1000, 0, 0} << 1.0;
        const FileList xy = sameSize({"x", "y"}, 10);
        const FileList xyz = sameSize({"x", "y", "z"}, 10);
        QTest::newRow("B superset at 0.5") << xy << xyz << 0.5 << true << MatchCategory::SourceBIsSuperset
                                           << QList<int>{2, 0, 1, 0} << QList<qint64>{20, 0, 10} << 2.0 / 3.0;
        // The score of 0.667 is below 0.7, so there is no match. The columns after matches are
        // fillers that the test does not read in such a row.
        QTest::newRow("B superset at 0.7") << xy << xyz << 0.7 << false << MatchCategory::ExactDuplicate
                                           << QList<int>{} << QList<qint64>{} << 0.0;
        QTest::newRow("A superset") << xyz << xy << 0.5 << true << MatchCategory::SourceAIsSuperset
                                    << QList<int>{2, 1, 0, 0} << QList<qint64>{20, 10, 0} << 2.0 / 3.0;
        const FileList sizes10{{"x", 10}, {"y", 5}, {"z", 5}};
        const FileList sizes11{{"x", 11}, {"y", 5}, {"z", 5}};
        // A path present on both sides with different sizes is one modified file, not one extra on
        // each side. It adds to the compared paths but to none of the byte sums: the 10 common
        // bytes are y and z.
        QTest::newRow("size differs") << sizes10 << sizes11 << 0.5 << true << MatchCategory::Diverged
                                      << QList<int>{2, 0, 0, 1} << QList<qint64>{10, 0, 0} << 2.0 / 3.0;
        // 50 shared of 100 compared paths: exactly the threshold still matches.
        const FileList shared50 = numberedFiles(QStringLiteral("s"), 50, 1);
        QTest::newRow("at the threshold")
            << (shared50 + numberedFiles(QStringLiteral("a"), 25, 2)) << (shared50 + numberedFiles(QStringLiteral("b"), 25, 3))
            << 0.5 << true << MatchCategory::Diverged << QList<int>{50, 25, 25, 0} << QList<qint64>{50, 50, 75} << 0.5;
        const FileList shared49 = numberedFiles(QStringLiteral("s"), 49, 1);
        // 49 shared, 26 only in A and 25 only in B make 100 paths again, so the score is 0.49 and
        // misses the threshold by one file.
        QTest::newRow("just below")
            << (shared49 + numberedFiles(QStringLiteral("a"), 26, 2)) << (shared49 + numberedFiles(QStringLiteral("b"), 25, 3))
            << 0.5 << false << MatchCategory::ExactDuplicate << QList<int>{} << QList<qint64>{} << 0.0;
        // Two folders without files have no paths to divide by. They do not match, even at a
        // threshold of 0.
        QTest::newRow("no files") << FileList() << FileList() << 0.0 << false << MatchCategory::ExactDuplicate
                                  << QList<int>{} << QList<qint64>{} << 0.0;
    }
    void evaluatePartialMatch()
    {
        QFETCH(FileList, filesA);
        QFETCH(FileList, filesB);
        QFETCH(double, threshold);
        QFETCH(bool, matches);
        QFETCH(MatchCategory, category);
        QFETCH(QList<int>, counts);
        QFETCH(QList<qint64>, bytes);
        QFETCH(double, score);

        SyntheticTree treeA(QStringLiteral("A"));
        SyntheticTree treeB(QStringLiteral("B"));
        const FolderNode a = treeA.add(QStringLiteral("a"), filesA);
        const FolderNode b = treeB.add(QStringLiteral("b"), filesB);
        const auto match = ComparisonEngine(withThreshold(threshold)).evaluatePartialMatch(a, b, MatchScope::InternalB);
        QCOMPARE(match.has_value(), matches);
        // The rows without a match have empty counts and bytes, so indexing them below would be
        // out of range.
        if (!matches)
            return;
        QCOMPARE(match->category, category);
        QCOMPARE(match->scope, MatchScope::InternalB);
        QCOMPARE(match->folderA.id, a.id);
        QCOMPARE(match->folderB.id, b.id);
        QCOMPARE(match->commonFilesCount, counts[0]);
        QCOMPARE(match->onlyInAFilesCount, counts[1]);
        QCOMPARE(match->onlyInBFilesCount, counts[2]);
        QCOMPARE(match->modifiedFilesCount, counts[3]);
        QCOMPARE(match->commonByteSize, bytes[0]);
        QCOMPARE(match->onlyInAByteSize, bytes[1]);
        QCOMPARE(match->onlyInBByteSize, bytes[2]);
        // QCOMPARE compares doubles with a small relative tolerance, so 2.0 / 3.0 need not agree
        // to the last bit.
        QCOMPARE(match->similarityScore, score);
        // The example lists are as long as the counts because the rows stay under the limit of 100
        // examples; a larger row would fail here.
        QCOMPARE(match->identicalFiles.size(), counts[0]);
        QCOMPARE(match->filesOnlyInA.size(), counts[1]);
        QCOMPARE(match->filesOnlyInB.size(), counts[2]);
        QCOMPARE(match->modifiedFiles.size(), counts[3]);
        for (const FileComparisonItem &item : match->modifiedFiles) {
            QCOMPARE(item.status, FileComparisonStatus::Modified);
            QVERIFY(item.fileA && item.fileB);
            QVERIFY(item.fileA->size != item.fileB->size);
        }
    }

    void exampleListsAreBoundedAndSorted()
    {
        // 150 identical, 120 modified, 150 only in B: 420 compared paths.
        const FileList identical = numberedFiles(QStringLiteral("i"), 150, 1);
        SyntheticTree treeA(QStringLiteral("A"));
        SyntheticTree treeB(QStringLiteral("B"));
        const FolderNode a = treeA.add(QStringLiteral("a"), identical + numberedFiles(QStringLiteral("m"), 120, 1));
        const FolderNode b = treeB.add(QStringLiteral("b"), identical + numberedFiles(QStringLiteral("m"), 120, 2)
                                                              + numberedFiles(QStringLiteral("o"), 150, 4));
        // The score is 150 / 420, about 0.357, so the threshold has to be lowered to 0.3 for a
        // match to be returned at all.
        const auto match = ComparisonEngine(withThreshold(0.3)).evaluatePartialMatch(a, b, MatchScope::CrossVolume);
        QVERIFY(match);
        QCOMPARE(match->category, MatchCategory::Diverged);
        QCOMPARE(match->commonFilesCount, 150);
        QCOMPARE(match->modifiedFilesCount, 120);
        QCOMPARE(match->onlyInBFilesCount, 150);
        QCOMPARE(match->onlyInBByteSize, 600);
        QCOMPARE(match->similarityScore, 150.0 / 420.0);
        // Just the example lists stop at 100. The counts and byte sums checked above still cover
        // all files.
        QCOMPARE(match->identicalFiles.size(), 100);
        QCOMPARE(match->modifiedFiles.size(), 100);
        QCOMPARE(match->filesOnlyInB.size(), 100);
        const auto byPath = [](const auto &x, const auto &y) { return x.relativePath < y.relativePath; };
        QVERIFY(std::is_sorted(match->identicalFiles.cbegin(), match->identicalFiles.cend(), byPath));
        QVERIFY(std::is_sorted(match->modifiedFiles.cbegin(), match->modifiedFiles.cend(), byPath));
        QVERIFY(std::is_sorted(match->filesOnlyInB.cbegin(), match->filesOnlyInB.cend(), byPath));
    }

    void exactDuplicateMatchListsThirtyExamples()
    {
        SyntheticTree treeA(QStringLiteral("A"));
        SyntheticTree treeB(QStringLiteral("B"));
        const FileList files = numberedFiles(QStringLiteral("file"), 1000, 3);
        const FolderNode a = treeA.add(QStringLiteral("a"), files, QStringLiteral("same"));
        const FolderNode b = treeB.add(QStringLiteral("b"), files, QStringLiteral("same"));
        // This builder returns a match and not an optional: it is for pairs already known to be
        // equal and applies no threshold.
        const FolderMatch match = ComparisonEngine().createExactDuplicateMatch(a, b, MatchScope::InternalA);
        QCOMPARE(match.category, MatchCategory::ExactDuplicate);
        QCOMPARE(match.scope, MatchScope::InternalA);
        QCOMPARE(match.similarityScore, 1.0);
        QCOMPARE(match.commonFilesCount, 1000);
        QCOMPARE(match.commonByteSize, 3000);
        QCOMPARE(match.folderA.id, a.id);
        QCOMPARE(match.folderB.id, b.id);
        QVERIFY(match.id != a.id && match.id != b.id);
        QCOMPARE(match.onlyInAFilesCount + match.onlyInBFilesCount + match.modifiedFilesCount, 0);
        QCOMPARE(match.onlyInAByteSize + match.onlyInBByteSize, 0);
        QVERIFY(match.filesOnlyInA.isEmpty() && match.filesOnlyInB.isEmpty() && match.modifiedFiles.isEmpty());
        // The limit here is 30 examples, not the 100 of evaluatePartialMatch, while the count and
        // the bytes still cover all 1000 files.
        QCOMPARE(match.identicalFiles.size(), 30);
        QString previous;
        for (const FileComparisonItem &item : match.identicalFiles) {
            QCOMPARE(item.status, FileComparisonStatus::Identical);
            QVERIFY(item.fileA && item.fileB);
            QCOMPARE(item.fileA->relativePath, item.fileB->relativePath);
            QCOMPARE(item.fileA->size, item.fileB->size);
            QVERIFY(a.descendantFiles.contains(item.relativePath));
            // The strict comparison checks the order and rules out a path listed twice. The first
            // path passes because a null string sorts before any text.
            QVERIFY(previous < item.relativePath);
            previous = item.relativePath;
        }
    }

    void sampleHashing_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("hashing");
        QTest::addColumn<MatchCategory>("category");
        QTest::addColumn<int>("modified");
        QTest::newRow("head differs, hashing on") << qint64(100) << true << MatchCategory::Diverged << 1;
        // Without hashing, equal recorded sizes are enough to call two files identical, so the
        // changed byte goes unnoticed.
        QTest::newRow("head differs, hashing off") << qint64(100) << false << MatchCategory::ExactDuplicate << 0;
        QTest::newRow("tail differs, hashing on") << qint64(19990) << true << MatchCategory::Diverged << 1;
        // The sample covers parts near the start and the end of the file. A change at byte 10000
        // of 20000 lies outside it, so the files still count as identical: a match with hashing on
        // is not proof of equal content.
        QTest::newRow("middle differs, hashing on") << qint64(10000) << true << MatchCategory::ExactDuplicate << 0;
    }
    void sampleHashing()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, hashing);
        QFETCH(MatchCategory, category);
        QFETCH(int, modified);
        FixtureTree tree;
        for (const QString &side : {QStringLiteral("a"), QStringLiteral("b")}) {
            tree.addFile(side + QStringLiteral("/big.bin"), 20000, QByteArray(20000, 'q'));
            tree.addFile(side + QStringLiteral("/small.bin"), 2000, QByteArray(2000, 's'));
        }
        // One byte changes on side A alone, and the sizes recorded below are the same for both
        // sides, so the hash is all that can tell the files apart.
        QVERIFY(tree.patch(QStringLiteral("a/big.bin"), offset, QByteArrayLiteral("X")));

        const auto folder = [&tree](const QString &side) {
            FolderNode node;
            node.name = side;
            node.path = tree.path(side);
            node.relativePathFromRoot = side;
            // The files lie directly in the folder, so the name serves as map key, name and
            // relative path alike. The records carry no hash, which leaves the hashing to the
            // comparison.
            for (const auto &[name, size] : FileList{{"big.bin", 20000}, {"small.bin", 2000}})
                node.descendantFiles.insert(name, FileItem{name, name, size, false, {}, {}});
            return node;
        };
        AnalyzerSettings settings;
        settings.enableSampleHashing = hashing;
        const auto match = ComparisonEngine(settings).evaluatePartialMatch(folder(QStringLiteral("a")),
                                                                           folder(QStringLiteral("b")),
                                                                           MatchScope::CrossVolume);
        QVERIFY(match);
        QCOMPARE(match->category, category);
        QCOMPARE(match->modifiedFilesCount, modified);
        QCOMPARE(match->commonFilesCount, 2 - modified);
        // Both files add up to 20000 + 2000 bytes. When big.bin counts as modified, just the 2000
        // bytes of small.bin remain common.
        QCOMPARE(match->commonByteSize, modified ? 2000 : 22000);
        // Hashes worked out during the comparison do not show up in the items of the result.
        for (const FileComparisonItem &item : match->identicalFiles + match->modifiedFiles) {
            QVERIFY(!item.fileA->sampleHash.has_value());
            QVERIFY(!item.fileB->sampleHash.has_value());
        }
    }

    // A file that became a FIFO between the scan and the comparison cannot be
    // read: the comparison does not wait on it, and the recorded equal sizes
    // stand, as for any unreadable file.
    void fileSwappedForFifoAfterTheScan()
    {
        FixtureTree tree;
        for (const QString &side : {QStringLiteral("a"), QStringLiteral("b")}) {
            tree.addFile(side + QStringLiteral("/big.bin"), 20000, QByteArray(20000, 'q'));
            tree.addFile(side + QStringLiteral("/small.bin"), 2000, QByteArray(2000, 's'));
        }
        // The scan has to come before the swap, so that the record for B still describes a regular
        // file of 20000 bytes.
        const QList<FolderNode> a = scanned(tree.path(QStringLiteral("a")));
        const QList<FolderNode> b = scanned(tree.path(QStringLiteral("b")));
        QCOMPARE(a.size(), 1);
        QCOMPARE(b.size(), 1);
        const QString fifo = tree.path(QStringLiteral("b/big.bin"));
        QVERIFY(QFile::remove(fifo));
        QVERIFY(makeFifo(fifo));

        AnalyzerSettings settings;
        settings.enableSampleHashing = true;
        std::optional<FolderMatch> match;
        // Opening a FIFO for reading normally blocks until someone opens it for writing. The time
        // limit turns such a wait into a failed test instead of a run that never ends.
        QVERIFY2(finishesWithin(10, fifo, [&] {
                     match = ComparisonEngine(settings).evaluatePartialMatch(a.first(), b.first(), MatchScope::CrossVolume);
                 }),
                 "the comparison waited on a FIFO");
        QVERIFY(match);
        // The file on side A can be read, but there is nothing to compare its hash with, so the
        // equal sizes decide.
        QCOMPARE(match->category, MatchCategory::ExactDuplicate);
        QCOMPARE(match->commonFilesCount, 2);
        QCOMPARE(match->modifiedFilesCount, 0);
        QCOMPARE(match->commonByteSize, 22000);
    }

    // A sample cut at its limit says nothing about the files beyond it, so a
    // folder holding more is compared whole; here from its stored files.
    void storedFilesBeyondTheSampleAreComparedWhole_data()
    {
        QTest::addColumn<int>("filesA");
        QTest::addColumn<int>("filesB");
        QTest::addColumn<int>("grownFrom"); // B's files from this number on are one byte larger
        QTest::addColumn<MatchCategory>("category");
        QTest::addColumn<QList<int>>("counts"); // identical, only A, only B, modified
        // A grownFrom equal to the number of files in B means that none of them is larger.
        QTest::newRow("700 equal files") << 700 << 700 << 700 << MatchCategory::ExactDuplicate
                                         << QList<int>{700, 0, 0, 0};
        QTest::newRow("500 equal files") << 500 << 500 << 500 << MatchCategory::ExactDuplicate
                                         << QList<int>{500, 0, 0, 0};
        QTest::newRow("400 within 600") << 400 << 600 << 600 << MatchCategory::SourceBIsSuperset
                                        << QList<int>{400, 0, 200, 0};
        QTest::newRow("400 within 500") << 400 << 500 << 500 << MatchCategory::SourceBIsSuperset
                                        << QList<int>{400, 0, 100, 0};
        // One folder lies above the sample limit and the other exactly on it. The 100 files only
        // in A, f500 to f599, are all beyond the first 500 names.
        QTest::newRow("600 beside 500") << 600 << 500 << 500 << MatchCategory::SourceAIsSuperset
                                        << QList<int>{500, 100, 0, 0};
        // The first 500 names are equal; what differs lies beyond them.
        QTest::newRow("changed beyond 500") << 600 << 600 << 550 << MatchCategory::Diverged
                                            << QList<int>{550, 0, 0, 50};
    }
    void storedFilesBeyondTheSampleAreComparedWhole()
    {
        QFETCH(int, filesA);
        QFETCH(int, filesB);
        QFETCH(int, grownFrom);
        QFETCH(MatchCategory, category);
        QFETCH(QList<int>, counts);
        SyntheticTree treeA(QStringLiteral("A"));
        SyntheticTree treeB(QStringLiteral("B"));
        FileList a;
        FileList b;
        for (int i = 0; i < filesA; ++i)
            a.append({numbered(QStringLiteral("f"), i), 7});
        // In the last row f550 to f599 get 8 bytes instead of 7. A verdict from the first 500
        // names would call the folders equal.
        for (int i = 0; i < filesB; ++i)
            b.append({numbered(QStringLiteral("f"), i), i < grownFrom ? 7 : 8});
        const auto match = ComparisonEngine().evaluatePartialMatch(treeA.add(QStringLiteral("x"), a),
                                                                   treeB.add(QStringLiteral("x"), b),
                                                                   MatchScope::CrossVolume);
        QVERIFY(match);
        QCOMPARE(match->category, category);
        compareCounts(*match, counts, 7);
        // A failed check inside compareCounts leaves that helper but not this slot, so the slot
        // has to ask for the failure and stop by itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(match->identicalFiles.size(), std::min(counts[0], 100));
        QCOMPARE(match->modifiedFiles.size(), std::min(counts[3], 100));
    }

    // The same for folders with subfolders, walked on disk in full.
    void walkedFoldersBeyondTheSampleAreComparedWhole_data()
    {
        QTest::addColumn<int>("shared");
        QTest::addColumn<int>("extraInB");
        QTest::addColumn<MatchCategory>("category");
        // Whether the records know how many files the folders hold; when they
        // do not, the sample's walk finds out that it was cut.
        QTest::addColumn<bool>("counted");
        QTest::newRow("100 new beyond the sample") << 600 << 100 << MatchCategory::SourceBIsSuperset << true;
        QTest::newRow("100 new, not counted") << 600 << 100 << MatchCategory::SourceBIsSuperset << false;
        QTest::newRow("equal beyond the sample") << 600 << 0 << MatchCategory::ExactDuplicate << true;
        // With exactly 500 files the sample holds everything, so its verdict already covers the
        // whole folder.
        QTest::newRow("whole trees sampled") << 500 << 0 << MatchCategory::ExactDuplicate << true;
        QTest::newRow("whole trees, B larger") << 300 << 100 << MatchCategory::SourceBIsSuperset << true;
    }
    void walkedFoldersBeyondTheSampleAreComparedWhole()
    {
        QFETCH(int, shared);
        QFETCH(int, extraInB);
        QFETCH(MatchCategory, category);
        QFETCH(bool, counted);
        FixtureTree tree;
        for (const QString &side : {QStringLiteral("a"), QStringLiteral("b")}) {
            // Each subfolder takes 100 files and the numbering runs on across them, so p250 lies
            // in d2.
            for (int i = 0; i < shared; ++i)
                tree.addFile(side + QStringLiteral("/photos/d%1/").arg(i / 100) + numbered(QStringLiteral("p"), i), 50);
        }
        // "zz" sorts after the d folders, so with 600 shared files the walk reaches its limit
        // before it gets to the new ones. A verdict from the sample alone would miss them.
        for (int i = 0; i < extraInB; ++i)
            tree.addFile(QStringLiteral("b/photos/zz/") + numbered(QStringLiteral("new"), i), 50);

        FolderNode a = walkedNode(tree, QStringLiteral("a/photos"));
        FolderNode b = walkedNode(tree, QStringLiteral("b/photos"));
        // Otherwise both totals keep their default, and the need for a full walk has to come from
        // the cut flag of the sample.
        if (counted) {
            a.totalFilesCount = shared;
            b.totalFilesCount = shared + extraInB;
        }
        const auto match = ComparisonEngine().evaluatePartialMatch(a, b, MatchScope::CrossVolume);
        QVERIFY(match);
        QCOMPARE(match->category, category);
        QCOMPARE(match->commonFilesCount, shared);
        QCOMPARE(match->onlyInBFilesCount, extraInB);
        QCOMPARE(match->onlyInBByteSize, 50 * extraInB);
        QCOMPARE(match->onlyInAFilesCount + match->modifiedFilesCount, 0);
    }

    // Whatever the files say, a folder with unread folders below it may hold
    // anything there.
    void unreadFoldersProveNothing_data()
    {
        QTest::addColumn<FileList>("filesA");
        QTest::addColumn<FileList>("filesB");
        QTest::addColumn<int>("unreadA");
        QTest::addColumn<int>("unreadB");
        QTest::addColumn<MatchCategory>("category");
        const FileList xy = sameSize({"x", "y"}, 10);
        const FileList xyz = sameSize({"x", "y", "z"}, 10);
        QTest::newRow("equal, all read") << xy << xy << 0 << 0 << MatchCategory::ExactDuplicate;
        // The folders still match and keep their counts, but the verdict falls to Diverged,
        // because an unread folder on one side is enough to leave equality unproven.
        QTest::newRow("equal, A unread") << xy << xy << 1 << 0 << MatchCategory::Diverged;
        QTest::newRow("equal, B unread") << xy << xy << 0 << 2 << MatchCategory::Diverged;
        QTest::newRow("B superset, all read") << xy << xyz << 0 << 0 << MatchCategory::SourceBIsSuperset;
        // The files read say that B holds all of A, yet the unread folder in A may hold something
        // that B lacks. The last row is the mirror image.
        QTest::newRow("B superset, A unread") << xy << xyz << 1 << 0 << MatchCategory::Diverged;
        QTest::newRow("A superset, B unread") << xyz << xy << 0 << 1 << MatchCategory::Diverged;
    }
    void unreadFoldersProveNothing()
    {
        QFETCH(FileList, filesA);
        QFETCH(FileList, filesB);
        QFETCH(int, unreadA);
        QFETCH(int, unreadB);
        QFETCH(MatchCategory, category);
        SyntheticTree treeA(QStringLiteral("A"));
        SyntheticTree treeB(QStringLiteral("B"));
        // The nodes are held by reference so that the unread counts are set on the records after
        // their files were added.
        FolderNode &a = treeA.add(QStringLiteral("x"), filesA);
        FolderNode &b = treeB.add(QStringLiteral("x"), filesB);
        a.unreadFolderCount = unreadA;
        b.unreadFolderCount = unreadB;
        const auto match = ComparisonEngine().evaluatePartialMatch(a, b, MatchScope::CrossVolume);
        QVERIFY(match);
        QCOMPARE(match->category, category);
        // Unread folders change the category but not the numbers: x and y are common in every row.
        QCOMPARE(match->commonFilesCount, 2);
    }
};

// The guiless main needs no display. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ComparisonEnginePairs)
#include "tst_comparisonengine_pairs.moc"
