// The detail comparison as a user sees it: the page for the controller's
// selection, the match page's badges, tabs, tables and filter, the folder
// page, reveal and copy, and the sample verification on real files in a
// temporary folder. Dates are shown in local time: the time zone is pinned
// to UTC+05:30 before the application starts.

#include "analyzercontroller.h"
#include "detailcomparisonwidget.h"
#include "fixturetree.h"
#include "palettes.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QUrl>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace qv;
using qv::ui::DetailComparisonWidget;

// The badge rows carry these enums through QTest's typed columns, which store values as QVariant.
// The macro specialises a Qt template, so it has to stay at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(MatchCategory)
Q_DECLARE_METATYPE(MatchScope)
Q_DECLARE_METATYPE(AnalysisMode)

namespace {

// Builds a node from a path string without touching the disk, so tests may use folders that do not
// exist. The name is the last path component: "/media/A/Photos" gives "Photos", which also serves
// as the relative path.
FolderNode folder(const QString &path, int files = 3, qint64 bytes = 4096)
{
    FolderNode node;
    node.path = path;
    node.name = QDir(path).dirName();
    node.relativePathFromRoot = node.name;
    node.totalFilesCount = files;
    node.totalByteSize = bytes;
    return node;
}

// The name is whatever follows the last slash: "new/report.pdf" gives "report.pdf", and a path
// without a slash is its own name. Leaving out the date makes an undated file, which the tables
// show as a dash.
FileItem file(const QString &relativePath, qint64 size, std::optional<QDateTime> modified = std::nullopt)
{
    return FileItem{relativePath, relativePath.section(QLatin1Char('/'), -1), size, false, modified, std::nullopt};
}

// Either side may be std::nullopt for a file that is missing there. The item's relative path is
// passed separately from those inside a and b, and some tests make them differ on purpose.
FileComparisonItem compared(const QString &relativePath, std::optional<FileItem> a, std::optional<FileItem> b,
                            FileComparisonStatus status = FileComparisonStatus::Identical)
{
    return FileComparisonItem{relativePath, std::move(a), std::move(b), status};
}

// The file lists and the per-status counts keep their defaults here. A test that needs rows in the
// tables or numbers on the tabs has to set them itself, lists and counts separately.
FolderMatch matchOf(const FolderNode &a, const FolderNode &b, MatchCategory category = MatchCategory::ExactDuplicate,
                    MatchScope scope = MatchScope::CrossVolume)
{
    FolderMatch match;
    match.folderA = a;
    match.folderB = b;
    match.category = category;
    match.scope = scope;
    match.similarityScore = 1.0;
    return match;
}

// Identical items for files of the given sizes named f0.bin, f1.bin, …
QList<FileComparisonItem> identicalItems(const QList<qint64> &sizes)
{
    // The names must agree with the files that the verification tests write below A/ and B/, since
    // sampling looks for them on disk. Both sides get the same size and no date.
    QList<FileComparisonItem> items;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        items << compared(name, file(name, sizes[i]), file(name, sizes[i]));
    }
    return items;
}

QByteArray pattern(qint64 size, char seed)
{
    // The buffer may start uninitialised because the loop writes each byte. A size of 0 gives an
    // empty array and the loop does not run.
    QByteArray bytes(size, Qt::Uninitialized);
    // The content repeats every 251 bytes and is shifted by the seed. With seed 'a' (97), byte 0
    // is 97, byte 250 is 347 and wraps to 91, and byte 251 is 97 again. The same size and seed
    // give the same bytes, which is how the tests make equal files.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

// Records the URLs that a reveal without a file manager opens.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    // Grows over the whole run, because one recorder serves all tests. A test has to clear it
    // before the action it wants to observe.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, so it must stay a slot called "open" that takes a
    // QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

// QTest runs the private slots in order of declaration. A slot ending in _data supplies the rows
// for the slot of the same name, and cleanup() follows each row. The helpers below are not slots,
// so they are not run as tests.
class DetailComparisonWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void placeholderWithoutSelection();
    void badges_data();
    void badges();
    void similarity_data();
    void similarity();
    void openingTab_data();
    void openingTab();
    void tables();
    void filterAppliesToEveryTable();
    void folderPage();
    void cardsStackInANarrowPane();
    void revealAndCopy_data();
    void revealAndCopy();
    void verification_data();
    void verification();
    void verificationOfAMatchWithoutIdenticalFiles();
    void lateResultIsDropped();
    void widgetDestroyedDuringVerification();

private:
    // Shows `match` (the only one) selected in a fresh widget.
    void show(const FolderMatch &match, AnalysisMode mode = AnalysisMode::DualVolume);
    // The lookup goes by object name, so renaming an object in the widget breaks the tests at run
    // time and not at compile time. An unknown name gives null, which callers dereference without
    // a check. m_widget must exist.
    QLabel *label(const char *name) const { return m_widget->findChild<QLabel *>(QLatin1String(name)); }
    // Page 0 is the prompt, page 1 the match and page 2 the folder.
    int page() const { return m_widget->findChild<QStackedWidget *>(QStringLiteral("detailPages"))->currentIndex(); }
    QTabWidget *tabs() const { return m_widget->findChild<QTabWidget *>(QStringLiteral("fileTabs")); }
    // The tabs are, from 0 to 3, only in B, only in A, modified and identical. The cast gives null
    // unless the table itself is the tab's page, so wrapping it in a container would break the
    // tests here.
    QTableWidget *table(int tab) const { return qobject_cast<QTableWidget *>(tabs()->widget(tab)); }
    QPushButton *verifyButton() const { return m_widget->findChild<QPushButton *>(QStringLiteral("verifyButton")); }
    static int visibleRows(const QTableWidget *table);
    static void waitForVerifications();

    // Declared before m_widget so that it is destroyed after it: the widget is built on a raw
    // pointer to this controller.
    std::unique_ptr<AnalyzerController> m_controller;
    std::unique_ptr<DetailComparisonWidget> m_widget;
    // Registered as the handler for file URLs from initTestCase() to cleanupTestCase(), so it
    // belongs to the test object and not to a single test.
    OpenedUrls m_opened;
};

