// The linked tree and the match list on hand-made matches: their row texts,
// icons and user-role ids, selection by click, and how a rebuild keeps or
// drops the current row and never calls the controller back.

#include "analyzercontroller.h"
#include "linkedtreewidget.h"
#include "matchlistwidget.h"
#include "palettes.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QLocale>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qv;
using qv::ui::LinkedTreeWidget;
using qv::ui::MatchListWidget;

// The data tables keep each cell as a meta-typed value, so both enums are declared to the
// meta-type system here, outside any namespace and ahead of the first addColumn<>() or QFETCH that
// uses them.
Q_DECLARE_METATYPE(MatchCategory)
Q_DECLARE_METATYPE(FolderActionChoice)

namespace {

// An empty `relative` stands for the root itself: the path is then the bare root with no trailing
// slash. folder("/media/B", "Old/Photos") gets the path "/media/B/Old/Photos" and the name
// "Photos"; folder("/media/B", "") gets the name "B".
FolderNode folder(const QString &root, const QString &relative, qint64 bytes = 2'500'000)
{
    FolderNode node;
    node.relativePathFromRoot = relative;
    node.path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    node.name = node.path.section(QLatin1Char('/'), -1);
    node.totalFilesCount = 10;
    node.totalByteSize = bytes;
    return node;
}

// The id is not set here but left as FolderMatch's construction gives it. Tests that check ids
// therefore keep their matches in a variable and compare rows and selections with the id of that
// very object; a second call with the same arguments is no substitute.
FolderMatch matchOf(const FolderNode &a, const FolderNode &b, MatchCategory category = MatchCategory::ExactDuplicate,
                    double similarity = 1.0, int common = 10)
{
    FolderMatch match;
    match.folderA = a;
    match.folderB = b;
    match.category = category;
    match.similarityScore = similarity;
    match.commonFilesCount = common;
    return match;
}

// The last component is part of the expectations: a node for the root itself takes its name from
// it, so rows for the roots read "A" and "B".
const QString rootA = QStringLiteral("/media/A");
const QString rootB = QStringLiteral("/media/B");

// The rectangle is in viewport coordinates, so a click at this point must be sent to
// tree->viewport(), not to the tree. It is of use once the tree has been laid out and the item's
// parent is expanded.
QPoint centreOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return tree->visualItemRect(item).center();
}

} // namespace

class MatchViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any view is made, since the expected texts hold numbers such as "1.2 MB" with
        // a decimal point that must not depend on the machine's locale.
        QLocale::setDefault(QLocale::c());
        // linkedRelationTexts() compares with literal colours, so the palette is fixed once for
        // the whole run.
        uitest::usePalette(false);
    }

    void emptyViews();
    void linkedGroups();
    void linkedRelationTexts_data();
    void linkedRelationTexts();
    void linkedRowSelectsItsMatch();
    void listRowTexts_data();
    void listRowTexts();
    void listKeepsTheCurrentRowAcrossStaging();
    void listLosesTheCurrentRowWhenFilteredOut();
    void listClickSelectsOnce();
    void hiddenViewsCatchUpWhenShown();
};

void MatchViewsTest::emptyViews()
{
    // The controller is declared ahead of the views that get its address, so it is destroyed after
    // them. The other tests keep the same order.
    AnalyzerController controller;
    LinkedTreeWidget linked(&controller);
    MatchListWidget list(&controller);
    QCOMPARE(linked.findChild<QTreeWidget *>()->topLevelItemCount(), 0);
    QCOMPARE(list.findChild<QListWidget *>()->count(), 0);

    // Both views exist already when the results arrive, so the counts below show that they follow
    // the controller and do not just read it at construction.
    controller.loadResultsForTesting({matchOf(folder(rootA, "X"), folder(rootB, "X"))}, AnalysisSummary(), {}, {});
    QCOMPARE(linked.findChild<QTreeWidget *>()->topLevelItemCount(), 1);
    QCOMPARE(list.findChild<QListWidget *>()->count(), 1);
    // No folder name or path contains this text, so both views must drop the row they have just
    // built.
    controller.setSearchQuery(QStringLiteral("nothing like it"));
    QCOMPARE(linked.findChild<QTreeWidget *>()->topLevelItemCount(), 0);
    QCOMPARE(list.findChild<QListWidget *>()->count(), 0);
}

