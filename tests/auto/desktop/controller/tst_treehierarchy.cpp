/*
 * Checks how folder records and matches become a tree of statuses for one side, and how the unique
 * flag and a search text cut that tree down. Records go into TreeHierarchyBuilder or into an
 * AnalyzerController; dump then writes the resulting tree as lines of path, status, matched folder
 * in brackets and a number, which are compared with the expected lines. The filter runs on a small
 * two-sided fixture, on a wide hand-made tree and on seeded random trees, where plainFilter
 * supplies the expected result. An empty dump stands for no tree.
 */
#include "analyzercontroller.h"
#include "controllertestdata.h"
#include "treehierarchybuilder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <iterator>

using namespace qv;
using testdata::dump;
using testdata::folder;
using testdata::match;

namespace {

// Two small sides. Side A holds a top-level folder literally named "root".
struct DualFixture {
    // The constructor and the tests pick folders by index: a[2] and a[3] are the two year folders,
    // a[4] is Docs, a[5] Docs/Old, a[6] music and a[7] the folder "root". A new folder belongs at
    // the end of its list, or the matches join other pairs. Temp and Temp/Deep get no match and
    // form the unique branch of side A.
    QList<FolderNode> a{folder("/vol/A", ""),          folder("/vol/A", "Photos"),
                        folder("/vol/A", "Photos/2020"), folder("/vol/A", "Photos/2021"),
                        folder("/vol/A", "Docs"),        folder("/vol/A", "Docs/Old"),
                        folder("/vol/A", "music"),       folder("/vol/A", "root"),
                        folder("/vol/A", "Temp"),        folder("/vol/A", "Temp/Deep")};
    QList<FolderNode> b{folder("/vol/B", ""),          folder("/vol/B", "Photos"),
                        folder("/vol/B", "Photos/2020"), folder("/vol/B", "Photos/2021"),
                        folder("/vol/B", "Docs"),        folder("/vol/B", "Extra")};
    QList<FolderMatch> matches;

    // Both lists are initialised before this body runs, so the matches can read them.
    DualFixture()
    {
        // The numbers 0, 3 of the second match come back as "subset 3" on A and "superset 3" on B.
        // The fourth match pairs music with B's root, whose relative path is empty, so the dump
        // calls it "B". The fifth joins two folders of A, so five matches mark six folders there.
        matches << match(a[2], b[2], MatchCategory::ExactDuplicate)
                << match(a[3], b[3], MatchCategory::SourceBIsSuperset, MatchScope::CrossVolume, 0, 3)
                << match(a[4], b[4], MatchCategory::SourceAIsSuperset, MatchScope::CrossVolume, 2, 0)
                << match(a[6], b[0], MatchCategory::Diverged, MatchScope::CrossVolume, 1, 1, 1)
                << match(a[7], a[5], MatchCategory::ExactDuplicate, MatchScope::InternalA);
    }
};


using NodePtr = std::shared_ptr<HierarchyTreeNode>;

// The kind is taken as given and nothing is worked out from matches. No match or count is set,
// which is why the dumps of these trees show "[] 0" throughout.
NodePtr treeNode(const QString &path, TreeStatusKind kind = TreeStatusKind::Unique, QList<NodePtr> children = {})
{
    auto n = std::make_shared<HierarchyTreeNode>();
    n->id = TreeHierarchyBuilder::nodeIdFor(path);
    n->relativePath = path;
    // Section -1 is the last path segment, so "f10/x" gives "x". The root has no segment and is
    // named "Vol", a name the search "vol" hits.
    n->name = path.isEmpty() ? QStringLiteral("Vol") : path.section(QLatin1Char('/'), -1);
    n->status.kind = kind;
    n->children = std::move(children);
    return n;
}

// 70 top-level folders, enough for the filter to split the tree below its
// root: f05 is matched, f10 holds a matched x beside a unique y, f20 and its
// child "notes" are unique, the others are unique leaves.
NodePtr wideTree()
{
    QList<NodePtr> top;
    for (int i = 0; i < 70; ++i) {
        // Two digits with a leading zero: 5 gives "f05". The search "f2" therefore finds f20 to
        // f29 but not f02.
        const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i == 5)
            top << treeNode(name, TreeStatusKind::ExactMatch);
        else if (i == 10)
            top << treeNode(name, TreeStatusKind::ContainsMatches,
                            {treeNode(name + QStringLiteral("/x"), TreeStatusKind::Diverged),
                             treeNode(name + QStringLiteral("/y"))});
        else if (i == 20)
            top << treeNode(name, TreeStatusKind::Unique, {treeNode(name + QStringLiteral("/Notes"))});
        else
            top << treeNode(name);
    }
    return treeNode(QString(), TreeStatusKind::ContainsMatches, top);
}

