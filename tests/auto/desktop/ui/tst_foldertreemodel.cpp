// The folder tree model on hand-made hierarchy trees: Qt's model tester, the
// status texts, what each role gives per status kind, and the lookups by id
// and relative path.

#include "foldertreemodel.h"
#include "palettes.h"
#include "theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QtTest>

using qv::HierarchyTreeNode;
using qv::TreeNodeStatus;
using qv::TreeStatusKind;
using qv::ui::FolderTreeModel;
using qv::ui::Theme;

// Lets the enum be stored in a QVariant, which is how test columns are kept. The macro specialises
// a Qt template, so it has to stand outside any namespace and ahead of the first column that uses
// the type.
Q_DECLARE_METATYPE(TreeStatusKind)

namespace {

using NodePtr = std::shared_ptr<HierarchyTreeNode>;

// Makes one node whose id is its bare path, or "root" for the empty path; pathNode() below gives
// ids with a leading slash. The match is left unset whatever the kind, so a test that needs one
// has to add it.
NodePtr node(const QString &relativePath, TreeStatusKind kind = TreeStatusKind::Unique, int count = 0,
             const QString &counterpart = QString(), QList<NodePtr> children = {})
{
    auto n = std::make_shared<HierarchyTreeNode>();
    n->relativePath = relativePath;
    n->id = relativePath.isEmpty() ? QStringLiteral("root") : relativePath;
    // The name is the last part of the path: "Photos/2019" gives "2019". The root has no path to
    // take a name from, so it gets a fixed one.
    n->name = relativePath.isEmpty() ? QStringLiteral("Backup") : relativePath.section(QLatin1Char('/'), -1);
    n->absolutePath = QStringLiteral("/media/Backup") + (relativePath.isEmpty() ? QString() : QLatin1Char('/') + relativePath);
    // The same count and size for every node, which the cell and tooltip tests rely on: 4096 bytes
    // read as "4.1 kB" in units of 1000.
    n->fileCount = 12;
    n->totalSize = 4096;
    // The order differs from the parameters: the status takes the counterpart before the count.
    n->status = TreeNodeStatus{kind, counterpart, count};
    n->children = std::move(children);
    return n;
}

// Backup / {Photos / {2019, 2020}, Music}: three levels.
NodePtr threeLevelTree()
{
    // Built from the leaves up, since each node takes its finished children. This makes five
    // nodes, and rows follow the order of the lists: Photos is row 0 of the root and Music row 1.
    NodePtr y2019 = node(QStringLiteral("Photos/2019"), TreeStatusKind::ExactMatch, 0, QStringLiteral("Pictures/2019"));
    NodePtr y2020 = node(QStringLiteral("Photos/2020"), TreeStatusKind::Superset, 3, QStringLiteral("Pictures/2020"));
    NodePtr photos = node(QStringLiteral("Photos"), TreeStatusKind::ContainsMatches, 2, QString(), {y2019, y2020});
    NodePtr music = node(QStringLiteral("Music"));
    return node(QString(), TreeStatusKind::ContainsMatches, 2, QString(), {photos, music});
}


// A node whose id is the one the controller gives its path ("root", "/a/b").
NodePtr pathNode(const QString &relativePath, TreeStatusKind kind = TreeStatusKind::Unique, QList<NodePtr> children = {})
{
    // Only the id is replaced; name, path and the rest stay as node() made them.
    NodePtr n = node(relativePath, kind, 0, QString(), std::move(children));
    n->id = relativePath.isEmpty() ? QStringLiteral("root") : QLatin1Char('/') + relativePath;
    return n;
}

// Checks every row below `parent` against the node it shows, depth first.
void compareWithTree(const FolderTreeModel &model, const QModelIndex &parent, const NodePtr &expected, int &rows)
{
    // Counts the node itself before going down, so a caller that starts at 0 ends with the number
    // of nodes in the tree and can tell that none was skipped.
    ++rows;
    // Compares shared pointers, so the model has to hand back the very node and not one with equal
    // contents.
    QCOMPARE(model.nodeForIndex(parent), expected);
    QCOMPARE(model.rowCount(parent), int(expected->children.size()));
    QCOMPARE(model.hasChildren(parent), !expected->children.isEmpty());
    // Only column 0 carries children. The other cells of a row have to report none, or a view
    // would find the same branch several times.
    QCOMPARE(model.rowCount(parent.siblingAtColumn(1)), 0);
    for (int row = 0; row < int(expected->children.size()); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        QCOMPARE(child.row(), row);
        QCOMPARE(model.parent(child), parent);
        // The parent has to be the same index, in column 0, whether it is asked from the first or
        // the last cell of the row.
        QCOMPARE(model.parent(model.index(row, 4, parent)), parent);
        compareWithTree(model, child, expected->children.at(row), rows);
    }
}

// Builds a wide tree of count nodes, root included. The list holds every node by its number, and a
// parent's number is 0 or i / 3, always below i, so the parent has already been made.
NodePtr generatedPathTree(int count)
{
    QList<NodePtr> parents{pathNode(QString(), TreeStatusKind::ContainsMatches)};
    for (int i = 1; i < count; ++i) {
        // A fifth of the folders sit in the root, the rest three to a parent.
        NodePtr parent = parents.at(i % 5 == 0 ? 0 : i / 3);
        const QString name = QStringLiteral("d%1").arg(i);
        // Nodes 1 and 2 go to the root, as 1 / 3 and 2 / 3 are 0. Node 3 goes to node 1 and
        // becomes "d1/d3", and node 5 goes to the root as a multiple of five. A child of the root
        // gets no leading slash in its path.
        parent->children << pathNode(parent->relativePath.isEmpty() ? name : parent->relativePath + QLatin1Char('/') + name,
                                     i % 4 == 0 ? TreeStatusKind::ContainsMatches : TreeStatusKind::Unique);
        parents << parent->children.last();
    }
    // The list can go, since each node is kept alive by its parent's children and the root by the
    // caller.
    return parents.first();
}

} // namespace

