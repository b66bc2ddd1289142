// The dual-tree and single-tree views driven with the mouse on a small
// dual-volume result: counterpart highlighting across the trees and inside
// one tree, what reaches the controller, expansion, the show-unique boxes,
// the header labels and the perspective buttons.

#include "analyzercontroller.h"
#include "dualtreewidget.h"
#include "foldertreemodel.h"
#include "palettes.h"
#include "singletreewidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace qv;
using qv::ui::DualTreeWidget;
using qv::ui::FolderTreeModel;
using qv::ui::SingleTreeWidget;

namespace {

// Builds one folder record the way the tests need it. An empty relative path stands for the source
// root itself, so path becomes the root without a trailing slash. The name is the last part of the
// path: root "/media/Backup A" with "Backup/Docs" gives the name "Docs", and with "" it gives
// "Backup A", the text singleTreePerspective expects in the root row.
FolderNode folder(const QString &root, const QString &relative, int files = 4, qint64 bytes = 8192)
{
    FolderNode node;
    node.relativePathFromRoot = relative;
    node.path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    node.name = node.path.section(QLatin1Char('/'), -1);
    node.totalFilesCount = files;
    node.totalByteSize = bytes;
    return node;
}

// Pairs two folders into a match. For an internal match both a and b come from the same source, so
// folderA and folderB name the sides of the pair, not the volumes. The id is not set here, which
// is why the tests compare against the ids in the controller's own match list.
FolderMatch matchOf(const FolderNode &a, const FolderNode &b, MatchCategory category, MatchScope scope)
{
    FolderMatch match;
    match.folderA = a;
    match.folderB = b;
    match.category = category;
    match.scope = scope;
    match.similarityScore = 0.9;
    // Only the superset case claims files that B lacks: 2 of the 4 that folder() gives by default.
    // Other categories get 0.
    match.onlyInAFilesCount = category == MatchCategory::SourceAIsSuperset ? 2 : 0;
    return match;
}

// Source A: Photos (superset of B's Archive/Old/Photos), Docs and
// Backup/Docs (an exact pair inside A), Music (unique).
// Source B: Archive/Old/Photos, Archive/Old/Tapes (unique), Scratch/x and
// Scratch/y (an exact pair inside B).
struct SmallResult {
    // The matches are built from entries of these two lists by position, so the order of the
    // folders is part of the fixture.
    QList<FolderNode> nodesA;
    QList<FolderNode> nodesB;
    QList<FolderMatch> matches;
};

// Builds the data init() loads before each test. The tests address the matches by position: 0 is
// the pair across the volumes, 1 the pair inside A, 2 the pair inside B. Reordering them breaks
// the checks that use matches.at().
SmallResult smallResult()
{
    const QString a = QStringLiteral("/media/Backup A");
    const QString b = QStringLiteral("/media/Backup B");
    SmallResult result;
    // The empty path comes first and takes index 0 as the root, and parents precede their
    // children. A folder inserted in the middle shifts the indexes used for the matches below.
    for (const char *relative : {"", "Photos", "Docs", "Backup", "Backup/Docs", "Music"})
        result.nodesA << folder(a, QLatin1String(relative));
    for (const char *relative : {"", "Archive", "Archive/Old", "Archive/Old/Photos", "Archive/Old/Tapes", "Scratch",
                                 "Scratch/x", "Scratch/y"})
        result.nodesB << folder(b, QLatin1String(relative));
    // Index 1 in A is Photos and index 3 in B is Archive/Old/Photos, so the two sides of the match
    // lie at different depths.
    result.matches << matchOf(result.nodesA[1], result.nodesB[3], MatchCategory::SourceAIsSuperset,
                              MatchScope::CrossVolume);
    // Both sides come from nodesA: index 2 is Docs and index 4 is Backup/Docs.
    result.matches << matchOf(result.nodesA[2], result.nodesA[4], MatchCategory::ExactDuplicate,
                              MatchScope::InternalA);
    // Both sides come from nodesB: index 6 is Scratch/x and index 7 is Scratch/y.
    result.matches << matchOf(result.nodesB[6], result.nodesB[7], MatchCategory::ExactDuplicate,
                              MatchScope::InternalB);
    return result;
}

// Reads the path relative to the source root. The root gives an empty string, and so does an
// invalid index, because its data is an empty variant.
QString pathOf(const QModelIndex &index)
{
    return index.data(FolderTreeModel::RelativePathRole).toString();
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data fills the table for the slot of the same name. The helpers
// below are plain members, so they are not run as tests.
class FolderViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::usePalette(false); }
    void init();
    void cleanup();