// The filter's rule, written plainly: a folder stays when a child stays, or
// when it is relevant (unique ones only with the flag) and its name or
// relative path holds the lowered, trimmed search text.
NodePtr plainFilter(const NodePtr &node, bool showUnique, const QString &query)
{
    // Children go first, because a kept child keeps its parent whatever the parent's kind or name.
    // The query is compared as it comes, so the caller must pass it lowered and trimmed.
    QList<NodePtr> kept;
    for (const NodePtr &child : node->children) {
        if (NodePtr copy = plainFilter(child, showUnique, query))
            kept << copy;
    }
    // An empty query is contained in any text, so without a search each folder is a hit and the
    // flag alone decides.
    const bool hit = node->name.toLower().contains(query) || node->relativePath.toLower().contains(query);
    // Once a child is kept, neither the text nor the flag matters: for "notes" with the flag on,
    // f20 misses the text itself but stays because f20/Notes is kept.
    if (kept.isEmpty() && (!hit || (!showUnique && node->status.kind == TreeStatusKind::Unique)))
        return nullptr;
    // The copy takes over the node's status and numbers unchanged, and its child list is replaced
    // in the copy alone. The source tree stays whole and can be filtered again.
    auto copy = std::make_shared<HierarchyTreeNode>(*node);
    copy->children = kept;
    return copy;
}

// A tree of `count` folders with a seeded mix of kinds, names and depths.
NodePtr generatedTree(int count, quint32 seed)
{
    // A fixed seed repeats the same sequence, so equal arguments build equal trees and a failing
    // row can be run again as it was. The root is one of the `count` folders, hence the loop below
    // starts at 1.
    QRandomGenerator random(seed);
    NodePtr root = treeNode(QString(), TreeStatusKind::ContainsMatches);
    // Holds each folder made so far, so a new one can land at any depth. It starts with the root
    // and is never empty when an index is drawn.
    QList<NodePtr> parents{root};
    // Unique fills three of the seven places, so about three folders in seven depend on the flag
    // or on a kept child.
    static const TreeStatusKind kinds[] = {TreeStatusKind::Unique, TreeStatusKind::Unique, TreeStatusKind::Unique,
                                           TreeStatusKind::ExactMatch, TreeStatusKind::Diverged,
                                           TreeStatusKind::ContainsMatches, TreeStatusKind::Superset};
    for (int i = 1; i < count; ++i) {
        NodePtr parent = parents.at(random.bounded(int(parents.size())));
        // The running number makes names, and with them paths, distinct: 1 gives "dn1", 3 gives
        // "Subn3". The search "sub" meets the capital S only if names are lowered, and "n1" hits
        // dn1 as well as dn10 and Subn12.
        const QString name = QStringLiteral("%1n%2").arg(i % 3 == 0 ? QStringLiteral("Sub") : QStringLiteral("d")).arg(i);
        // A child of the root must not start with a slash, as relative paths have none in front.
        const QString path = parent->relativePath.isEmpty() ? name : parent->relativePath + QLatin1Char('/') + name;
        NodePtr child = treeNode(path, kinds[random.bounded(int(std::size(kinds)))]);
        parent->children << child;
        parents << child;
    }
    return root;
}

} // namespace