void DetailComparisonWidgetTest::initTestCase()
{
    // The expected texts use a decimal point, as in "2.5 MB". The C locale keeps them independent
    // of the machine's settings.
    QLocale::setDefault(QLocale::c());
    // One palette is fixed before any widget exists, because the tests compare exact colour
    // values.
    uitest::usePalette(false);
    // From here on, QDesktopServices hands file URLs to m_opened instead of opening a window on
    // the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

void DetailComparisonWidgetTest::cleanupTestCase()
{
    // The handler refers to a member of this object, so it is withdrawn while that member is still
    // alive.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void DetailComparisonWidgetTest::cleanup()
{
    // The widget goes first because it holds a raw pointer to the controller. The wait comes last,
    // so that hashing still running in the pool does not carry over into the next row.
    m_widget.reset();
    m_controller.reset();
    waitForVerifications();
}

void DetailComparisonWidgetTest::show(const FolderMatch &match, AnalysisMode mode)
{
    // A widget from an earlier call must go before the next line replaces the controller it points
    // to.
    m_widget.reset();
    m_controller = std::make_unique<AnalyzerController>();
    // The wording of the category badge depends on the mode, so the mode is set before the results
    // are loaded and the widget first shows them.
    m_controller->setMode(mode);
    // Loading selects the first match, so the widget is created with a selection already in place
    // and has to show it from its constructor. placeholderWithoutSelection() covers the opposite
    // order.
    m_controller->loadResultsForTesting({match}, AnalysisSummary(), {}, {});
    m_widget = std::make_unique<DetailComparisonWidget>(m_controller.get());
    // Wide enough for the two cards to stand side by side, which cardsStackInANarrowPane() takes
    // as its starting point.
    m_widget->resize(1000, 600);
    m_widget->show();
}

int DetailComparisonWidgetTest::visibleRows(const QTableWidget *table)
{
    int rows = 0;
    // The filter hides rows but leaves them in the table, so rowCount() alone would count filtered
    // files too.
    for (int row = 0; row < table->rowCount(); ++row)
        rows += table->isRowHidden(row) ? 0 : 1;
    return rows;
}

void DetailComparisonWidgetTest::waitForVerifications()
{
    // waitForDone() blocks without running the event loop, so finished results are still queued
    // when it returns. The short wait afterwards lets them be delivered.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(20);
}

void DetailComparisonWidgetTest::placeholderWithoutSelection()
{
    AnalyzerController controller;
    DetailComparisonWidget widget(&controller);
    // Built without show(), which would load a match and so select one.
    QCOMPARE(widget.findChild<QStackedWidget *>(QStringLiteral("detailPages"))->currentIndex(), 0);
    QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("detailPrompt"))->text(),
             QStringLiteral("Select a folder or matched pair to inspect details"));

    // Results select their first match; clearing the selection brings the prompt back.
    controller.loadResultsForTesting({matchOf(folder("/a/X"), folder("/b/X"))}, AnalysisSummary(), {}, {});
    QCOMPARE(widget.findChild<QStackedWidget *>(QStringLiteral("detailPages"))->currentIndex(), 1);
    // A null id stands for no selection.
    controller.setSelectedMatchId(QUuid());
    QCOMPARE(widget.findChild<QStackedWidget *>(QStringLiteral("detailPages"))->currentIndex(), 0);
}