    void emptyResults();
    void rebuildOpensMatchedChains();
    void columns();
    void collapseAllKeepsTheRootsOpen();
    void crossVolumeCounterpart_data();
    void crossVolumeCounterpart();
    void internalTwinInTheSameTree_data();
    void internalTwinInTheSameTree();
    void foldersWithoutAMatchHighlightNothing();
    void showUniqueBoxWithoutEcho();
    void headerLabels_data();
    void headerLabels();
    void singleTreePerspective();
    void singleTreeInSingleVolumeMode();
    void singleTreeSelectsNodes();

private:
    // Looks only inside m_dual and by object name, and gives null if no tree has that name. Tests
    // of the single tree find their view themselves.
    QTreeView *tree(const char *name) const { return m_dual->findChild<QTreeView *>(QLatin1String(name)); }
    // Gives null unless the view's model is a FolderTreeModel itself; a proxy placed in between
    // would fail the cast.
    FolderTreeModel *model(QTreeView *view) const { return qobject_cast<FolderTreeModel *>(view->model()); }
    static void click(QTreeView *view, const QModelIndex &index);
    static QStringList expandedPaths(QTreeView *view);

    // Declared before the widget that is given a raw pointer to it, so even implicit destruction,
    // which runs in reverse order, removes the widget first.
    std::unique_ptr<AnalyzerController> m_controller;
    std::unique_ptr<DualTreeWidget> m_dual;
};

// Gives each test a fresh controller and dual tree. The results are loaded before the widget is
// built, and the window must be exposed and B's rows settled before a test may click.
void FolderViewsTest::init()
{
    m_controller = std::make_unique<AnalyzerController>();
    m_controller->setFolderA(QStringLiteral("/media/Backup A"));
    m_controller->setFolderB(QStringLiteral("/media/Backup B"));
    SmallResult result = smallResult();
    m_controller->loadResultsForTesting(result.matches, AnalysisSummary(), result.nodesA, result.nodesB);
    m_dual = std::make_unique<DualTreeWidget>(m_controller.get());
    m_dual->resize(1200, 900);
    m_dual->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dual.get()));
    // B's matched chains open last, in a turn of the event loop after the
    // rebuild: clicks land on the rows as they then stand.
    QTRY_COMPARE(expandedPaths(tree("treeB")), (QStringList{"<root>", "Archive", "Archive/Old", "Scratch"}));
}

// The widget goes first because it was built on a raw pointer to the controller.
void FolderViewsTest::cleanup()
{
    m_dual.reset();
    m_controller.reset();
}