// The tests build small trees by hand where exact rows matter and a generated one where numbers
// do. The lookups are checked against positions reached by walking the rows, not against other
// lookups alone.
class FolderTreeModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixes the number format, so that "4.1 kB" has a point and 12345 no separator whatever
        // the machine's language.
        QLocale::setDefault(QLocale::c());
        // The expected status colours are written out for the light palette.
        uitest::usePalette(false);
    }

    void modelTesterAcceptsTrees_data();
    void modelTesterAcceptsTrees();
    void statusText_data();
    void statusText();
    void rolesPerKind_data();
    void rolesPerKind();
    void cellsAndHeader();
    void lookups();
    void lookupsAfterReset();
    void invalidIndexes();
    void rowsFollowTheTree();
    void lookupsFindTheLastDepthFirst_data();
    void lookupsFindTheLastDepthFirst();
    void matchedChains();
};

// The root is itself the single top-level row, even without children. Only a null root gives a
// model with no rows.
void FolderTreeModelTest::modelTesterAcceptsTrees_data()
{
    QTest::addColumn<NodePtr>("root");
    QTest::addColumn<int>("topLevelRows");
    QTest::newRow("three levels") << threeLevelTree() << 1;
    QTest::newRow("root without children") << node(QString()) << 1;
    QTest::newRow("empty model") << NodePtr() << 0;
}