void MatchViewsTest::linkedGroups()
{
    const FolderNode photos = folder(rootA, "Photos", 1'200'000);
    const FolderNode music = folder(rootA, "Music");
    // Photos is the source of matches 0, 2 and 3 with Music in between, so the tree has to gather
    // matches that are not neighbours. The expected children keep the list order: Pictures, the B
    // root, Old/Photos.
    const QList<FolderMatch> matches{
        matchOf(photos, folder(rootB, "Pictures", 3'000'000)),
        matchOf(music, folder(rootB, "Audio"), MatchCategory::Diverged, 0.5),
        matchOf(photos, folder(rootB, ""), MatchCategory::SourceAIsSuperset, 0.7),
        matchOf(photos, folder(rootB, "Old/Photos"), MatchCategory::SourceBIsSuperset, 0.9),
    };
    AnalyzerController controller;
    // Loaded before the tree exists, the opposite order to emptyViews(): the constructor has to
    // build the rows from what the controller already holds.
    controller.loadResultsForTesting(matches, AnalysisSummary(), {}, {});
    LinkedTreeWidget linked(&controller);
    auto *tree = linked.findChild<QTreeWidget *>();

    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Source Folder / Linked Counterpart"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Relation"));
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("Size"));
    QCOMPARE(tree->topLevelItemCount(), 2);

    QTreeWidgetItem *photosGroup = tree->topLevelItem(0);
    QCOMPARE(photosGroup->text(0), QStringLiteral("Photos"));
    QCOMPARE(photosGroup->text(1), QStringLiteral("3 linked matches"));
    // A group row shows the size of its source folder, a child row that of the counterpart. The
    // units are decimal: 1,200,000 bytes give 1.2 MB, where steps of 1024 would give 1.1.
    QCOMPARE(photosGroup->text(2), QStringLiteral("1.2 MB"));
    QCOMPARE(photosGroup->textAlignment(2), int(Qt::AlignRight | Qt::AlignVCenter));
    // The group row carries the id of its first match, which is what a click on it selects in
    // linkedRowSelectsItsMatch().
    QCOMPARE(photosGroup->data(0, Qt::UserRole).toString(), matches[0].id.toString());
    QVERIFY(photosGroup->isExpanded());
    QVERIFY(!photosGroup->icon(0).isNull());
    QCOMPARE(photosGroup->childCount(), 3);
    QCOMPARE(photosGroup->child(0)->text(0), QStringLiteral("\u27F7  Pictures"));
    QCOMPARE(photosGroup->child(0)->text(2), QStringLiteral("3.0 MB"));
    // The B root has no relative path: its name stands for it.
    QCOMPARE(photosGroup->child(1)->text(0), QStringLiteral("\u27F7  B"));
    QCOMPARE(photosGroup->child(2)->text(0), QStringLiteral("\u27F7  Old/Photos"));
    // The third child is matches[3], not matches[2], because the Music match at position 1 went to
    // the other group.
    QCOMPARE(photosGroup->child(2)->data(0, Qt::UserRole).toString(), matches[3].id.toString());
    // The id is stored in its braced form. Code that reads it back from a row has to compare or
    // parse that same form.
    QCOMPARE(photosGroup->child(2)->data(0, Qt::UserRole).toString().front(), QLatin1Char('{'));

    // The paths take the width that Relation and Size, fitted to their
    // texts, leave.
    linked.resize(600, 400);
    // The header has its final section sizes only after a layout at a real size, so the widths are
    // read once the window is exposed.
    linked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&linked));
    const QHeaderView *header = tree->header();
    QCOMPARE(header->sectionSize(0), tree->viewport()->width() - header->sectionSize(1) - header->sectionSize(2));
    // A tree view's header stretches its last section by default, which would hand the spare width
    // to Size. This check fails if that happens, even though the sum above would still add up.
    QVERIFY(header->sectionSize(2) < header->sectionSize(0) / 2);

    QTreeWidgetItem *musicGroup = tree->topLevelItem(1);
    QCOMPARE(musicGroup->text(1), QStringLiteral("1 linked match"));
    QVERIFY(musicGroup->isExpanded());
    QCOMPARE(musicGroup->child(0)->text(1), QStringLiteral("Diverged \u00B7 50%"));

    // An anchor that is the A root shows its name.
    controller.loadResultsForTesting({matchOf(folder(rootA, ""), folder(rootB, "Copy"))}, AnalysisSummary(), {}, {});
    // The tree widget lives on through the reload but its rows are new, so the item is fetched
    // afresh and the earlier group pointers are not used again.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("A"));
}