// Clicks a row as a user would, in the middle of the index's rectangle. The rectangle leaves out
// the indentation, so the click selects the row and does not hit the expand arrow. A failed check
// here marks the test as failed but returns only from this helper, so the caller runs on.
void FolderViewsTest::click(QTreeView *view, const QModelIndex &index)
{
    // Brings the row into the viewport first; a click outside it would not reach the row.
    view->scrollTo(index);
    // An invalid index or a row hidden under a closed parent gives an empty rectangle, which the
    // next check reports with the path.
    const QRect rect = view->visualRect(index);
    QVERIFY2(rect.isValid(), qPrintable(pathOf(index)));
    // Item views take mouse input on their viewport, and visualRect uses viewport coordinates, so
    // both must be used together.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Lists the open folders depth first, parents before children and siblings in model order, so the
// result can be compared with a fixed list. It also descends into closed folders, so one left open
// below a closed parent is still listed.
QStringList FolderViewsTest::expandedPaths(QTreeView *view)
{
    QStringList paths;
    // The lambda calls itself through the captured reference, which needs a named std::function
    // rather than auto.
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &index) {
        if (view->isExpanded(index))
            paths << (pathOf(index).isEmpty() ? QStringLiteral("<root>") : pathOf(index));
        for (int row = 0; row < view->model()->rowCount(index); ++row)
            walk(view->model()->index(row, 0, index));
    };
    // The walk starts at the first top-level row, the source root. An empty model has no such row
    // and gives an empty list.
    if (view->model()->rowCount() > 0)
        walk(view->model()->index(0, 0));
    return paths;
}

// Uses its own controller without results, not the filled one from init(). Every push button is
// clicked to check that the handlers cope with trees without rows and add none.
void FolderViewsTest::emptyResults()
{
    AnalyzerController controller;
    DualTreeWidget dual(&controller);
    dual.show();
    const auto trees = dual.findChildren<QTreeView *>();
    QCOMPARE(trees.size(), 2);
    for (QTreeView *view : trees)
        QCOMPARE(view->model()->rowCount(), 0);
    for (QPushButton *button : dual.findChildren<QPushButton *>())
        QTest::mouseClick(button, Qt::LeftButton);
    for (QTreeView *view : trees)
        QCOMPARE(view->model()->rowCount(), 0);
    // The columns exist even when there are no rows.
    QCOMPARE(trees[0]->model()->columnCount(), 5);
}

// Matched folders in A lie directly under the root or under Backup, so Backup is the only chain to
// open there. B needs Archive, Archive/Old and Scratch.
void FolderViewsTest::rebuildOpensMatchedChains()
{
    // Unique folders are filtered out: A keeps root, Photos, Docs, Backup, Backup/Docs.
    // The roots open at once, the chains in the next turns of the event loop.
    QTRY_COMPARE(expandedPaths(tree("treeA")), (QStringList{"<root>", "Backup"}));
    QTRY_COMPARE(expandedPaths(tree("treeB")), (QStringList{"<root>", "Archive", "Archive/Old", "Scratch"}));
    // Matched folders stay closed themselves, and a new tree starts over.
    tree("treeB")->collapseAll();
    // The tree's own collapseAll also closed the root, so a root found open below was opened by
    // this rebuild. Scratch/x is the only folder in B with an x in its path, which leaves Scratch
    // as the only chain.
    m_controller->setSearchQuery(QStringLiteral("x"));
    // A plain compare on purpose: no event may run between the query and this line, or the waiting
    // chains could already be open.
    QCOMPARE(expandedPaths(tree("treeB")), QStringList{"<root>"});
    QTRY_COMPARE(expandedPaths(tree("treeB")), (QStringList{"<root>", "Scratch"}));

}

// Checks the fixed resize modes first, then takes the window from wide to narrow and back, because
// the mode of column 0 depends on the room available. The mode is polled after each resize since
// it may change only once events have run.
void FolderViewsTest::columns()
{
    QTreeView *view = tree("treeA");
    const QHeaderView *header = view->header();
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::ResizeToContents);
    QCOMPARE(header->sectionResizeMode(2), QHeaderView::Interactive);
    QCOMPARE(header->sectionResizeMode(3), QHeaderView::ResizeToContents);
    QCOMPARE(header->sectionResizeMode(4), QHeaderView::ResizeToContents);
    QVERIFY(!header->stretchLastSection());
    QCOMPARE(header->sectionSize(2), 150);

    // With room, Folder takes what the other columns leave.
    m_dual->resize(2400, 900);
    QTRY_COMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    // Adds up columns 1 to 4; column 0 must fill exactly the rest of the viewport.
    int others = 0;
    for (int column = 1; column < 5; ++column)
        others += header->sectionSize(column);
    QCOMPARE(header->sectionSize(0), view->viewport()->width() - others);
    QVERIFY(header->sectionSize(0) > 200);
    // Without, it keeps 200 pixels and the view scrolls sideways.
    m_dual->resize(700, 900);
    QTRY_COMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(header->sectionSize(0), 200);
    // A scroll range above zero shows that the columns together are wider than the viewport.
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    // Widening again checks that the switch to Interactive is not permanent.
    m_dual->resize(2400, 900);
    QTRY_COMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
}