// QtTest runs a slot ending in _data first and then the test of the same name once per row. The
// column names there must equal the variable names in QFETCH, which looks the values up by name.
class tst_TreeHierarchy : public QObject {
    Q_OBJECT
private slots:
    void dualVolumeStatuses()
    {
        const DualFixture f;
        // The third argument picks the side the statuses are seen from. Siblings sort without
        // regard to case, so music stands between Docs and Photos; by character code it would
        // follow Temp. The folder "root" prints as "/root", apart from the tree's own root line.
        const auto treeA = TreeHierarchyBuilder::buildTree(f.a, f.matches, true, AnalysisMode::DualVolume);
        // Root: 2 under Photos, Docs and Docs/Old, music, the folder "root" = 6.
        const QStringList expectedA{
            "root contains [] 6",
            "  /Docs superset [Docs] 2",
            "    /Docs/Old exact [root] 0",
            "  /music diverged [B] 0",
            "  /Photos contains [] 2",
            "    /Photos/2020 exact [Photos/2020] 0",
            "    /Photos/2021 subset [Photos/2021] 3",
            "  /root exact [Docs/Old] 0",
            "  /Temp unique [] 0",
            "    /Temp/Deep unique [] 0",
        };
        QCOMPARE(dump(treeA), expectedA);
        QCOMPARE(treeA->relativePath, QString());
        QCOMPARE(treeA->name, QStringLiteral("A"));
        QCOMPARE(treeA->absolutePath, QStringLiteral("/vol/A"));
        // Docs sorts first among the root's children, and matches[2] is the one that pairs Docs.
        QCOMPARE(treeA->children[0]->match->id, f.matches[2].id);

        // The internal match of A marks nothing on B; B's root holds the diverged match.
        const auto treeB = TreeHierarchyBuilder::buildTree(f.b, f.matches, false, AnalysisMode::DualVolume);
        // The root's own match decides its line, so it reads diverged and not contains, although
        // three folders below it are matched. Subset and superset are swapped against side A.
        const QStringList expectedB{
            "root diverged [music] 0",
            "  /Docs subset [Docs] 2",
            "  /Extra unique [] 0",
            "  /Photos contains [] 2",
            "    /Photos/2020 exact [Photos/2020] 0",
            "    /Photos/2021 superset [Photos/2021] 3",
        };
        QCOMPARE(dump(treeB), expectedB);
    }

    void internalMatchesStayOnTheirSide()
    {
        // The same records on both sides: only the side of each internal match shows it.
        const QList<FolderNode> nodes{folder("/V", ""), folder("/V", "a"), folder("/V", "b"),
                                      folder("/V", "c"), folder("/V", "d")};
        const QList<FolderMatch> matches{
            match(nodes[1], nodes[2], MatchCategory::ExactDuplicate, MatchScope::InternalA),
            match(nodes[3], nodes[4], MatchCategory::Diverged, MatchScope::InternalB)};
        // "contains [] 2" counts folders, not matches: one internal match marks both of its
        // folders on the same side.
        QCOMPARE(dump(TreeHierarchyBuilder::buildTree(nodes, matches, true, AnalysisMode::DualVolume)),
                 (QStringList{"root contains [] 2", "  /a exact [b] 0", "  /b exact [a] 0",
                              "  /c unique [] 0", "  /d unique [] 0"}));
        QCOMPARE(dump(TreeHierarchyBuilder::buildTree(nodes, matches, false, AnalysisMode::DualVolume)),
                 (QStringList{"root contains [] 2", "  /a unique [] 0", "  /b unique [] 0",
                              "  /c diverged [d] 0", "  /d diverged [c] 0"}));
    }

    void treeIdsAreUnique()
    {
        // Side A has a folder named "root", whose id must differ from that of the tree's root.
        const DualFixture f;
        const auto tree = TreeHierarchyBuilder::buildTree(f.a, f.matches, true, AnalysisMode::DualVolume);
        QSet<QString> ids;
        // The lambda calls itself through this variable, so its type has to be written out; auto
        // would not compile. A failing QVERIFY2 returns from the current call only, but the test
        // is still recorded as failed.
        std::function<void(const std::shared_ptr<HierarchyTreeNode> &)> walk =
            [&](const std::shared_ptr<HierarchyTreeNode> &node) {
                QVERIFY2(!ids.contains(node->id), qPrintable(node->id));
                ids.insert(node->id);
                for (const auto &child : node->children)
                    walk(child);
            };
        walk(tree);
        // One id per record also shows that no folder got lost on the way into the tree.
        QCOMPARE(ids.size(), f.a.size());
    }