void DetailComparisonWidgetTest::badges_data()
{
    // Each row below must stream its values in exactly this column order, as QTest checks the
    // types at run time.
    QTest::addColumn<MatchCategory>("category");
    QTest::addColumn<MatchScope>("scope");
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<QString>("categoryText");
    QTest::addColumn<QString>("categoryColour");
    QTest::addColumn<QString>("scopeText");

    const auto dual = AnalysisMode::DualVolume;
    const auto single = AnalysisMode::SingleVolume;
    // Only the two superset categories change their text with the mode: "Drive B" for two volumes
    // becomes "Folder B" for one. The colour depends on the category alone, and the scope text on
    // the scope alone.
    QTest::newRow("exact, dual") << MatchCategory::ExactDuplicate << MatchScope::CrossVolume << dual
                                 << "Exact Duplicate" << "#28a745" << QStringLiteral("A \u27F7 B");
    QTest::newRow("exact, single") << MatchCategory::ExactDuplicate << MatchScope::InternalA << single
                                   << "Exact Duplicate" << "#28a745" << "Within A";
    QTest::newRow("B superset, dual") << MatchCategory::SourceBIsSuperset << MatchScope::InternalB << dual
                                      << "Drive B More Up-to-Date" << "#007aff" << "Within B";
    QTest::newRow("B superset, single") << MatchCategory::SourceBIsSuperset << MatchScope::InternalA << single
                                        << "Folder B More Up-to-Date" << "#007aff" << "Within A";
    QTest::newRow("A superset, dual") << MatchCategory::SourceAIsSuperset << MatchScope::CrossVolume << dual
                                      << "Drive A More Up-to-Date" << "#9b51e0" << QStringLiteral("A \u27F7 B");
    QTest::newRow("A superset, single") << MatchCategory::SourceAIsSuperset << MatchScope::InternalA << single
                                        << "Folder A More Up-to-Date" << "#9b51e0" << "Within A";
    QTest::newRow("diverged, dual") << MatchCategory::Diverged << MatchScope::CrossVolume << dual
                                    << "Diverged / Modified" << "#eb7800" << QStringLiteral("A \u27F7 B");
    // Values without an enumerator must still give a usable page: the category falls back to the
    // diverged badge and the scope to the cross-volume arrow.
    QTest::newRow("out of range") << MatchCategory(9) << MatchScope(9) << single << "Diverged / Modified"
                                  << "#eb7800" << QStringLiteral("A \u27F7 B");
}

void DetailComparisonWidgetTest::badges()
{
    QFETCH(MatchCategory, category);
    QFETCH(MatchScope, scope);
    QFETCH(AnalysisMode, mode);
    QFETCH(QString, categoryText);
    QFETCH(QString, categoryColour);
    QFETCH(QString, scopeText);

    // The counts and sizes differ between A and B so that swapped cards would show. Sizes are in
    // decimal units: 2'500'000 bytes read "2.5 MB".
    show(matchOf(folder("/media/A/Photos", 12, 2'500'000), folder("/media/B/Pictures", 14, 3'000'000), category,
                 scope),
         mode);
    QCOMPARE(page(), 1);
    QCOMPARE(label("matchTitle")->text(), QStringLiteral("Photos  \u27F7  Pictures"));
    QCOMPARE(label("categoryBadge")->text(), categoryText);
    // The colour is searched for within the style sheet, which may hold other properties. On
    // failure the whole sheet is printed.
    QVERIFY2(label("categoryBadge")->styleSheet().contains(QStringLiteral("color: ") + categoryColour),
             qPrintable(label("categoryBadge")->styleSheet()));
    QCOMPARE(label("scopeBadge")->text(), scopeText);

    const auto *cardA = m_widget->findChild<QWidget *>(QStringLiteral("cardA"));
    const auto *cardB = m_widget->findChild<QWidget *>(QStringLiteral("cardB"));
    QStringList textsA;
    // findChildren() returns the labels in the order of the object tree. Comparing complete lists
    // therefore also fixes the order of the labels and notices an extra one. Buttons are not
    // labels and stay out.
    for (const QLabel *l : cardA->findChildren<QLabel *>())
        textsA << l->text();
    QStringList textsB;
    for (const QLabel *l : cardB->findChildren<QLabel *>())
        textsB << l->text();
    QCOMPARE(textsA, (QStringList{"FOLDER A", "Photos", "/media/A/Photos", QStringLiteral("12 files \u00B7 2.5 MB")}));
    QCOMPARE(textsB, (QStringList{"FOLDER B", "Pictures", "/media/B/Pictures", QStringLiteral("14 files \u00B7 3.0 MB")}));
}

void DetailComparisonWidgetTest::similarity_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("text");
    // Halves round up. 0.875 and 0.125 are exact in binary, so they give exactly 87.5 and 12.5.
    // The second tells the rounding rules apart: rounding half to even would give 12, not 13.
    QTest::newRow("1.0") << 1.0 << "100% match";
    QTest::newRow("0.5") << 0.5 << "50% match";
    QTest::newRow("0.875 rounds up") << 0.875 << "88% match";
    QTest::newRow("0.125 rounds up") << 0.125 << "13% match";
    QTest::newRow("0.124 rounds down") << 0.124 << "12% match";
    QTest::newRow("0.0") << 0.0 << "0% match";
}

void DetailComparisonWidgetTest::similarity()
{
    QFETCH(double, score);
    QFETCH(QString, text);
    FolderMatch match = matchOf(folder("/a/X"), folder("/b/X"), MatchCategory::Diverged);
    match.similarityScore = score;
    show(match);
    QCOMPARE(label("similarity")->text(), text);
}