void MatchViewsTest::linkedRelationTexts_data()
{
    QTest::addColumn<MatchCategory>("category");
    QTest::addColumn<double>("similarity");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QColor>("colour");
    // 0.125 is exact in binary, so the percentage is exactly 12.5 and must become 13. Rounding
    // halves to the even number would give 12, and cutting off the fraction would too.
    QTest::newRow("duplicate, 0.125 rounds up") << MatchCategory::ExactDuplicate << 0.125 << QStringLiteral("Duplicate \u00B7 13%")
                                                << QColor("#28A745");
    QTest::newRow("B superset, 0.124 rounds down") << MatchCategory::SourceBIsSuperset << 0.124
                                                   << QStringLiteral("B has +files \u00B7 12%") << QColor("#007AFF");
    // 87.5 becomes 88 under either way of rounding halves, so the first row is the one that tells
    // them apart.
    QTest::newRow("A superset") << MatchCategory::SourceAIsSuperset << 0.875 << QStringLiteral("A has +files \u00B7 88%")
                                << QColor("#9B51E0");
    QTest::newRow("diverged") << MatchCategory::Diverged << 0.5 << QStringLiteral("Diverged \u00B7 50%") << QColor("#EB7800");
    // 7 matches none of the named categories. The row must fall back to the text and colour of
    // Diverged.
    QTest::newRow("out of range") << MatchCategory(7) << 1.0 << QStringLiteral("Diverged \u00B7 100%") << QColor("#EB7800");
}

void MatchViewsTest::linkedRelationTexts()
{
    QFETCH(MatchCategory, category);
    QFETCH(double, similarity);
    QFETCH(QString, relation);
    QFETCH(QColor, colour);
    AnalyzerController controller;
    controller.loadResultsForTesting({matchOf(folder(rootA, "X"), folder(rootB, "Y"), category, similarity)},
                                     AnalysisSummary(), {}, {});
    LinkedTreeWidget linked(&controller);
    // One match makes one group with one child, so both lookups find an item.
    QTreeWidgetItem *row = linked.findChild<QTreeWidget *>()->topLevelItem(0)->child(0);
    QCOMPARE(row->text(1), relation);
    QCOMPARE(row->foreground(1).color(), colour);
    // A default brush has a colour too, but the style NoBrush and so paints nothing. The style is
    // checked so that the colour above is known to be in use.
    QCOMPARE(row->foreground(1).style(), Qt::SolidPattern);
}

void MatchViewsTest::linkedRowSelectsItsMatch()
{
    const FolderNode photos = folder(rootA, "Photos");
    // Photos comes second and has two matches, so group, child and match positions differ: child 1
    // of group 1 is matches[2]. A view that mixed up these indexes would select another match.
    const QList<FolderMatch> matches{matchOf(folder(rootA, "Music"), folder(rootB, "Audio")),
                                     matchOf(photos, folder(rootB, "Pictures")),
                                     matchOf(photos, folder(rootB, "Old"))};
    AnalyzerController controller;
    controller.loadResultsForTesting(matches, AnalysisSummary(), {}, {});
    LinkedTreeWidget linked(&controller);
    linked.resize(700, 500);
    linked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&linked));
    auto *tree = linked.findChild<QTreeWidget *>();

    QSignalSpy selections(&controller, &AnalyzerController::selectionChanged);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, tree->topLevelItem(1)->child(1)));
    // Exactly one signal: a click both makes the row current and activates it, and the two
    // together must not select twice. The spy keeps counting, so the next click brings the total
    // to 2.
    QCOMPARE(selections.count(), 1);
    QCOMPARE(controller.selectedMatchId, matches[2].id);
    // A folder row selects the group's first match.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, tree->topLevelItem(1)));
    QCOMPARE(selections.count(), 2);
    QCOMPARE(controller.selectedMatchId, matches[1].id);
}