    void ownMatchWinsOverMatchesBelow()
    {
        // A matched folder with matched subfolders keeps its own kind but counts them.
        const QList<FolderNode> a{folder("/A", ""), folder("/A", "x"), folder("/A", "x/y"), folder("/A", "x/z")};
        const QList<FolderNode> b{folder("/B", ""), folder("/B", "x"), folder("/B", "x/y"), folder("/B", "x/z")};
        const QList<FolderMatch> matches{match(a[1], b[1], MatchCategory::Diverged),
                                         match(a[2], b[2], MatchCategory::ExactDuplicate),
                                         match(a[3], b[3], MatchCategory::ExactDuplicate)};
        // The root's 3 is x and its two subfolders. The line of x ends in 0, since its number
        // belongs to its own match and not to the two below.
        const QStringList expected{
            "root contains [] 3",
            "  /x diverged [x] 0",
            "    /x/y exact [x/y] 0",
            "    /x/z exact [x/z] 0",
        };
        QCOMPARE(dump(TreeHierarchyBuilder::buildTree(a, matches, true, AnalysisMode::DualVolume)), expected);
    }

    void singleVolumeUsesOneRecordListAndTheLaterMatch()
    {
        // "b" is folderB of the first match and folderA of the second: the second wins.
        const QList<FolderNode> nodes{folder("/V", ""), folder("/V", "a"), folder("/V", "b"), folder("/V", "c")};
        // The second match replaces the status of b but leaves that of a, which still reads
        // "subset [b] 4" while b points to c. The root counts b once, so a, b and c make 3.
        const QList<FolderMatch> matches{
            match(nodes[1], nodes[2], MatchCategory::SourceBIsSuperset, MatchScope::InternalA, 0, 4),
            match(nodes[2], nodes[3], MatchCategory::SourceAIsSuperset, MatchScope::InternalA, 5, 0)};
        const QStringList expected{
            "root contains [] 3",
            "  /a subset [b] 4",
            "  /b superset [c] 5",
            "  /c subset [b] 5",
        };

        // Perspective B is chosen and the list for side B is empty, yet in single-volume mode all
        // three getters give the tree made from the first list.
        AnalyzerController controller;
        controller.setMode(AnalysisMode::SingleVolume);
        controller.setTreePerspective(TreePerspective::SourceB);
        controller.loadResultsForTesting(matches, std::nullopt, nodes, {});
        QCOMPARE(dump(controller.treeRootA()), expected);
        QCOMPARE(dump(controller.treeRootB()), expected);
        QCOMPARE(dump(controller.activeTreeRoot()), expected);
    }

    void childrenSortCaseInsensitivelyAndOrphansAreDropped()
    {
        // The root is second in the list, so a parent need not come before its children. No record
        // exists for "missing", and no folder is invented for it, so its child has nowhere to
        // hang.
        const QList<FolderNode> nodes{folder("/V", "beta"), folder("/V", ""), folder("/V", "Alpha"),
                                      folder("/V", "gamma"), folder("/V", "missing/orphan")};
        const auto tree = TreeHierarchyBuilder::buildTree(nodes, {}, true, AnalysisMode::DualVolume);
        const QStringList expected{"root unique [] 0", "  /Alpha unique [] 0", "  /beta unique [] 0",
                                   "  /gamma unique [] 0"};
        QCOMPARE(dump(tree), expected);
        // Without records there is not even a root, and the result is a null pointer.
        QVERIFY(!TreeHierarchyBuilder::buildTree({}, {}, true, AnalysisMode::DualVolume));
    }