void DetailComparisonWidgetTest::openingTab_data()
{
    QTest::addColumn<int>("onlyInB");
    QTest::addColumn<int>("onlyInA");
    QTest::addColumn<int>("modified");
    QTest::addColumn<QString>("currentTab");
    // The first tab with a count above zero opens, not the fullest one: B has 1 file here and wins
    // over 3 in A.
    QTest::newRow("only in B first") << 1 << 3 << 2 << "Only in B (1)";
    QTest::newRow("only in A next") << 0 << 3 << 2 << "Only in A (3)";
    QTest::newRow("modified next") << 0 << 0 << 2 << "Modified (2)";
    // With all three differences at zero the identical tab opens. Its 7 is the common files count
    // set in the test.
    QTest::newRow("no differences") << 0 << 0 << 0 << "Identical (7)";
}

void DetailComparisonWidgetTest::openingTab()
{
    QFETCH(int, onlyInB);
    QFETCH(int, onlyInA);
    QFETCH(int, modified);
    QFETCH(QString, currentTab);
    FolderMatch match = matchOf(folder("/a/X"), folder("/b/X"), MatchCategory::Diverged);
    // Only the counts are set and the file lists stay empty, so the tab titles must come from the
    // counts. For the same reason the verify button is off although 7 common files are announced:
    // it depends on the list.
    match.onlyInBFilesCount = onlyInB;
    match.onlyInAFilesCount = onlyInA;
    match.modifiedFilesCount = modified;
    match.commonFilesCount = 7;
    show(match);
    QCOMPARE(tabs()->tabText(tabs()->currentIndex()), currentTab);
    QCOMPARE(tabs()->tabText(0), QStringLiteral("Only in B (%1)").arg(onlyInB));
    QCOMPARE(tabs()->tabText(1), QStringLiteral("Only in A (%1)").arg(onlyInA));
    QCOMPARE(tabs()->tabText(2), QStringLiteral("Modified (%1)").arg(modified));
    QCOMPARE(tabs()->tabText(3), QStringLiteral("Identical (7)"));
    // Without identical files there is nothing to verify.
    QVERIFY(!verifyButton()->isEnabled());
}