// The buttons are found by their text, so changing a caption makes the check below the loop fail.
// Unlike QTreeView::collapseAll, this button leaves the roots open.
void FolderViewsTest::collapseAllKeepsTheRootsOpen()
{
    QPushButton *collapse = nullptr;
    QPushButton *expand = nullptr;
    for (QPushButton *button : m_dual->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Collapse All"))
            collapse = button;
        if (button->text() == QLatin1String("Expand Matched"))
            expand = button;
    }
    QVERIFY(collapse && expand);
    QTest::mouseClick(collapse, Qt::LeftButton);
    QCOMPARE(expandedPaths(tree("treeA")), QStringList{"<root>"});
    QCOMPARE(expandedPaths(tree("treeB")), QStringList{"<root>"});
    QTest::mouseClick(expand, Qt::LeftButton);
    // Compared without waiting: the button opens the chains within the click, while a rebuild
    // leaves them to later turns.
    QCOMPARE(expandedPaths(tree("treeB")), (QStringList{"<root>", "Archive", "Archive/Old", "Scratch"}));

    // A click on Collapse All right after a rebuild is not undone by the
    // chains the rebuild was still to open.
    m_controller->setSearchQuery(QStringLiteral("a"));
    QTest::mouseClick(collapse, Qt::LeftButton);
    // Gives any opening still queued a chance to run. Compared straight after the click, the lists
    // would look right even if the chains opened a moment later.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(expandedPaths(tree("treeA")), QStringList{"<root>"});
    QCOMPARE(expandedPaths(tree("treeB")), QStringList{"<root>"});
}

// Both rows use match 0, once from each side, so the lookup is tested in both directions.
void FolderViewsTest::crossVolumeCounterpart_data()
{
    QTest::addColumn<QString>("clickedTree");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("otherTree");
    QTest::addColumn<QString>("counterpart");
    QTest::newRow("A to B") << "treeA" << "Photos" << "treeB" << "Archive/Old/Photos";
    QTest::newRow("B to A") << "treeB" << "Archive/Old/Photos" << "treeA" << "Photos";
}