void FolderTreeModelTest::modelTesterAcceptsTrees()
{
    QFETCH(NodePtr, root);
    QFETCH(int, topLevelRows);
    FolderTreeModel model;
    // Attached before the first tree is set, so it sees every reset signal. In this mode a broken
    // model rule fails the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRootNode(root);
    QCOMPARE(model.rowCount(), topLevelRows);
    // Five columns are reported even when there is no tree.
    QCOMPARE(model.columnCount(), 5);
    // In the row without a tree the root is null, so its children must not be read.
    if (topLevelRows == 1) {
        const QModelIndex top = model.index(0, 0);
        QVERIFY(!model.parent(top).isValid());
        QCOMPARE(model.rowCount(top), int(root->children.size()));
    }
    // A second tree and then none again: full resets the tester follows.
    model.setRootNode(threeLevelTree());
    model.setRootNode(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// The count appears with a plus for a superset, a minus for a subset, and as a plain number for
// matched subfolders, where 1 alone takes the singular.
void FolderTreeModelTest::statusText_data()
{
    QTest::addColumn<TreeStatusKind>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("exact") << TreeStatusKind::ExactMatch << 0 << "Exact Match";
    QTest::newRow("superset") << TreeStatusKind::Superset << 3 << "Superset (+3)";
    QTest::newRow("subset") << TreeStatusKind::Subset << 7 << "Subset (-7)";
    QTest::newRow("diverged") << TreeStatusKind::Diverged << 0 << "Diverged";
    QTest::newRow("one matched subfolder") << TreeStatusKind::ContainsMatches << 1 << "1 matched subfolder";
    QTest::newRow("two matched subfolders") << TreeStatusKind::ContainsMatches << 2 << "2 matched subfolders";
    QTest::newRow("many matched subfolders") << TreeStatusKind::ContainsMatches << 12345 << "12345 matched subfolders";
    QTest::newRow("unique") << TreeStatusKind::Unique << 0 << "Unique";
    // 17 names no kind. The text falls back to "Unique", and the count of 4 is not shown.
    QTest::newRow("out of range") << TreeStatusKind(17) << 4 << "Unique";
}

// The counterpart is set to "Other" for every kind and appears in none of the expected texts: it
// has a column of its own.
void FolderTreeModelTest::statusText()
{
    QFETCH(TreeStatusKind, kind);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(qv::ui::treeStatusText(TreeNodeStatus{kind, QStringLiteral("Other"), count}), text);
}

// The kinds differ in three independent ways: a match gives the name its weight, any kind but
// Unique gives the status its weight, and only Unique greys the name. "contains" shows why they
// are separate columns: bold status but no match.
void FolderTreeModelTest::rolesPerKind_data()
{
    QTest::addColumn<TreeStatusKind>("kind");
    QTest::addColumn<bool>("hasMatch");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QColor>("statusColour");
    QTest::addColumn<bool>("greyName");
    QTest::addColumn<bool>("boldStatus");

    // Light palette colours of the statuses.
    QTest::newRow("exact") << TreeStatusKind::ExactMatch << true << "Exact Match" << QColor("#28A745") << false << true;
    QTest::newRow("superset") << TreeStatusKind::Superset << true << "Superset (+4)" << QColor("#007AFF") << false << true;
    QTest::newRow("subset") << TreeStatusKind::Subset << true << "Subset (-4)" << QColor("#9B51E0") << false << true;
    QTest::newRow("diverged") << TreeStatusKind::Diverged << true << "Diverged" << QColor("#EB7800") << false << true;
    QTest::newRow("contains") << TreeStatusKind::ContainsMatches << false << "4 matched subfolders" << QColor("#5856D6")
                              << false << true;
    // The invalid colour means that the theme's secondary text colour is expected; rolesPerKind()
    // puts it in.
    QTest::newRow("unique") << TreeStatusKind::Unique << false << "Unique" << QColor() << true << false;
}

// Uses a tree of one node, so each kind can be read from the single top-level row. The count is 4
// for every kind, which is where the (+4) and (-4) in the rows come from.
void FolderTreeModelTest::rolesPerKind()
{
    QFETCH(TreeStatusKind, kind);
    QFETCH(bool, hasMatch);
    QFETCH(QString, statusText);
    QFETCH(QColor, statusColour);
    QFETCH(bool, greyName);
    QFETCH(bool, boldStatus);

    NodePtr root = node(QString(), kind, 4, QStringLiteral("Pictures"));
    // A default match is enough, as the test only depends on whether one is present.
    if (hasMatch)
        root->match = qv::FolderMatch();
    FolderTreeModel model;
    model.setRootNode(root);
    const QModelIndex name = model.index(0, 0);
    const QModelIndex status = model.index(0, 1);

    QCOMPARE(status.data().toString(), statusText);
    // Read from the Files column, so the tooltip is not tied to the name cell alone.
    QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(),
             QStringLiteral("/media/Backup\n12 files \u00B7 4.1 kB\nStatus: ") + statusText);
    QCOMPARE(name.data(FolderTreeModel::StatusKindRole).toInt(), int(kind));

    const QColor expectedStatusColour = statusColour.isValid() ? statusColour : Theme::secondaryText();
    QCOMPARE(status.data(Qt::ForegroundRole).value<QBrush>().color(), expectedStatusColour);
    // A brush can carry the right colour and still paint nothing if its style is NoBrush, so the
    // style is checked as well.
    QCOMPARE(status.data(Qt::ForegroundRole).value<QBrush>().style(), Qt::SolidPattern);

    const QVariant nameColour = name.data(Qt::ForegroundRole);
    // No colour at all is expected for the other kinds, not a default one: an invalid value leaves
    // the text colour to the view.
    QCOMPARE(nameColour.isValid(), greyName);
    if (greyName)
        QCOMPARE(nameColour.value<QBrush>().color(), Theme::secondaryText());

    const QVariant nameFont = name.data(Qt::FontRole);
    QCOMPARE(nameFont.isValid(), hasMatch);
    if (hasMatch)
        QCOMPARE(nameFont.value<QFont>().weight(), QFont::Medium);

    const QVariant statusFont = status.data(Qt::FontRole);
    QCOMPARE(statusFont.isValid(), boldStatus);
    if (boldStatus) {
        QCOMPARE(statusFont.value<QFont>().weight(), QFont::DemiBold);
        QCOMPARE(statusFont.value<QFont>().pointSize(), Theme::captionFont().pointSize());
    }

    // The icon is the status glyph in the status colour (translucent for
    // Unique, so its inner pixels are compared with a little tolerance).
    const QIcon icon = name.data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!icon.isNull());
    // At a device pixel ratio of 2 the 16 by 16 icon comes out as up to 32 by 32 pixels, which
    // gives thin strokes more pixels that the glyph covers fully.
    const QImage painted = icon.pixmap(QSize(16, 16), 2.0).toImage();
    bool foundStatusColour = false;
    // The flag stands in both loop conditions, so the search ends at the first pixel that matches.
    for (int y = 0; y < painted.height() && !foundStatusColour; ++y) {
        for (int x = 0; x < painted.width() && !foundStatusColour; ++x) {
            const QColor pixel = painted.pixelColor(x, y);
            // Alpha is compared too. Pixels on a smoothed edge have the right hue but a lower
            // alpha and must not count as the status colour.
            foundStatusColour = std::abs(pixel.alpha() - expectedStatusColour.alpha()) <= 2
                && std::abs(pixel.red() - expectedStatusColour.red()) <= 2
                && std::abs(pixel.green() - expectedStatusColour.green()) <= 2
                && std::abs(pixel.blue() - expectedStatusColour.blue()) <= 2;
        }
    }
    QVERIFY(foundStatusColour);
}