void DetailComparisonWidgetTest::tables()
{
    // 10:00 UTC plus 5:30 is 15:30 on the same day.
    const QDateTime morning(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    // 20:45 plus 5:30 is 26:15, so the local date moves on to 02:15 of the next day, which is also
    // the next year.
    const QDateTime lateEvening(QDate(2023, 12, 31), QTime(20, 45), Qt::UTC);
    FolderMatch match = matchOf(folder("/a/X"), folder("/b/X"), MatchCategory::Diverged);
    // The second file has no date and is below 1000 bytes, which covers the dash and the plain
    // "bytes" form.
    match.filesOnlyInB = {file("new/report.pdf", 1'500'000, morning), file("undated.txt", 12)};
    match.filesOnlyInA = {file("old.txt", 999, lateEvening)};
    // The second item has no file on side A, so its Size A cell must show a dash instead of
    // reading an absent value.
    match.modifiedFiles = {compared("notes.md", file("notes.md", 2000), file("notes.md", 2500), FileComparisonStatus::Modified),
                           compared("gone.md", std::nullopt, file("gone.md", 40), FileComparisonStatus::Modified)};
    // same.jpg is dated on side A only, and the table shows that date, so the column has to be
    // able to take it from A. Its 4096 bytes are 4.096 decimal kilobytes, shown as "4.1 kB".
    match.identicalFiles = {compared("same.jpg", file("same.jpg", 4096, morning), file("same.jpg", 4096)),
                            compared("nodate.jpg", file("nodate.jpg", 10), file("nodate.jpg", 10))};
    show(match);

    // Reads a row as displayed. Each cell must hold an item, even when it only shows a dash,
    // because item() gives null for an empty cell.
    const auto rowTexts = [](const QTableWidget *t, int row) {
        QStringList texts;
        for (int column = 0; column < t->columnCount(); ++column)
            texts << t->item(row, column)->text();
        return texts;
    };
    const auto headers = [](const QTableWidget *t) {
        QStringList texts;
        for (int column = 0; column < t->columnCount(); ++column)
            texts << t->horizontalHeaderItem(column)->text();
        return texts;
    };
    // The modified table has a size for each side in place of the date, so its columns differ from
    // those of the other tables.
    QCOMPARE(headers(table(0)), (QStringList{"Relative Path", "Size", "Modified"}));
    QCOMPARE(headers(table(2)), (QStringList{"Relative Path", "Size A", "Size B"}));
    QCOMPARE(headers(table(3)), (QStringList{"Relative Path", "Size", "Modified"}));

    QCOMPARE(table(0)->rowCount(), 2);
    QCOMPARE(rowTexts(table(0), 0), (QStringList{"new/report.pdf", "1.5 MB", "2024-03-01 15:30"}));
    QCOMPARE(rowTexts(table(0), 1), (QStringList{"undated.txt", "12 bytes", QStringLiteral("\u2014")}));
    // 20:45 UTC is already the next day here.
    QCOMPARE(rowTexts(table(1), 0), (QStringList{"old.txt", "999 bytes", "2024-01-01 02:15"}));
    QCOMPARE(rowTexts(table(2), 0), (QStringList{"notes.md", "2.0 kB", "2.5 kB"}));
    QCOMPARE(rowTexts(table(2), 1), (QStringList{"gone.md", QStringLiteral("\u2014"), "40 bytes"}));
    QCOMPARE(rowTexts(table(3), 0), (QStringList{"same.jpg", "4.1 kB", "2024-03-01 15:30"}));
    QCOMPARE(rowTexts(table(3), 1), (QStringList{"nodate.jpg", "10 bytes", QStringLiteral("\u2014")}));

    // Both sides are cast to int because QCOMPARE needs matching types and the flags expression
    // has its own.
    QCOMPARE(int(table(0)->item(0, 1)->textAlignment()), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(int(table(2)->item(0, 2)->textAlignment()), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(table(0)->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The identical list has entries while the common count was left alone, the reverse of
    // openingTab(), and the button is on.
    QVERIFY(verifyButton()->isEnabled());
}

void DetailComparisonWidgetTest::filterAppliesToEveryTable()
{
    FolderMatch match = matchOf(folder("/a/X"), folder("/b/X"), MatchCategory::Diverged);
    // Row 0 matches in its folder name and row 2 in the middle of a word, while row 1 does not
    // match.
    match.filesOnlyInB = {file("Photos/a.jpg", 1), file("docs/b.txt", 1), file("myphotos.zip", 1)};
    match.filesOnlyInA = {file("music/c.mp3", 1)};
    // "photos" occurs only in the item's own path, as both file entries are plain "d.raw". The
    // filter must therefore look at the comparison item's path.
    match.modifiedFiles = {compared("PHOTOS/d.raw", file("d.raw", 1), file("d.raw", 2), FileComparisonStatus::Modified)};
    match.identicalFiles = {compared("e.txt", file("e.txt", 1), file("e.txt", 1)),
                            compared("old photos/f.jpg", file("f.jpg", 1), file("f.jpg", 1))};
    show(match);

    auto *filter = m_widget->findChild<QLineEdit *>(QStringLiteral("fileFilter"));
    // The surrounding spaces have to be trimmed, since none of these paths contains " Photos "
    // with a space on both sides. Case must not matter either: "PHOTOS", "myphotos" and "old
    // photos" all count as hits.
    QTest::keyClicks(filter, QStringLiteral(" Photos "));
    QCOMPARE(visibleRows(table(0)), 2);
    QVERIFY(table(0)->isRowHidden(1));
    QCOMPARE(visibleRows(table(1)), 0);
    QCOMPARE(visibleRows(table(2)), 1);
    QCOMPARE(visibleRows(table(3)), 1);
    QVERIFY(table(3)->isRowHidden(0));

    // The filter stays in force for the next match on display.
    FolderMatch next = matchOf(folder("/a/Y"), folder("/b/Y"));
    next.identicalFiles = {compared("Photos.txt", file("Photos.txt", 1), file("Photos.txt", 1)),
                           compared("other.txt", file("other.txt", 1), file("other.txt", 1))};
    // The same widget receives new results through its controller. Its filter field still holds
    // the text, so the freshly filled table must be filtered at once and hide other.txt.
    m_controller->loadResultsForTesting({next}, AnalysisSummary(), {}, {});
    QCOMPARE(visibleRows(table(3)), 1);

    filter->clear();
    // Clearing the filter brings back both rows of the current match. Table 0 is empty because
    // this match has no files only in B, which shows that the earlier match's rows are gone.
    QCOMPARE(visibleRows(table(3)), 2);
    QCOMPARE(visibleRows(table(0)), 0);
}

void DetailComparisonWidgetTest::folderPage()
{
    // The page starts on the match, so the later change to page 2 comes from selecting the node.
    // The loaded match is used again further down.
    show(matchOf(folder("/a/X"), folder("/b/X")));
    auto node = std::make_shared<HierarchyTreeNode>();
    node->id = QStringLiteral("Projects");
    node->name = QStringLiteral("Projects");
    node->relativePath = QStringLiteral("Projects");
    node->absolutePath = QStringLiteral("/media/A/Projects");
    node->fileCount = 1234;
    node->totalSize = 5'600'000'000;
    // A count of 1 must give the singular "subfolder". It is separate from the three children
    // below, which lead to "3 direct subfolders".
    node->status = TreeNodeStatus{TreeStatusKind::ContainsMatches, QString(), 1};
    // Empty nodes are enough, as the page states just the number of direct children.
    node->children = {std::make_shared<HierarchyTreeNode>(), std::make_shared<HierarchyTreeNode>(),
                      std::make_shared<HierarchyTreeNode>()};
    m_controller->setSelectedTreeNode(node);
    QCOMPARE(page(), 2);
    QCOMPARE(label("nodeTitle")->text(), QStringLiteral("Projects"));
    QCOMPARE(label("nodeStatusBadge")->text(), QStringLiteral("1 matched subfolder"));
    QVERIFY(label("nodeStatusBadge")->styleSheet().contains(QStringLiteral("color: #5856d6")));
    QCOMPARE(label("nodePath")->text(), QStringLiteral("/media/A/Projects"));
    QCOMPARE(label("nodeFacts")->text(), QStringLiteral("1234 files \u00B7 5.6 GB \u00B7 3 direct subfolders"));

    // Emptied first so that text left from an earlier copy cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    QTest::mouseClick(m_widget->findChild<QPushButton *>(QStringLiteral("nodeCopyPath")), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/media/A/Projects"));

    // A folder with a match of its own shows the match instead.
    auto matched = std::make_shared<HierarchyTreeNode>(*node);
    // The copy shares the children and keeps every other value, so the match is the one difference
    // and must be what leads to page 1.
    matched->match = m_controller->matches.first();
    m_controller->setSelectedTreeNode(matched);
    QCOMPARE(page(), 1);
    // Clearing the node returns to the prompt even though the results are still loaded; the match
    // shown before does not stay selected.
    m_controller->setSelectedTreeNode(nullptr);
    QCOMPARE(page(), 0);
}

void DetailComparisonWidgetTest::cardsStackInANarrowPane()
{
    show(matchOf(folder("/media/A/Photos"), folder("/media/B/Pictures")));
    QWidget *cardA = m_widget->findChild<QWidget *>(QStringLiteral("cardA"));
    QWidget *cardB = m_widget->findChild<QWidget *>(QStringLiteral("cardB"));
    // Every button of both cards lies whole inside the inspector.
    const auto buttonsShowWhole = [this] {
        for (QPushButton *button : m_widget->findChildren<QPushButton *>()) {
            // Positions inside a card are relative to the card, so they are mapped to the widget
            // before being compared with its width.
            const QRect shown(button->mapTo(m_widget.get(), QPoint(0, 0)), button->size());
            // Buttons hidden on another page are skipped, as are those that do not sit directly in
            // a card, such as the verify button. right() is x + width - 1, so in a widget 600 wide
            // the last fitting value is 599 and 600 is already cut off.
            if (button->isVisibleTo(m_widget.get()) && button->parentWidget()->objectName().startsWith(QLatin1String("card"))
                && shown.right() >= m_widget->width())
                return false;
        }
        return true;
    };
    // Wide: side by side.
    QTRY_COMPARE(cardB->y(), cardA->y());
    // The comparison is strict, so there must be a gap between the cards.
    QVERIFY(cardB->x() > cardA->x() + cardA->width());
    QVERIFY(buttonsShowWhole());

    // Narrower than both cards need: one above the other, and the inspector
    // asks for no more width than that.
    const int sideBySide = cardA->minimumSizeHint().width() + cardB->minimumSizeHint().width();
    // The sum of the two minimum widths leaves nothing for the gap and margins, so the cards
    // cannot fit side by side at this width.
    m_widget->resize(sideBySide, 600);
    // Layout runs with later events, hence the retry. The -1 allows the cards to touch: with A at
    // y 10 and 100 high, B may start at 110 but not at 109.
    QTRY_VERIFY(cardB->y() > cardA->y() + cardA->height() - 1);
    QCOMPARE(cardB->x(), cardA->x());
    // A hint that still counted both cards in a row would keep a surrounding layout from making
    // the pane this narrow.
    QVERIFY(m_widget->minimumSizeHint().width() < sideBySide);
    QVERIFY(buttonsShowWhole());

    // Widening again must undo the stacking, so the arrangement follows the width in both
    // directions.
    m_widget->resize(1000, 600);
    QTRY_COMPARE(cardB->y(), cardA->y());
}

void DetailComparisonWidgetTest::revealAndCopy_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("path");
    QTest::newRow("A") << "cardA" << "/media/A/Photos";
    QTest::newRow("B") << "cardB" << "/media/B/Pictures";
}

void DetailComparisonWidgetTest::revealAndCopy()
{
    QFETCH(QString, card);
    QFETCH(QString, path);
    show(matchOf(folder("/media/A/Photos"), folder("/media/B/Pictures")));
    const auto buttons = m_widget->findChild<QWidget *>(card)->findChildren<QPushButton *>();
    // Checked before indexing, because QCOMPARE leaves the test on failure. The indices rely on
    // Reveal being created before Copy.
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->text(), QStringLiteral("Reveal in File Manager"));
    QCOMPARE(buttons[1]->text(), QStringLiteral("Copy Path"));

    QApplication::clipboard()->clear();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), path);

    // Without a file manager on the session bus the containing folder opens.
    m_opened.urls.clear();
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Cutting the last section turns "/media/A/Photos" into "/media/A". Comparing the whole list
    // also demands exactly one opened URL. The retry allows for the fallback arriving with a later
    // event.
    QTRY_COMPARE(m_opened.urls, (QList<QUrl>{QUrl::fromLocalFile(path.section(QLatin1Char('/'), 0, -2))}));
}