void MatchViewsTest::listRowTexts_data()
{
    QTest::addColumn<FolderActionChoice>("action");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("nothing staged") << FolderActionChoice::NoAction << "";
    // The suffix names the folder that would be changed and not the one kept or copied from:
    // KeepADeleteB gives "Delete B", and SyncAToB gives "Update B".
    QTest::newRow("keep A") << FolderActionChoice::KeepADeleteB << "  [Delete B]";
    QTest::newRow("keep B") << FolderActionChoice::KeepBDeleteA << "  [Delete A]";
    QTest::newRow("sync A to B") << FolderActionChoice::SyncAToB << "  [Update B]";
    QTest::newRow("sync B to A") << FolderActionChoice::SyncBToA << "  [Update A]";
    // 9 is no named action. It still gets a bracket, unlike NoAction, so the bracket is left out
    // for NoAction itself and not for every value without a label.
    QTest::newRow("out of range") << FolderActionChoice(9) << "  [None]";
}

void MatchViewsTest::listRowTexts()
{
    QFETCH(FolderActionChoice, action);
    QFETCH(QString, suffix);
    // The numbers are chosen to tell the sources of the text apart: 42 is the common count while
    // each folder holds 10 files, and 3.0 MB is the second folder's size while the first has 2.5
    // MB.
    const FolderMatch match =
        matchOf(folder(rootA, "Trips/Photos"), folder(rootB, "Pictures", 3'000'000), MatchCategory::SourceBIsSuperset,
                0.125, 42);
    AnalyzerController controller;
    controller.loadResultsForTesting({match}, AnalysisSummary(), {}, {});
    // Staged before the list is made, so the suffix has to come from the first build of the row.
    controller.setAction(match.id, action);
    MatchListWidget list(&controller);
    QListWidgetItem *row = list.findChild<QListWidget *>()->item(0);
    QCOMPARE(row->text(), QStringLiteral("Photos \u27F7 Pictures\nB has +files \u00B7 13% \u00B7 42 files \u00B7 3.0 MB") + suffix);
    QCOMPARE(row->data(Qt::UserRole).toString(), match.id.toString());
    QCOMPARE(row->sizeHint(), QSize(0, 48));
    QVERIFY(!row->icon().isNull());
}

void MatchViewsTest::listKeepsTheCurrentRowAcrossStaging()
{
    const QList<FolderMatch> matches{matchOf(folder(rootA, "One"), folder(rootB, "One")),
                                     matchOf(folder(rootA, "Two"), folder(rootB, "Two")),
                                     matchOf(folder(rootA, "Three"), folder(rootB, "Three"))};
    AnalyzerController controller;
    controller.loadResultsForTesting(matches, AnalysisSummary(), {}, {});
    // Selected before the list exists: the constructor has to pick up the controller's selection
    // and make row 1 current.
    controller.setSelectedMatchId(matches[1].id);
    MatchListWidget list(&controller);
    auto *view = list.findChild<QListWidget *>();
    QCOMPARE(view->currentRow(), 1);

    QSignalSpy selections(&controller, &AnalyzerController::selectionChanged);
    controller.setAction(matches[1].id, FolderActionChoice::KeepBDeleteA);
    QVERIFY(view->item(1)->text().endsWith(QStringLiteral("  [Delete A]")));
    QVERIFY(!view->item(0)->text().contains(QLatin1Char('[')));
    QCOMPARE(view->currentRow(), 1);
    // Refilling a list moves its current row, which could come back to the controller as a user's
    // choice. A count of zero shows that the rebuild keeps this to itself.
    QCOMPARE(selections.count(), 0);
}