// Reads the cells of one superset row, 2020 with counterpart and no match, and holds each column
// against its header.
void FolderTreeModelTest::cellsAndHeader()
{
    FolderTreeModel model;
    model.setRootNode(threeLevelTree());
    const QModelIndex photos = model.index(0, 0, model.index(0, 0));
    const QModelIndex y2020 = model.index(1, 0, photos);
    QCOMPARE(y2020.data().toString(), QStringLiteral("2020"));
    QCOMPARE(y2020.siblingAtColumn(2).data().toString(), QStringLiteral("\u27F7 Pictures/2020"));
    // Photos has no counterpart, so its cell shows a dash and is not left blank.
    QCOMPARE(photos.siblingAtColumn(2).data().toString(), QStringLiteral("\u2014"));
    QCOMPARE(y2020.siblingAtColumn(3).data().toString(), QStringLiteral("12"));
    QCOMPARE(y2020.siblingAtColumn(4).data().toString(), QStringLiteral("4.1 kB"));
    QCOMPARE(y2020.data(FolderTreeModel::NodeIdRole).toString(), QStringLiteral("Photos/2020"));
    // Taken from the last column: the path role belongs to the whole row, so a caller need not go
    // to column 0 first.
    QCOMPARE(y2020.siblingAtColumn(4).data(FolderTreeModel::RelativePathRole).toString(), QStringLiteral("Photos/2020"));
    QVERIFY(!y2020.siblingAtColumn(1).data(Qt::DecorationRole).isValid());

    const QStringList titles{"Folder", "Status", "Counterpart", "Files", "Size"};
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles.at(column));
        // Files and Size are the columns of figures; they alone are right-aligned and get a font
        // of their own.
        const bool digits = column >= 3;
        const QVariant cellAlignment = y2020.siblingAtColumn(column).data(Qt::TextAlignmentRole);
        const QVariant headerAlignment = model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        QCOMPARE(cellAlignment.isValid(), digits);
        QCOMPARE(headerAlignment.isValid(), digits);
        if (digits) {
            // 130 is Qt::AlignRight (2) together with Qt::AlignVCenter (128). Header and cells
            // have to agree so that titles stand over their figures.
            QCOMPARE(cellAlignment.toInt(), 130);
            QCOMPARE(headerAlignment.toInt(), 130);
            QCOMPARE(y2020.siblingAtColumn(column).data(Qt::FontRole).value<QFont>(), Theme::monospaceDigitsFont(-1));
        }
        // The name of a superset keeps the view's own colour, so only column 0 gives no foreground
        // here.
        QCOMPARE(y2020.siblingAtColumn(column).data(Qt::ForegroundRole).isValid(), column != 0);
    }
    QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
}