void DetailComparisonWidgetTest::verification_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    // What happens to the files on disk before the click.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("style");

    // f1 is the 20000-byte file that the damage rows patch, large enough to have a middle that
    // sampling skips.
    const QList<qint64> three{100, 20000, 12000};
    QTest::newRow("all identical") << three << "" << QStringLiteral("\u2713 3/3 sampled files verified identical via SHA-256")
                                   << "color: #28a745; font-weight: 600;";
    // One mismatch turns the result red even though the other two pairs agree.
    QTest::newRow("one differing head") << three << "head of f1 in B"
                                        << QStringLiteral("\u26A0 1 byte mismatches found (2 verified)")
                                        << "color: #d70015; font-weight: 600;";
    QTest::newRow("middle of a large file is not read") << three << "middle of f1 in B"
                                                        << QStringLiteral("\u2713 3/3 sampled files verified identical via SHA-256")
                                                        << "color: #28a745; font-weight: 600;";
    // The count is of pairs, not of single files: losing both folders gives 3 unreadable, and so
    // does losing B alone in the next row.
    QTest::newRow("folders removed") << three << "remove both"
                                     << "Files not currently mounted on disk (3 unreadable)" << "color: #eb7800;";
    QTest::newRow("one side removed") << three << "remove B"
                                      << "Files not currently mounted on disk (3 unreadable)" << "color: #eb7800;";

    // 120 listed: the first 48 agree, the next 2 are missing in B, and every
    // later one differs, which would show if more than 50 were read.
    QList<qint64> many(120, 300);
    // Unreadable pairs lower the first number but do not spoil the result while there is no
    // mismatch, so 48 of 50 is still green. The total is the sample size, not the 120 listed
    // files.
    QTest::newRow("only the first 50") << many << "f48, f49 missing in B; f50 on differ"
                                       << QStringLiteral("\u2713 48/50 sampled files verified identical via SHA-256")
                                       << "color: #28a745; font-weight: 600;";
    // An empty file is "empty-file" on both sides without being opened.
    QList<qint64> oneEmpty(50, 300);
    // With both folders removed, f7 is the one item that can still be verified, so the other 49
    // are unreadable and the result is 1/50.
    oneEmpty[7] = 0;
    QTest::newRow("volumes gone, one empty file") << oneEmpty << "remove both"
                                                  << QStringLiteral("\u2713 1/50 sampled files verified identical via SHA-256")
                                                  << "color: #28a745; font-weight: 600;";
}