    void filteredCopies_data()
    {
        QTest::addColumn<bool>("showUnique");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("matched folders only")
            << false << QString()
            << QStringList{"root contains [] 6", "  /Docs superset [Docs] 2", "    /Docs/Old exact [root] 0",
                           "  /music diverged [B] 0", "  /Photos contains [] 2",
                           "    /Photos/2020 exact [Photos/2020] 0", "    /Photos/2021 subset [Photos/2021] 3",
                           "  /root exact [Docs/Old] 0"};
        // The blanks are trimmed to an empty text, which gives the same lines as the row above.
        QTest::newRow("blanks are no search") << false << QStringLiteral("   ")
            << QStringList{"root contains [] 6", "  /Docs superset [Docs] 2", "    /Docs/Old exact [root] 0",
                           "  /music diverged [B] 0", "  /Photos contains [] 2",
                           "    /Photos/2020 exact [Photos/2020] 0", "    /Photos/2021 subset [Photos/2021] 3",
                           "  /root exact [Docs/Old] 0"};
        // Numbers stay those of the full tree: the root keeps 6 and Photos 2, although a single
        // match is left below them.
        QTest::newRow("search keeps ancestors") << false << QStringLiteral("2021")
            << QStringList{"root contains [] 6", "  /Photos contains [] 2", "    /Photos/2021 subset [Photos/2021] 3"};
        // The names 2020 and 2021 do not hold the text; they stay because their relative paths
        // begin with "Photos/".
        QTest::newRow("capitals and blanks, relative path hits") << false << QStringLiteral(" PHOTOS ")
            << QStringList{"root contains [] 6", "  /Photos contains [] 2",
                           "    /Photos/2020 exact [Photos/2020] 0", "    /Photos/2021 subset [Photos/2021] 3"};
        // Temp/Deep is the one hit and is unique, so nothing is left, not even the root.
        QTest::newRow("unique hit hidden") << false << QStringLiteral("deep") << QStringList();
        QTest::newRow("unique hit shown") << true << QStringLiteral("deep")
            << QStringList{"root contains [] 6", "  /Temp unique [] 0", "    /Temp/Deep unique [] 0"};
        // The text occurs in the absolute path /vol/A alone; the root's name here is "A".
        QTest::newRow("absolute path is not searched") << true << QStringLiteral("vol") << QStringList();
        QTest::newRow("no hit") << true << QStringLiteral("nothing here") << QStringList();
        QTest::newRow("everything")
            << true << QString()
            << QStringList{"root contains [] 6", "  /Docs superset [Docs] 2", "    /Docs/Old exact [root] 0",
                           "  /music diverged [B] 0", "  /Photos contains [] 2",
                           "    /Photos/2020 exact [Photos/2020] 0", "    /Photos/2021 subset [Photos/2021] 3",
                           "  /root exact [Docs/Old] 0", "  /Temp unique [] 0", "    /Temp/Deep unique [] 0"};
    }

    void filteredCopies()
    {
        QFETCH(bool, showUnique);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);