// Starts with no tree, where the empty path must find nothing, although it names the root as soon
// as there is one.
void FolderTreeModelTest::lookups()
{
    FolderTreeModel model;
    QVERIFY(!model.indexForRelativePath(QString()).isValid());
    QVERIFY(!model.indexForNodeId(QStringLiteral("root")).isValid());
    QVERIFY(!model.nodeForIndex(QModelIndex()));

    NodePtr root = threeLevelTree();
    model.setRootNode(root);
    const QModelIndex rootIndex = model.indexForRelativePath(QString());
    QCOMPARE(rootIndex, model.index(0, 0));
    QCOMPARE(model.nodeForIndex(rootIndex), root);
    // "Backup" is the root's name, not its path, and names are not looked up.
    QVERIFY(!model.indexForRelativePath(QStringLiteral("Backup")).isValid());
    // A missing folder gives no index, not that of its nearest existing parent.
    QVERIFY(!model.indexForRelativePath(QStringLiteral("Photos/2021")).isValid());

    const QModelIndex y2019 = model.indexForRelativePath(QStringLiteral("Photos/2019"));
    QCOMPARE(y2019.column(), 0);
    QCOMPARE(y2019.row(), 0);
    QCOMPARE(model.parent(y2019), model.indexForNodeId(QStringLiteral("Photos")));
    // Any cell of a row leads back to the same node, not only the first.
    QCOMPARE(model.nodeForIndex(y2019.siblingAtColumn(3)), root->children.at(0)->children.at(0));
    QCOMPARE(model.indexForNodeId(QStringLiteral("Music")).row(), 1);
}

// After a reset nothing of the old tree may be found, by path or by id, and the root has to be
// found again although its path is the same in both trees.
void FolderTreeModelTest::lookupsAfterReset()
{
    FolderTreeModel model;
    model.setRootNode(threeLevelTree());
    QVERIFY(model.indexForRelativePath(QStringLiteral("Photos/2020")).isValid());

    NodePtr other = node(QString(), TreeStatusKind::ContainsMatches, 1, QString(),
                         {node(QStringLiteral("Documents"), TreeStatusKind::Diverged, 0, QStringLiteral("Docs"))});
    model.setRootNode(other);
    QVERIFY(!model.indexForRelativePath(QStringLiteral("Photos/2020")).isValid());
    QVERIFY(!model.indexForNodeId(QStringLiteral("Photos")).isValid());
    const QModelIndex documents = model.indexForRelativePath(QStringLiteral("Documents"));
    QCOMPARE(model.nodeForIndex(documents), other->children.at(0));
    QCOMPARE(model.indexForRelativePath(QString()), model.index(0, 0));

    model.setRootNode(nullptr);
    QVERIFY(!model.indexForRelativePath(QString()).isValid());
    QVERIFY(!model.indexForRelativePath(QStringLiteral("Documents")).isValid());
}