void DetailComparisonWidgetTest::verification()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, damage);
    QFETCH(QString, result);
    QFETCH(QString, style);

    FixtureTree tree;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        // The seed runs through seven letters, so neighbouring files differ and a mix-up between
        // them would show as a mismatch.
        const QByteArray content = pattern(sizes[i], char('a' + i % 7));
        QVERIFY(!tree.addFile(QStringLiteral("A/") + name, sizes[i], content).isEmpty());
        QByteArray other = content;
        // XOR with a non-zero value is certain to change the byte. It is the first one, within the
        // part that sampling reads. These rows have 300-byte files, so index 0 exists.
        if (damage.startsWith(QLatin1String("f48")) && i >= 50)
            other[0] = char(other[0] ^ 0x55);
        // f48 and f49 are written in A only, which makes them unreadable pairs and not mismatches.
        if (!(damage.startsWith(QLatin1String("f48")) && (i == 48 || i == 49)))
            QVERIFY(!tree.addFile(QStringLiteral("B/") + name, sizes[i], other).isEmpty());
    }
    // f1 has seed 'b', so offset 10 holds "lmn" and the patch really changes it. At offset 10000,
    // in the next case, the pattern holds "567" (10000 % 251 is 211), so that patch is a real
    // change too, just one that sampling does not see.
    if (damage == QLatin1String("head of f1 in B"))
        QVERIFY(tree.patch(QStringLiteral("B/f1.bin"), 10, "XYZ"));
    if (damage == QLatin1String("middle of f1 in B"))
        QVERIFY(tree.patch(QStringLiteral("B/f1.bin"), 10000, "XYZ"));
    // Both variants remove B, and "remove both" takes A as well. The path strings stay valid for
    // building the match after the folders are gone.
    if (damage.startsWith(QLatin1String("remove"))) {
        QVERIFY(QDir(tree.path(QStringLiteral("B"))).removeRecursively());
        if (damage == QLatin1String("remove both"))
            QVERIFY(QDir(tree.path(QStringLiteral("A"))).removeRecursively());
    }

    FolderMatch match = matchOf(folder(tree.path(QStringLiteral("A"))), folder(tree.path(QStringLiteral("B"))));
    match.identicalFiles = identicalItems(sizes);
    match.commonFilesCount = int(sizes.size());
    show(match);

    QVERIFY(verifyButton()->isEnabled());
    QTest::mouseClick(verifyButton(), Qt::LeftButton);
    // The result is delivered through the event loop, which has not run since the click, so the
    // busy state can be checked here without a race.
    QVERIFY(!verifyButton()->isEnabled());
    QCOMPARE(label("verificationResult")->text(), QStringLiteral("Computing hardware SHA-256 sample hashes\u2026"));
    // The button coming back on marks the end of the run, so the text and style below are final.
    QTRY_VERIFY_WITH_TIMEOUT(verifyButton()->isEnabled(), 20000);
    QCOMPARE(label("verificationResult")->text(), result);
    QCOMPARE(label("verificationResult")->styleSheet(), style);
}