// A click in one tree must make the counterpart current in the other, while the controller keeps
// the folder that was clicked.
void FolderViewsTest::crossVolumeCounterpart()
{
    QFETCH(QString, clickedTree);
    QFETCH(QString, clicked);
    QFETCH(QString, otherTree);
    QFETCH(QString, counterpart);
    QTreeView *from = tree(qPrintable(clickedTree));
    QTreeView *to = tree(qPrintable(otherTree));

    // Only the roots open, so the counterpart's ancestors must be opened for it.
    m_dual->collapseAll();
    const QModelIndex source = model(from)->indexForRelativePath(clicked);
    // Opens the way to the clicked row, which needs a rectangle to be clicked. For
    // Archive/Old/Photos this opens Archive/Old, Archive and the root, and stops at the root's
    // invalid parent.
    for (QModelIndex ancestor = source.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        from->expand(ancestor);
    // Rows take clicks again once the trees' expansion animations are over.
    QTest::qWait(500);
    // Created after the setup, so it counts only what the click causes.
    QSignalSpy selections(m_controller.get(), &AnalyzerController::selectionChanged);
    click(from, source);

    // Exactly one signal: moving the current row in the other tree must not come back to the
    // controller as a second selection.
    QCOMPARE(selections.count(), 1);
    QVERIFY(m_controller->selectedTreeNode);
    QCOMPARE(m_controller->selectedTreeNode->relativePath, clicked);
    QCOMPARE(m_controller->selectedMatchId, m_controller->matches.at(0).id);
    QCOMPARE(pathOf(from->currentIndex()), clicked);

    const QModelIndex target = model(to)->indexForRelativePath(counterpart);
    QCOMPARE(to->currentIndex(), target);
    // The whole row must be selected, not just the cell that is current.
    QVERIFY(to->selectionModel()->isRowSelected(target.row(), target.parent()));
    for (QModelIndex ancestor = target.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        QVERIFY2(to->isExpanded(ancestor), qPrintable(pathOf(ancestor)));
    // A row under a closed parent or scrolled out of view would not intersect the viewport, so
    // this shows that the counterpart can be seen.
    QVERIFY(to->viewport()->rect().intersects(to->visualRect(target)));
}

// The pair in A is clicked from both sides, since the twin is folderB in one case and folderA in
// the other. matchIndex is the position in smallResult(): 1 for the pair in A, 2 for the pair in
// B.
void FolderViewsTest::internalTwinInTheSameTree_data()
{
    QTest::addColumn<QString>("treeName");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("twin");
    QTest::addColumn<int>("matchIndex");
    QTest::newRow("A folder of the pair in A") << "treeA" << "Docs" << "Backup/Docs" << 1;
    QTest::newRow("B folder of the pair in A") << "treeA" << "Backup/Docs" << "Docs" << 1;
    QTest::newRow("pair in B") << "treeB" << "Scratch/y" << "Scratch/x" << 2;
}

// With both folders in one tree, the current row moves off the clicked folder to its twin.
// Clicking Docs leaves Backup/Docs current, yet the controller still reports Docs as selected.
void FolderViewsTest::internalTwinInTheSameTree()
{
    QFETCH(QString, treeName);
    QFETCH(QString, clicked);
    QFETCH(QString, twin);
    QFETCH(int, matchIndex);
    QTreeView *view = tree(qPrintable(treeName));
    QTreeView *other = tree(treeName == QLatin1String("treeA") ? "treeB" : "treeA");
    // Remembered before the click to show that the other tree's current row does not move.
    const QModelIndex otherCurrent = other->currentIndex();

    QSignalSpy selections(m_controller.get(), &AnalyzerController::selectionChanged);
    click(view, model(view)->indexForRelativePath(clicked));
    QCOMPARE(selections.count(), 1);
    QCOMPARE(m_controller->selectedTreeNode->relativePath, clicked);
    QCOMPARE(m_controller->selectedMatchId, m_controller->matches.at(matchIndex).id);
    QCOMPARE(pathOf(view->currentIndex()), twin);
    QCOMPARE(other->currentIndex(), otherCurrent);
}

// Covers three kinds of folder without a match: Music is unique, Backup only contains a matched
// folder, and the empty path is the root. Unique folders must be shown first, or Music would have
// no row to click.
void FolderViewsTest::foldersWithoutAMatchHighlightNothing()
{
    m_controller->setShowUniqueFolders(true);
    QTreeView *treeA = tree("treeA");
    QTreeView *treeB = tree("treeB");
    // Taken after the filter change, because a rebuild can invalidate a plain QModelIndex.
    const QModelIndex bCurrent = treeB->currentIndex();
    for (const char *path : {"Music", "Backup", ""}) {
        // A new spy for each pass, so the expected count is 1 every time.
        QSignalSpy selections(m_controller.get(), &AnalyzerController::selectionChanged);
        click(treeA, model(treeA)->indexForRelativePath(QLatin1String(path)));
        QCOMPARE(selections.count(), 1);
        QCOMPARE(m_controller->selectedTreeNode->relativePath, QLatin1String(path));
        QVERIFY(m_controller->selectedMatchId.isNull());
        QCOMPARE(pathOf(treeA->currentIndex()), QLatin1String(path));
        QCOMPARE(treeB->currentIndex(), bCurrent);
    }
}

// Follows the filter both ways, from the box to the controller and back. The spies are never
// cleared, so the counts add up over the whole test.
void FolderViewsTest::showUniqueBoxWithoutEcho()
{
    auto *box = m_dual->findChild<QCheckBox *>();
    QCOMPARE(box->text(), QStringLiteral("Show Unique Folders"));
    QVERIFY(!box->isChecked());
    // Shows that Music is absent at first, so finding it after the click is due to the box.
    QVERIFY(!model(tree("treeA"))->indexForRelativePath(QStringLiteral("Music")).isValid());

    QSignalSpy filters(m_controller.get(), &AnalyzerController::filtersChanged);
    QSignalSpy toggles(box, &QCheckBox::toggled);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(toggles.count(), 1);
    QCOMPARE(filters.count(), 1);
    QVERIFY(m_controller->showUniqueFolders);
    QVERIFY(model(tree("treeA"))->indexForRelativePath(QStringLiteral("Music")).isValid());
    QVERIFY(model(tree("treeB"))->indexForRelativePath(QStringLiteral("Archive/Old/Tapes")).isValid());

    // A change made elsewhere is mirrored into the box without a signal from it.
    m_controller->setShowUniqueFolders(false);
    QVERIFY(!box->isChecked());
    // Still 1 from the mouse click; a box that signalled the mirrored change would bring it to 2.
    QCOMPARE(toggles.count(), 1);
    // One change from the click and one from the direct call.
    QCOMPARE(filters.count(), 2);
}

// The label shows the last part of the path. "/media/usb/" and "/" have nothing after their last
// slash, so the whole path is shown instead.
void FolderViewsTest::headerLabels_data()
{
    QTest::addColumn<QString>("folderA");
    QTest::addColumn<QString>("labelA");
    QTest::newRow("folder name") << "/media/Backup A" << QStringLiteral("Source A \u2014 Backup A");
    QTest::newRow("trailing separator") << "/media/usb/" << QStringLiteral("Source A \u2014 /media/usb/");
    QTest::newRow("file-system root") << "/" << QStringLiteral("Source A \u2014 /");
}

void FolderViewsTest::headerLabels()
{
    QFETCH(QString, folderA);
    QFETCH(QString, labelA);
    m_controller->setFolderA(folderA);
    // A query change rebuilds the widget at once, as rebuildOpensMatchedChains relies on, so the
    // labels can be read without waiting.
    m_controller->setSearchQuery(QStringLiteral(" "));
    QCOMPARE(m_dual->findChild<QLabel *>(QStringLiteral("labelA"))->text(), labelA);
    QCOMPARE(m_dual->findChild<QLabel *>(QStringLiteral("labelB"))->text(), QStringLiteral("Source B \u2014 Backup B"));
}

// This widget shares the controller with the dual tree from init(). Source A is the starting
// perspective, and the test switches to B by button before trying the unique filter.
void FolderViewsTest::singleTreePerspective()
{
    SingleTreeWidget single(m_controller.get());
    single.resize(800, 600);
    single.show();
    auto *view = single.findChild<QTreeView *>();
    QPushButton *sourceA = nullptr;
    QPushButton *sourceB = nullptr;
    for (QPushButton *button : single.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Source A"))
            sourceA = button;
        if (button->text() == QLatin1String("Source B"))
            sourceB = button;
    }
    QVERIFY(sourceA && sourceB);
    QVERIFY(sourceA->isVisible() && sourceB->isVisible());
    QVERIFY(sourceA->isChecked() && !sourceB->isChecked());
    // The root row shows the folder name, which tells the two sources apart.
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Backup A"));

    QSignalSpy layouts(m_controller.get(), &AnalyzerController::layoutChanged);
    QTest::mouseClick(sourceB, Qt::LeftButton);
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(m_controller->treePerspective, TreePerspective::SourceB);
    // A layout change rebuilds once the events it posted have run.
    QTRY_COMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Backup B"));
    QVERIFY(sourceB->isChecked() && !sourceA->isChecked());
    // Fetched only after the root's text has changed, as an index from before the rebuild could be
    // stale.
    const QModelIndex root = view->model()->index(0, 0);
    // The root and the next two levels are open.
    QVERIFY(view->isExpanded(root));
    // Kept across the filter changes below, so the view must refill this model rather than replace
    // it.
    const auto *treeModel = model(view);
    QVERIFY(view->isExpanded(treeModel->indexForRelativePath(QStringLiteral("Archive"))));
    QVERIFY(view->isExpanded(treeModel->indexForRelativePath(QStringLiteral("Archive/Old"))));

    auto *box = single.findChild<QCheckBox *>();
    QCOMPARE(box->text(), QStringLiteral("Show Unique"));
    QSignalSpy toggles(box, &QCheckBox::toggled);
    m_controller->setShowUniqueFolders(true);
    QVERIFY(box->isChecked());
    QCOMPARE(toggles.count(), 0);
    // Checked without waiting: a filter change takes effect at once, unlike the layout change
    // above.
    QVERIFY(treeModel->indexForRelativePath(QStringLiteral("Archive/Old/Tapes")).isValid());
    // The box is checked by now, so the click clears it and must turn the controller's flag off.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!m_controller->showUniqueFolders);
    QVERIFY(!treeModel->indexForRelativePath(QStringLiteral("Archive/Old/Tapes")).isValid());
}

// Sets the B perspective on purpose: with a single volume the widget must still show A and hide
// its push buttons.
void FolderViewsTest::singleTreeInSingleVolumeMode()
{
    AnalyzerController controller;
    controller.setMode(AnalysisMode::SingleVolume);
    controller.setFolderA(QStringLiteral("/media/Backup A"));
    controller.setTreePerspective(TreePerspective::SourceB);
    SmallResult result = smallResult();
    // Only the pair inside A is passed on, since the other two matches refer to folders of B and
    // no B nodes are loaded.
    QList<FolderMatch> internal{result.matches.at(1)};
    controller.loadResultsForTesting(internal, AnalysisSummary(), result.nodesA, {});
    SingleTreeWidget single(&controller);
    single.show();
    for (QPushButton *button : single.findChildren<QPushButton *>())
        QVERIFY2(!button->isVisible(), qPrintable(button->text()));
    auto *view = single.findChild<QTreeView *>();
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Backup A"));
}

void FolderViewsTest::singleTreeSelectsNodes()
{
    SingleTreeWidget single(m_controller.get());
    single.resize(800, 600);
    single.show();
    // init() waited for the dual tree's window only; this one needs its own wait before it is
    // clicked.
    QVERIFY(QTest::qWaitForWindowExposed(&single));
    auto *view = single.findChild<QTreeView *>();
    QSignalSpy selections(m_controller.get(), &AnalyzerController::selectionChanged);
    // Docs belongs to match 1, and the same click in the dual tree would move the current row to
    // Backup/Docs.
    click(view, model(view)->indexForRelativePath(QStringLiteral("Docs")));
    QCOMPARE(selections.count(), 1);
    QCOMPARE(m_controller->selectedTreeNode->relativePath, QStringLiteral("Docs"));
    QCOMPARE(m_controller->selectedMatchId, m_controller->matches.at(1).id);
    // The single tree highlights no twin.
    QCOMPARE(pathOf(view->currentIndex()), QStringLiteral("Docs"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(FolderViewsTest)
#include "tst_folderviews.moc"