// Steps one past each edge. The root level has a single row, the root two children and every row
// five columns, so row 1 with column 4 is the last valid cell below the root.
void FolderTreeModelTest::invalidIndexes()
{
    FolderTreeModel model;
    QVERIFY(!model.index(0, 0).isValid());
    model.setRootNode(threeLevelTree());
    const QModelIndex root = model.index(0, 0);
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(0, 5).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(0, -1).isValid());
    QVERIFY(!model.index(2, 0, root).isValid());
    QVERIFY(!model.index(0, 5, root).isValid());
    QVERIFY(model.index(1, 4, root).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
}

// Walks a tree of 2000 nodes, then switches to another tree and back, to show that indexes don't
// depend on the order in which rows are first asked for.
void FolderTreeModelTest::rowsFollowTheTree()
{
    FolderTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const NodePtr tree = generatedPathTree(2000);
    model.setRootNode(tree);
    // An index taken before any other row is made still points at its row
    // once the whole tree has been made.
    const QString deepPath = tree->children.at(0)->children.at(0)->relativePath;
    // Node 1 is the root's first child and node 3 the first child of node 1, as the parent rule in
    // generatedPathTree() gives it.
    QCOMPARE(deepPath, QStringLiteral("d1/d3"));
    const QModelIndex deep = model.indexForRelativePath(deepPath);
    QVERIFY(deep.isValid());
    int rows = 0;
    compareWithTree(model, model.index(0, 0), tree, rows);
    QCOMPARE(rows, 2000);
    QCOMPARE(model.nodeForIndex(deep), tree->children.at(0)->children.at(0));
    // Equal indexes agree in row, column, model and internal value, so walking down row by row has
    // to end at the very index the lookup made earlier.
    QCOMPARE(model.index(0, 0, model.index(0, 0, model.index(0, 0))), deep);
    QCOMPARE(model.indexForNodeId(QStringLiteral("/d1/d3")), deep);

    // A reset to another tree and back answers from the new trees only.
    model.setRootNode(threeLevelTree());
    rows = 0;
    // The new tree was not kept in a variable, so its root is fetched from the model; the walk
    // then checks the rows against that root's children.
    compareWithTree(model, model.index(0, 0), model.nodeForIndex(model.index(0, 0)), rows);
    QCOMPARE(rows, 5);
    QVERIFY(!model.indexForRelativePath(QStringLiteral("d1")).isValid());
    model.setRootNode(tree);
    // The path is looked up afresh because an index taken before a reset may not be used after it,
    // even when the same tree returns.
    QCOMPARE(model.nodeForIndex(model.indexForRelativePath(deepPath)), tree->children.at(0)->children.at(0));
}

// Where several nodes share a path or id, the one met last in depth-first order counts. Each row
// gives that position as a chain: {0, 1} is the root, then its second child.
void FolderTreeModelTest::lookupsFindTheLastDepthFirst_data()
{
    QTest::addColumn<NodePtr>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("id");
    // The found row as its chain of rows from the root; empty when none.
    QTest::addColumn<QList<int>>("rows");

    // Ids follow paths; two sibling folders share the path "a".
    const NodePtr twinA = pathNode(QString(), TreeStatusKind::ContainsMatches,
                                   {pathNode(QStringLiteral("a"), TreeStatusKind::Unique, {pathNode(QStringLiteral("a/b"))}),
                                    pathNode(QStringLiteral("a"), TreeStatusKind::Unique, {pathNode(QStringLiteral("a/c"))}),
                                    pathNode(QStringLiteral("z"))});
    QTest::newRow("shared path: the later sibling") << twinA << "a" << "/a" << QList<int>{0, 1};
    QTest::newRow("only below the earlier twin") << twinA << "a/b" << "/a/b" << QList<int>{0, 0, 0};
    QTest::newRow("only below the later twin") << twinA << "a/c" << "/a/c" << QList<int>{0, 1, 0};
    QTest::newRow("last sibling") << twinA << "z" << "/z" << QList<int>{0, 2};
    QTest::newRow("root") << twinA << "" << "root" << QList<int>{0};
    QTest::newRow("no such path") << twinA << "a/d" << "/a/d" << QList<int>{};
    // "a" begins the text "ab" but is no parent of it: parents end at a slash.
    QTest::newRow("prefix of a name is no parent") << twinA << "ab" << "/ab" << QList<int>{};
    // The id lacks the slash these ids begin with. The path "zz" is there only so that both
    // lookups are expected to fail.
    QTest::newRow("id without its slash") << twinA << "zz" << "z" << QList<int>{};
    QTest::newRow("a bare slash") << twinA << "zz" << "/" << QList<int>{};

    // Ids that are not "/" and the path, a folder named like the root's id,
    // and paths that do not nest under their parents'.
    const NodePtr loose = node(QString(), TreeStatusKind::ContainsMatches, 0, QString(),
                               {node(QStringLiteral("x")), node(QStringLiteral("root"), TreeStatusKind::Unique, 0, QString(),
                                                                {node(QStringLiteral("x")), node(QString())})});
    QTest::newRow("loose: later of two paths") << loose << "x" << "x" << QList<int>{0, 1, 0};
    QTest::newRow("loose: empty path is the last \"root\" id") << loose << "" << "root" << QList<int>{0, 1, 1};
    // The id is left empty to skip that check: the id "root" belongs last to a different node than
    // the path "root".
    QTest::newRow("loose: a folder named root") << loose << "root" << "" << QList<int>{0, 1};
}