        const DualFixture f;
        AnalyzerController controller;
        // Flag and search are set after loading, so the filtered tree has to follow the setters
        // without a new load.
        controller.loadResultsForTesting(f.matches, std::nullopt, f.a, f.b);
        controller.setShowUniqueFolders(showUnique);
        controller.setSearchQuery(search);
        const auto filtered = controller.treeRootA();
        QCOMPARE(dump(filtered), expected);
        // A copy: the full tree is untouched and shares no node with it.
        QCOMPARE(dump(controller.fullTreeRootA).size(), f.a.size());
        if (filtered)
            QVERIFY(filtered != controller.fullTreeRootA);
    }

    void wideTreeFilteredInPieces_data()
    {
        QTest::addColumn<bool>("showUnique");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // The unique f10/y is dropped although its sibling x stays: a kept folder keeps its
        // ancestors, not its neighbours.
        QTest::newRow("matched folders only") << false << QString()
            << QStringList{"root contains [] 0", "  /f05 exact [] 0", "  /f10 contains [] 0",
                           "    /f10/x diverged [] 0"};
        // Trimmed and lowered this is "f10/x", which can only hit a relative path, as names hold
        // no slash.
        QTest::newRow("search in a piece") << false << QStringLiteral(" F10/X ")
            << QStringList{"root contains [] 0", "  /f10 contains [] 0", "    /f10/x diverged [] 0"};
        QTest::newRow("unique hit hidden") << false << QStringLiteral("notes") << QStringList();
        QTest::newRow("unique hit shown") << true << QStringLiteral("notes")
            << QStringList{"root contains [] 0", "  /f20 unique [] 0", "    /f20/Notes unique [] 0"};
        // f20/Notes is hit through the "f2" in its parent's part of the path.
        QTest::newRow("relative paths hit below") << true << QStringLiteral("f2")
            << QStringList{"root contains [] 0", "  /f20 unique [] 0", "    /f20/Notes unique [] 0",
                           "  /f21 unique [] 0", "  /f22 unique [] 0", "  /f23 unique [] 0",
                           "  /f24 unique [] 0", "  /f25 unique [] 0", "  /f26 unique [] 0",
                           "  /f27 unique [] 0", "  /f28 unique [] 0", "  /f29 unique [] 0"};
        // The root is named "Vol" here and is a hit itself, so it stays without any child.
        QTest::newRow("the root's own name") << true << QStringLiteral("vol") << QStringList{"root contains [] 0"};
    }

    void wideTreeFilteredInPieces()
    {
        QFETCH(bool, showUnique);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const NodePtr tree = wideTree();
        // The search goes in raw: trimming and lowering are the builder's work, unlike with
        // plainFilter.
        QCOMPARE(dump(TreeHierarchyBuilder::filterTree(tree, showUnique, search)), expected);
        // Both sides at once give each the same.
        const HierarchyTrees both = TreeHierarchyBuilder::filterTrees({tree, wideTree()}, showUnique, search);
        QCOMPARE(dump(both.rootA), expected);
        QCOMPARE(dump(both.rootB), expected);
        // A missing side stays null and does not keep the other from being filtered.
        const HierarchyTrees onlyB = TreeHierarchyBuilder::filterTrees({nullptr, tree}, showUnique, search);
        QVERIFY(!onlyB.rootA);
        QCOMPARE(dump(onlyB.rootB), expected);
    }

    void generatedTreesFilterAsThePlainRule_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<bool>("showUnique");
        QTest::addColumn<QString>("search");
        // Three sizes, two flag values and four texts make 24 rows. The texts are lowercase and
        // without outer blanks because plainFilter gets them unchanged as well.
        for (const int folders : {40, 3000, 40000}) {
            for (const bool showUnique : {false, true}) {
                for (const QString &search : {QString(), QStringLiteral("sub"), QStringLiteral("n1"),
                                              QStringLiteral("absent")}) {
                    QTest::addRow("%d folders, unique %d, \"%s\"", folders, int(showUnique), qPrintable(search))
                        << folders << showUnique << search;
                }
            }
        }
    }

    void generatedTreesFilterAsThePlainRule()
    {
        QFETCH(int, folders);
        QFETCH(bool, showUnique);
        QFETCH(QString, search);
        const NodePtr tree = generatedTree(folders, quint32(folders));
        // For 40 folders this tree has 21 and seed 41, so two results put on the wrong sides would
        // not pass as equal.
        const NodePtr other = generatedTree(folders / 2 + 1, quint32(folders) + 1);
        const QStringList expected = dump(plainFilter(tree, showUnique, search));
        const QStringList expectedOther = dump(plainFilter(other, showUnique, search));
        QCOMPARE(dump(TreeHierarchyBuilder::filterTree(tree, showUnique, search)), expected);
        const HierarchyTrees both = TreeHierarchyBuilder::filterTrees({tree, other}, showUnique, search);
        QCOMPARE(dump(both.rootA), expected);
        QCOMPARE(dump(both.rootB), expectedOther);
    }

    void noMatchesMeansNoFilteredTree()
    {
        const QList<FolderNode> nodes{folder("/V", ""), folder("/V", "a")};
        AnalyzerController controller;
        // With no matches all folders are unique. The full trees exist, but with the flag off the
        // filtered one is null.
        controller.loadResultsForTesting({}, std::nullopt, nodes, nodes);
        QVERIFY(controller.fullTreeRootA && controller.fullTreeRootB);
        QVERIFY(!controller.treeRootA());
        QVERIFY(controller.selectedMatchId.isNull());
        QCOMPARE(controller.phase, AnalysisPhase::Completed);
        // Turning the flag on is enough to bring back both folders, the root and "a".
        controller.setShowUniqueFolders(true);
        QCOMPARE(dump(controller.treeRootA()).size(), 2);

        AnalyzerController empty;
        empty.loadResultsForTesting({}, std::nullopt, {}, {});
        QVERIFY(!empty.fullTreeRootA && !empty.treeRootA() && !empty.treeRootB() && !empty.activeTreeRoot());
    }

    void activeTreeFollowsThePerspective()
    {
        const DualFixture f;
        AnalyzerController controller;
        controller.loadResultsForTesting(f.matches, std::nullopt, f.a, f.b);
        QCOMPARE(controller.activeTreeRoot()->name, QStringLiteral("A"));
        controller.setTreePerspective(TreePerspective::SourceB);
        QCOMPARE(controller.activeTreeRoot()->name, QStringLiteral("B"));
        // The perspective is still SourceB, but single-volume mode overrides it and shows tree A.
        controller.setMode(AnalysisMode::SingleVolume);
        QCOMPARE(controller.activeTreeRoot()->name, QStringLiteral("A"));
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_TreeHierarchy)
#include "tst_treehierarchy.moc"
