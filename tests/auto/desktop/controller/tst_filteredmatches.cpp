/*
 * Checks what the controller derives from a set of matches: the filtered and sorted list, the
 * groups built from it, the selection, and the scope filter when new results arrive. Most tests
 * load a fixed list through loadResultsForTesting, change filters or sorting, and read
 * filteredMatches() or linkedFolderGroups(). positions() turns the returned matches back into
 * indexes of the loaded list, so expectations are short number lists that check order as well as
 * content. Matches are recognised by id, which must therefore survive the trip through the
 * controller.
 */
#include "analyzercontroller.h"
#include "controllertestdata.h"

#include <QtTest>

using namespace qv;
using testdata::folder;
using testdata::match;
using testdata::SignalRecorder;

namespace {

// Five matches in engine order; every sort key but the name differs between them.
QList<FolderMatch> fixtureMatches()
{
    // One node serves as folder A of matches 1 and 4, which is what puts them into a single group
    // in linkedGroups.
    const FolderNode docsA = folder("/vol/A", "Work/docs", 6, 3000);
    QList<FolderMatch> list;
    // The expected lists below refer to these entries as 0 to 4, so inserting or reordering one
    // changes nearly every table.
    list << match(folder("/vol/A", "Photos", 10, 5000), folder("/vol/B", "Photos", 10, 5000),
                  MatchCategory::ExactDuplicate, MatchScope::CrossVolume, 0, 0, 0, 1.0)
         << match(docsA, folder("/vol/B", "Docs", 9, 4000), MatchCategory::SourceBIsSuperset,
                  MatchScope::CrossVolume, 0, 3, 0, 0.6)
         << match(folder("/vol/A", "Music", 3, 20000), folder("/vol/A", "Old/music-old", 2, 1000),
                  MatchCategory::SourceAIsSuperset, MatchScope::InternalA, 1, 0, 0, 0.9)
         << match(folder("/vol/B", "Archive", 40, 1), folder("/vol/B", "Archive2", 1, 2),
                  MatchCategory::Diverged, MatchScope::InternalB, 1, 1, 1, 0.5)
         << match(docsA, folder("/vol/B", "Docs-2", 1, 500), MatchCategory::Diverged,
                  MatchScope::CrossVolume, 2, 1, 0, 0.7);
    return list;
}

// Returns, in the order of subset, the index each match has in all. A match whose id is unknown
// adds nothing, so a stray result makes the list too short and the comparison fails.
QList<int> positions(const QList<FolderMatch> &all, const QList<FolderMatch> &subset)
{
    QList<int> result;
    for (const FolderMatch &m : subset) {
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].id == m.id)
                result << i;
        }
    }
    return result;
}

} // namespace

class tst_FilteredMatches : public QObject {
    Q_OBJECT
private slots:
    void filtersAndSearch_data()
    {
        QTest::addColumn<std::optional<MatchCategory>>("category");
        QTest::addColumn<std::optional<MatchScope>>("scope");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("expected");
        // Unset filters need the exact optional type of their column; a bare std::nullopt has
        // another type and QTest would reject it.
        const std::optional<MatchCategory> anyCategory;
        const std::optional<MatchScope> anyScope;

        QTest::newRow("nothing filtered") << anyCategory << anyScope << QString() << QList<int>{0, 1, 2, 3, 4};
        // A query of blanks counts as no query and lets all five through.
        QTest::newRow("blank search") << anyCategory << anyScope << QStringLiteral("  ") << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("diverged") << std::optional(MatchCategory::Diverged) << anyScope << QString() << QList<int>{3, 4};
        QTest::newRow("cross volume") << anyCategory << std::optional(MatchScope::CrossVolume) << QString() << QList<int>{0, 1, 4};
        // Filters combine with "and": Diverged alone leaves 3 and 4, InternalB leaves only 3.
        QTest::newRow("diverged inside B") << std::optional(MatchCategory::Diverged) << std::optional(MatchScope::InternalB) << QString() << QList<int>{3};
        // Case is ignored on both sides: "DOCS" finds "Work/docs", the folder A of matches 1 and
        // 4.
        QTest::newRow("capitals") << anyCategory << anyScope << QStringLiteral("DOCS") << QList<int>{1, 4};
        // The slash shows that the relative path is searched and not just the name: only
        // "Old/music-old", folder B of match 2, contains "old/".
        QTest::newRow("B relative path") << anyCategory << anyScope << QStringLiteral("old/") << QList<int>{2};
        QTest::newRow("A relative path") << anyCategory << anyScope << QStringLiteral("work/") << QList<int>{1, 4};
        // Outer blanks are removed for searching, although the stored query keeps them.
        QTest::newRow("trimmed") << anyCategory << anyScope << QStringLiteral(" photos ") << QList<int>{0};
        // "vol" occurs only in the roots "/vol/A" and "/vol/B", so a hit here would mean that the
        // absolute path is being searched.
        QTest::newRow("absolute path is not searched") << anyCategory << anyScope << QStringLiteral("vol") << QList<int>{};
        // "docs" alone gives 1 and 4, Diverged gives 3 and 4; only 4 passes both.
        QTest::newRow("search and category") << std::optional(MatchCategory::Diverged) << anyScope << QStringLiteral("docs") << QList<int>{4};
    }