void FolderTreeModelTest::lookupsFindTheLastDepthFirst()
{
    QFETCH(NodePtr, root);
    QFETCH(QString, path);
    QFETCH(QString, id);
    QFETCH(QList<int>, rows);
    FolderTreeModel model;
    model.setRootNode(root);
    QModelIndex expected;
    // Starts from the invalid index, so the first number picks the top-level row and each further
    // one goes a level down. An empty chain leaves the index invalid, which is what a failed
    // lookup has to return.
    for (const int row : rows)
        expected = model.index(row, 0, expected);
    QCOMPARE(model.indexForRelativePath(path), expected);
    if (!id.isEmpty())
        QCOMPARE(model.indexForNodeId(id), expected);
    // The same once every row has been made.
    int seen = 0;
    // Visits every row in between, so the second round of lookups runs on a model whose rows have
    // all been asked for and has to give the same answers.
    compareWithTree(model, model.index(0, 0), root, seen);
    QCOMPARE(model.indexForRelativePath(path), expected);
    if (!id.isEmpty())
        QCOMPARE(model.indexForNodeId(id), expected);
}

// Checks the list of folders along which matches can be reached, with parents ahead of their
// children.
void FolderTreeModelTest::matchedChains()
{
    FolderTreeModel model;
    QVERIFY(model.matchedChains().isEmpty());
    // root contains / {Photos contains / {2019 exact, 2020 superset}, Music unique}
    model.setRootNode(threeLevelTree());
    const QModelIndex root = model.index(0, 0);
    // 2019 and 2020 are matched themselves but contain no matches, so the chain ends at Photos.
    QCOMPARE(model.matchedChains(), (QModelIndexList{root, model.index(0, 0, root)}));

    // A chain stops at the first folder that does not contain matches, even
    // when one below it does; the root always opens.
    const NodePtr tree = pathNode(QString(), TreeStatusKind::Unique,
                                  {pathNode(QStringLiteral("a"), TreeStatusKind::ExactMatch,
                                            {pathNode(QStringLiteral("a/b"), TreeStatusKind::ContainsMatches)}),
                                   pathNode(QStringLiteral("c"), TreeStatusKind::ContainsMatches,
                                            {pathNode(QStringLiteral("c/d"), TreeStatusKind::ContainsMatches,
                                                      {pathNode(QStringLiteral("c/d/e"), TreeStatusKind::Diverged)}),
                                             pathNode(QStringLiteral("c/f"), TreeStatusKind::Unique)})});
    model.setRootNode(tree);
    QCOMPARE(model.matchedChains(), (QModelIndexList{model.indexForRelativePath(QString()), model.indexForRelativePath(QStringLiteral("c")),
                                                     model.indexForRelativePath(QStringLiteral("c/d"))}));
}

// The tests draw icons and use fonts, which need an application object; QTEST_MAIN makes it before
// the first test runs.
QTEST_MAIN(FolderTreeModelTest)
#include "tst_foldertreemodel.moc"