void MatchViewsTest::listLosesTheCurrentRowWhenFilteredOut()
{
    const QList<FolderMatch> matches{matchOf(folder(rootA, "One"), folder(rootB, "One")),
                                     matchOf(folder(rootA, "Two"), folder(rootB, "Two"), MatchCategory::Diverged)};
    AnalyzerController controller;
    controller.loadResultsForTesting(matches, AnalysisSummary(), {}, {});
    controller.setSelectedMatchId(matches[1].id);
    MatchListWidget list(&controller);
    auto *view = list.findChild<QListWidget *>();
    QCOMPARE(view->currentRow(), 1);

    // Only the Diverged match, the selected one, fails this filter.
    controller.setFilterCategory(MatchCategory::ExactDuplicate);
    QCOMPARE(view->count(), 1);
    // -1 means no current row. The view must not slide to the row that is left, since that would
    // show a match as chosen that the controller has not selected.
    QCOMPARE(view->currentRow(), -1);
    QCOMPARE(controller.selectedMatchId, matches[1].id);
}

void MatchViewsTest::listClickSelectsOnce()
{
    const QList<FolderMatch> matches{matchOf(folder(rootA, "One"), folder(rootB, "One")),
                                     matchOf(folder(rootA, "Two"), folder(rootB, "Two"))};
    AnalyzerController controller;
    controller.loadResultsForTesting(matches, AnalysisSummary(), {}, {});
    MatchListWidget list(&controller);
    list.resize(500, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *view = list.findChild<QListWidget *>();

    QSignalSpy selections(&controller, &AnalyzerController::selectionChanged);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
    QCOMPARE(selections.count(), 1);
    QCOMPARE(controller.selectedMatchId, matches[1].id);
    // A rebuild restores the row without calling the controller.
    controller.setAction(matches[0].id, FolderActionChoice::SyncAToB);
    QCOMPARE(view->currentRow(), 1);
    QCOMPARE(selections.count(), 1);
}

void MatchViewsTest::hiddenViewsCatchUpWhenShown()
{
    const QList<FolderMatch> matches{matchOf(folder(rootA, "One"), folder(rootB, "One")),
                                     matchOf(folder(rootA, "Two"), folder(rootB, "Two"))};
    AnalyzerController controller;
    controller.loadResultsForTesting(matches, AnalysisSummary(), {}, {});
    // Two pages as in the dashboard: the list shows, the linked tree (built
    // when it was made) does not.
    QStackedWidget pages;
    // Plain `new` is enough because addWidget() hands both views to the stack. `pages` is declared
    // after the controller, so it takes the views down while the controller still exists.
    auto *list = new MatchListWidget(&controller);
    auto *linked = new LinkedTreeWidget(&controller);
    pages.addWidget(list);
    pages.addWidget(linked);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    auto *rows = list->findChild<QListWidget *>();
    auto *groups = linked->findChild<QTreeWidget *>();
    QCOMPARE(rows->count(), 2);
    QCOMPARE(groups->topLevelItemCount(), 2);

    controller.setSearchQuery(QStringLiteral("two"));
    QCOMPARE(rows->count(), 1);
    // The query in lower case finds the folder "Two" and the visible list follows at once, while
    // the tree on the hidden page keeps its two old groups.
    QCOMPARE(groups->topLevelItemCount(), 2);
    pages.setCurrentWidget(linked);
    // No events are processed in between, so the tree must have been rebuilt by the time
    // setCurrentWidget() returns.
    QCOMPARE(groups->topLevelItemCount(), 1);
    QCOMPARE(groups->topLevelItem(0)->text(0), QStringLiteral("Two"));

    // The list, hidden now, shows the staged action once it is back.
    controller.setAction(matches[1].id, FolderActionChoice::SyncBToA);
    controller.setSearchQuery(QString());
    QCOMPARE(rows->count(), 1);
    pages.setCurrentWidget(list);
    QCOMPARE(rows->count(), 2);
    // Two changes were made while the list was hidden, the staged action and the cleared search;
    // the one catch-up must bring in both.
    QVERIFY(rows->item(1)->text().endsWith(QStringLiteral("  [Update A]")));
}

QTEST_MAIN(MatchViewsTest)
#include "tst_matchviews.moc"