    void filtersAndSearch()
    {
        QFETCH(std::optional<MatchCategory>, category);
        QFETCH(std::optional<MatchScope>, scope);
        QFETCH(QString, search);
        QFETCH(QList<int>, expected);

        const QList<FolderMatch> all = fixtureMatches();
        AnalyzerController controller;
        // The matches alone are enough for filtering, so the summary and both node lists are left
        // empty.
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        controller.setFilterCategory(category);
        controller.setFilterScope(scope);
        controller.setSearchQuery(search);
        QCOMPARE(positions(all, controller.filteredMatches()), expected);
    }

    // Case folding has to cover letters outside ASCII, but accents still count as a difference.
    void searchLowersEveryAlphabet_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("accented capitals") << QStringLiteral("ÜBERSICHT") << QList<int>{0};
        QTest::newRow("accented, lower") << QStringLiteral("übersicht") << QList<int>{0};
        // The Greek text is in folder B of its match, so this row also covers the second side.
        QTest::newRow("greek") << QStringLiteral("ΑΡΧΕΊΑ") << QList<int>{1};
        // Accents are not stripped from the folder name, and the next row shows the same for the
        // query.
        QTest::newRow("plain letters do not find accented ones") << QStringLiteral("ubersicht") << QList<int>{};
        QTest::newRow("accented query, plain text") << QStringLiteral("phötos") << QList<int>{};
        QTest::newRow("plain") << QStringLiteral("PHOTOS") << QList<int>{2};
        // The query begins with "photos", which does exist, but a partial agreement is no hit. It
        // also covers a query longer than the names it is compared with.
        QTest::newRow("longer than every text") << QStringLiteral("photos-and-more-photos") << QList<int>{};
    }

    void searchLowersEveryAlphabet()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, expected);
        // The other side of each match has a one-letter name that contains none of the queries, so
        // a hit can come only from the folder under test.
        const QList<FolderMatch> all{
            match(folder("/A", QStringLiteral("Übersicht")), folder("/B", "x"), MatchCategory::ExactDuplicate),
            match(folder("/A", "y"), folder("/B", QStringLiteral("Αρχεία")), MatchCategory::ExactDuplicate),
            match(folder("/A", "Photos"), folder("/B", "z"), MatchCategory::ExactDuplicate)};
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        controller.setSearchQuery(search);
        QCOMPARE(positions(all, controller.filteredMatches()), expected);
    }

    void sortOrders_data()
    {
        QTest::addColumn<SortOption>("option");
        QTest::addColumn<QList<int>>("expected");
        // Category does not reorder anything; the order in which the matches were loaded is kept.
        QTest::newRow("category keeps the engine order") << SortOption::Category << QList<int>{0, 1, 2, 3, 4};
        // Largest first. Adding both sides gives 10000, 7000, 21000, 3 and 3500 for matches 0 to
        // 4, which puts 2 in front and 3 last.
        QTest::newRow("total size") << SortOption::TotalSize << QList<int>{2, 0, 1, 4, 3};
        // Most files first. Both sides together hold 20, 15, 5, 41 and 7 files, so 3 leads and 2
        // ends the list.
        QTest::newRow("file count") << SortOption::FileCount << QList<int>{3, 0, 1, 4, 2};
        // Most similar first: 1.0, 0.9, 0.7, 0.6, 0.5.
        QTest::newRow("similarity") << SortOption::Similarity << QList<int>{0, 2, 4, 1, 3};
    }

    void sortOrders()
    {
        QFETCH(SortOption, option);
        QFETCH(QList<int>, expected);
        const QList<FolderMatch> all = fixtureMatches();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        controller.setSortOption(option);
        QCOMPARE(positions(all, controller.filteredMatches()), expected);
    }

    // Compares names and not positions, because matches 1 and 4 have the same folder A and their
    // order between themselves is not under test.
    void nameSortIgnoresCase()
    {
        AnalyzerController controller;
        controller.loadResultsForTesting(fixtureMatches(), std::nullopt, {}, {});
        controller.setSortOption(SortOption::Name);
        QStringList names;
        for (const FolderMatch &m : controller.filteredMatches())
            names << m.folderA.name;
        // Sorting by character code would put "docs" after "Photos", since capitals come before
        // small letters there. The extra parentheses keep the commas in the braces from splitting
        // the macro's arguments.
        QCOMPARE(names, (QStringList{"Archive", "docs", "docs", "Music", "Photos"}));
    }

    void cacheIsKeptUntilAFilterChanges()
    {
        AnalyzerController controller;
        controller.loadResultsForTesting(fixtureMatches(), std::nullopt, {}, {});
        controller.setSortOption(SortOption::TotalSize);
        // filteredMatches() returns a reference to a list, so this pointer is used at once and not
        // kept past a rebuild.
        const QList<FolderMatch> *first = &controller.filteredMatches();
        // A copy, because the list it comes from gets new contents when the sorting changes later.
        const FolderMatch top = first->first();

        SignalRecorder recorder(&controller);
        // Choosing the same order again is silent, so the one signal recorded below comes from
        // setShowUniqueFolders, and neither call makes the list stale.
        controller.setSortOption(SortOption::TotalSize);
        controller.setShowUniqueFolders(true);
        QCOMPARE(recorder.take(), QStringList{QStringLiteral("filtersChanged")});
        QVERIFY(!controller.filteredDirty);
        QCOMPARE(controller.filteredMatches().first().id, top.id);

        // The leader must change if the list is really rebuilt: match 2 is the largest, but match
        // 3 has the most files.
        controller.setSortOption(SortOption::FileCount);
        QVERIFY(controller.filteredDirty);
        QVERIFY(controller.filteredMatches().first().id != top.id);
    }

    // An expected line is the anchor's name followed by the positions of the matches in its group.
    void linkedGroups_data()
    {
        QTest::addColumn<std::optional<MatchCategory>>("category");
        QTest::addColumn<SortOption>("option");
        QTest::addColumn<QStringList>("expected");
        // Groups stand in the order in which their folder A first appears in the list. Match 4
        // joins "docs", opened by match 1, and so comes before 2 and 3.
        QTest::newRow("engine order") << std::optional<MatchCategory>() << SortOption::Category
                                      << QStringList{"Photos: 0", "docs: 1 4", "Music: 2", "Archive: 3"};
        // Groups are built from the filtered list: "docs" loses match 1, and because match 3 now
        // comes first, "Archive" leads.
        QTest::newRow("diverged only") << std::optional(MatchCategory::Diverged) << SortOption::Category
                                       << QStringList{"Archive: 3", "docs: 4"};
        // The sorted order 2, 0, 1, 4, 3 carries over to the groups.
        QTest::newRow("by size") << std::optional<MatchCategory>() << SortOption::TotalSize
                                 << QStringList{"Music: 2", "Photos: 0", "docs: 1 4", "Archive: 3"};
    }

    void linkedGroups()
    {
        QFETCH(std::optional<MatchCategory>, category);
        QFETCH(SortOption, option);
        QFETCH(QStringList, expected);

        const QList<FolderMatch> all = fixtureMatches();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        controller.setFilterCategory(category);
        controller.setSortOption(option);
        QStringList groups;
        for (const LinkedFolderGroup &group : controller.linkedFolderGroups()) {
            // The anchor is folder A of the group's first match. Calling first() also relies on no
            // group being empty.
            QCOMPARE(group.anchor.id, group.matches.first().folderA.id);
            QString line = group.anchor.name + QLatin1Char(':');
            for (int position : positions(all, group.matches))
                line += QLatin1Char(' ') + QString::number(position);
            groups << line;
        }
        QCOMPARE(groups, expected);
        // Reading the groups has to leave them marked as valid, or they would be built again on
        // the next read.
        QVERIFY(!controller.groupsDirty);
    }

    void selectionByMatchId()
    {
        const QList<FolderMatch> all = fixtureMatches();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        // Loading results selects the first match by itself.
        QCOMPARE(controller.selectedMatchId, all[0].id);
        SignalRecorder recorder(&controller);

        // The id is already selected and no tree node is set, so there is nothing to announce.
        controller.setSelectedMatchId(all[0].id);
        QCOMPARE(recorder.take(), QStringList());

        // The node carries the match that is already selected, so the id stays the same through
        // both following calls and only the node changes.
        auto node = std::make_shared<HierarchyTreeNode>();
        node->match = all[0];
        controller.setSelectedTreeNode(node);
        // An unchanged id still has work to do when a tree node is selected: it clears the node
        // and signals. That makes two signals, one for the node and one for this call.
        controller.setSelectedMatchId(all[0].id);
        QCOMPARE(recorder.take(), QStringList(2, QStringLiteral("selectionChanged")));
        QVERIFY(!controller.selectedTreeNode);

        // A match hidden by the filters stays selected and is still found.
        controller.setSelectedMatchId(all[3].id);
        controller.setFilterCategory(MatchCategory::ExactDuplicate);
        // The category filter leaves only match 0 visible, so match 3 must have been looked up
        // among all matches and not in the filtered list.
        QCOMPARE(controller.selectedMatch()->id, all[3].id);

        // An id that belongs to no match gives no selected match, just as the null id does below.
        controller.setSelectedMatchId(QUuid::createUuid());
        QVERIFY(!controller.selectedMatch());
        controller.setSelectedMatchId(QUuid());
        QVERIFY(!controller.selectedMatch());
    }

    void selectionByTreeNode_data()
    {
        QTest::addColumn<bool>("nullNode");
        QTest::addColumn<bool>("withMatch");
        QTest::newRow("matched folder") << false << true;
        QTest::newRow("folder without a match") << false << false;
        // withMatch has no effect in this row, since there is no node to carry a match.
        QTest::newRow("no folder") << true << false;
    }

    void selectionByTreeNode()
    {
        QFETCH(bool, nullNode);
        QFETCH(bool, withMatch);
        const QList<FolderMatch> all = fixtureMatches();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});

        std::shared_ptr<HierarchyTreeNode> node;
        if (!nullNode) {
            node = std::make_shared<HierarchyTreeNode>();
            node->status.kind = withMatch ? TreeStatusKind::Diverged : TreeStatusKind::ContainsMatches;
            if (withMatch)
                node->match = all[4];
        }
        QSignalSpy selection(&controller, &AnalyzerController::selectionChanged);
        controller.setSelectedTreeNode(node);
        // Unlike the match id, a node is not compared with the current one: selecting the same
        // node again signals again, hence the count of 2.
        controller.setSelectedTreeNode(node);
        QCOMPARE(selection.count(), 2);
        QCOMPARE(controller.selectedTreeNode, node);
        // The node decides the match. One without a match, or no node at all, clears the id that
        // loading had set to the first match.
        QCOMPARE(controller.selectedMatchId, withMatch ? all[4].id : QUuid());
    }

    // Single-volume matches are all inside the one volume, and no control
    // offers a scope for them: a scope they cannot pass is dropped when they arrive.
    void singleVolumeResultsDropAScopeTheyCannotPass_data()
    {
        // The text is read in two halves: the start chooses one or two volumes, the end chooses
        // the way in, which is a finished run, a restored session or a direct load.
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<std::optional<MatchScope>>("scope");
        QTest::addColumn<std::optional<MatchScope>>("expected");
        const std::optional<MatchScope> none;
        const auto internalA = std::optional(MatchScope::InternalA);
        const auto internalB = std::optional(MatchScope::InternalB);
        const auto cross = std::optional(MatchScope::CrossVolume);

        QTest::newRow("single run, inside B") << "single run" << internalB << none;
        QTest::newRow("single run, across") << "single run" << cross << none;
        // InternalA is the scope of single-volume matches, so this filter can still let them
        // through and is kept.
        QTest::newRow("single run, inside A") << "single run" << internalA << internalA;
        QTest::newRow("single run, no scope") << "single run" << none << none;
        QTest::newRow("single session, inside B") << "single session" << internalB << none;
        QTest::newRow("single session, inside A") << "single session" << internalA << internalA;
        QTest::newRow("single load, across") << "single load" << cross << none;
        // With two volumes the filter stays even though the single CrossVolume match of this test
        // cannot pass it; only single-volume results cause a drop.
        QTest::newRow("dual run keeps inside B") << "dual run" << internalB << internalB;
        QTest::newRow("dual session keeps across") << "dual session" << cross << cross;
        QTest::newRow("dual load keeps inside B") << "dual load" << internalB << internalB;
    }

    void singleVolumeResultsDropAScopeTheyCannotPass()
    {
        QFETCH(QString, arrival);
        QFETCH(std::optional<MatchScope>, scope);
        QFETCH(std::optional<MatchScope>, expected);

        const bool single = arrival.startsWith(QLatin1String("single"));
        const FolderNode photos = folder("/vol/A", "Photos");
        const FolderNode copy = folder("/vol/A", "Old/Photos");
        const QList<FolderNode> nodes{folder("/vol/A", ""), photos, copy};
        ComparisonResult result;
        result.matches << match(photos, copy, MatchCategory::ExactDuplicate,
                                single ? MatchScope::InternalA : MatchScope::CrossVolume);

        AnalyzerController controller;
        // Set before the recorder exists, so a filtersChanged seen later can come only from the
        // arrival of the results.
        controller.setFilterScope(scope);
        SignalRecorder signalsSeen(&controller);
        // The current generation is passed along, which marks the results as belonging to the
        // present run.
        if (arrival.endsWith(QLatin1String("run"))) {
            if (single)
                controller.applySingleVolumeResults(controller.runGeneration, nodes, result);
            else
                controller.applyDualVolumeResults(controller.runGeneration, nodes, nodes, result);
        } else if (arrival.endsWith(QLatin1String("session"))) {
            // Only the mode, the matches and the nodes of A are filled in; the other session
            // fields keep their defaults, in dual mode too.
            SavedAnalysisSession session;
            session.mode = single ? AnalysisMode::SingleVolume : AnalysisMode::DualVolume;
            session.matches = result.matches;
            session.scannedNodesA = nodes;
            controller.restoreSession(session);
        } else {
            // Loading directly takes no mode argument, so the controller must be switched first.
            // The signals of that switch are then thrown away.
            controller.setMode(single ? AnalysisMode::SingleVolume : AnalysisMode::DualVolume);
            signalsSeen.take();
            controller.loadResultsForTesting(result.matches, result.summary, nodes, {});
        }

        QCOMPARE(controller.filterScope, expected);
        const QStringList seen = signalsSeen.take();
        // An unset optional differs from any set one, so this is true exactly in the rows where a
        // set scope is expected to vanish.
        const bool dropped = scope != expected;
        QCOMPARE(seen.count(QStringLiteral("filtersChanged")), dropped ? 1 : 0);
        if (dropped) {
            // The views hear of the filter before they rebuild from the results.
            QVERIFY(seen.indexOf(QStringLiteral("filtersChanged")) < seen.indexOf(QStringLiteral("resultsChanged")));
            // With the scope gone the one match is visible; a filter left on InternalB or
            // CrossVolume would have hidden it and shown an empty list.
            QCOMPARE(controller.filteredMatches().size(), 1);
        }
    }
};

// Needs no GUI application, since the controller is tested without any views.
QTEST_GUILESS_MAIN(tst_FilteredMatches)
#include "tst_filteredmatches.moc"