void DetailComparisonWidgetTest::verificationOfAMatchWithoutIdenticalFiles()
{
    show(matchOf(folder("/nowhere/A"), folder("/nowhere/B"), MatchCategory::Diverged));
    QVERIFY(!verifyButton()->isEnabled());
    // Called directly because a click on the disabled button would do nothing.
    m_widget->verifySampleHashes();
    // The run must end even with nothing to sample, and it leaves the button on although it was
    // off before. With zero verified and zero mismatches the text is the one for absent folders.
    QTRY_VERIFY(verifyButton()->isEnabled());
    QCOMPARE(label("verificationResult")->text(), QStringLiteral("Files not currently mounted on disk (0 unreadable)"));
}

void DetailComparisonWidgetTest::lateResultIsDropped()
{
    FixtureTree tree;
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        // Both sides get the same size and seed, so all 50 pairs are identical.
        tree.addFile(QStringLiteral("A/") + name, 20000, pattern(20000, char(i)));
        tree.addFile(QStringLiteral("B/") + name, 20000, pattern(20000, char(i)));
    }
    FolderMatch verified = matchOf(folder(tree.path(QStringLiteral("A"))), folder(tree.path(QStringLiteral("B"))));
    verified.identicalFiles = identicalItems(QList<qint64>(50, 20000));
    // This match has no identical files, so its verify button must stay off. A late result that
    // switched it on again would be noticed.
    FolderMatch other = matchOf(folder("/elsewhere/A"), folder("/elsewhere/B"), MatchCategory::Diverged);

    m_controller = std::make_unique<AnalyzerController>();
    // The order matters: loading selects the first match, so the click below verifies that one.
    m_controller->loadResultsForTesting({verified, other}, AnalysisSummary(), {}, {});
    m_widget = std::make_unique<DetailComparisonWidget>(m_controller.get());
    m_widget->show();

    QTest::mouseClick(verifyButton(), Qt::LeftButton);
    // The user moves on before the result can arrive (no events run in between).
    m_controller->setSelectedMatchId(other.id);
    QVERIFY(!verifyButton()->isEnabled());
    // The work is finished now, but its result is still waiting in the event queue while the other
    // match is on display.
    QThreadPool::globalInstance()->waitForDone();
    // Once the result has been delivered its watcher is gone.
    QTRY_VERIFY(m_widget->findChildren<QFutureWatcherBase *>().isEmpty());
    QCOMPARE(label("verificationResult")->text(), QString());
    QVERIFY(!verifyButton()->isEnabled());

    // Back on the first match, a new verification is shown as usual.
    m_controller->setSelectedMatchId(verified.id);
    // The dropped result was not kept for its own match either: coming back shows an empty line
    // until a new run.
    QCOMPARE(label("verificationResult")->text(), QString());
    QTest::mouseClick(verifyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(label("verificationResult")->text(),
                              QStringLiteral("\u2713 50/50 sampled files verified identical via SHA-256"), 20000);
}

void DetailComparisonWidgetTest::widgetDestroyedDuringVerification()
{
    FixtureTree tree;
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        // The files are 1 MiB in size with 8192 bytes of given content. The listed sizes below use
        // the same 1 << 20, so that the match agrees with the disk.
        tree.addFile(QStringLiteral("A/") + name, 1 << 20, pattern(8192, char(i)));
        tree.addFile(QStringLiteral("B/") + name, 1 << 20, pattern(8192, char(i)));
    }
    FolderMatch match = matchOf(folder(tree.path(QStringLiteral("A"))), folder(tree.path(QStringLiteral("B"))));
    match.identicalFiles = identicalItems(QList<qint64>(50, 1 << 20));
    show(match);

    // A second inspector of the same selection keeps working meanwhile.
    DetailComparisonWidget survivor(m_controller.get());
    // It shares the controller with m_widget and is a local, so it is gone before cleanup()
    // destroys the controller.
    survivor.show();
    QTest::mouseClick(verifyButton(), Qt::LeftButton);
    // The widget goes without any events having run since the click, so its result cannot have
    // been delivered yet. From here on the helpers would dereference null, which is why the
    // survivor is searched directly.
    m_widget.reset();
    QTest::mouseClick(survivor.findChild<QPushButton *>(QStringLiteral("verifyButton")), Qt::LeftButton);
    // Both runs are finished after this, so whatever the destroyed widget's run left behind is
    // handled in the retry below, together with the survivor's own result.
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE_WITH_TIMEOUT(survivor.findChild<QLabel *>(QStringLiteral("verificationResult"))->text(),
                              QStringLiteral("\u2713 50/50 sampled files verified identical via SHA-256"), 20000);
}

// QTEST_MAIN would create the application straight away, leaving no place to set the environment
// first.
int main(int argc, char **argv)
{
    // Local time is UTC+05:30 all year, and no file manager is on the bus.
    qputenv("TZ", "QVT-05:30");
    // POSIX zone strings count westwards, so the "-05:30" above means east of Greenwich. tzset()
    // makes the C library take over the variable, before any date is converted.
    tzset();
    // Nothing listens at this address, so a file manager cannot be reached and the reveal button
    // falls back to opening a URL. It has to be set before the first connection to the session
    // bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    // Widgets and the clipboard need the application. The test object is declared after it and
    // therefore destroyed before it, along with any widget it still holds.
    QApplication app(argc, argv);
    DetailComparisonWidgetTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detailcomparisonwidget.moc"
