// The results dashboard as the user works it: the stat cards of a loaded
// result, the cards, pills and scope box as filters of the controller, the
// view segments and the page they show, search and sort, and the empty state.

#include "../controller/controllertestdata.h"

#include "analysisthreadpool.h"
#include "analyzercontroller.h"
#include "fixturetree.h"
#include "mainwindowharness.h"
#include "resultsdashboard.h"
#include "statcard.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using qv::AnalysisMode;
using qv::AnalysisPhase;
using qv::AnalysisSummary;
using qv::AnalyzerController;
using qv::FolderMatch;
using qv::MatchCategory;
using qv::MatchScope;
using qv::SortOption;
using qv::ViewLayoutMode;
using qv::ui::ResultsDashboard;
using qv::ui::StatCard;
using testdata::folder;
using testdata::match;

namespace {

// Six matches, one of each category across the sources and one exact
// duplicate inside each source.
QList<FolderMatch> sixMatches()
{
    // The order is part of the tests: `visible` columns and `all[2]` refer to these positions.
    // Photos is 0, Docs 1, Music 2 and Work 3 across the sources, then 4 inside A and 5 inside B.
    // Adding or moving an entry means changing the expected lists.
    const QString a = QStringLiteral("/vol/A");
    const QString b = QStringLiteral("/vol/B");
    return {
        match(folder(a, "Photos"), folder(b, "Photos"), MatchCategory::ExactDuplicate),
        match(folder(a, "Docs"), folder(b, "Docs"), MatchCategory::SourceBIsSuperset),
        match(folder(a, "Music"), folder(b, "Music"), MatchCategory::SourceAIsSuperset),
        match(folder(a, "Work"), folder(b, "Work"), MatchCategory::Diverged),
        match(folder(a, "Old/Photos"), folder(a, "Photos"), MatchCategory::ExactDuplicate, MatchScope::InternalA),
        match(folder(b, "Spare/Docs"), folder(b, "Docs"), MatchCategory::ExactDuplicate, MatchScope::InternalB),
    };
}

// The arguments follow the order of the cards, with superset B ahead of superset A; they are plain
// ints, so a swap would compile. The counts need not agree with the matches loaded beside them,
// and statCards() relies on that to show that the cards read the summary.
AnalysisSummary summaryOf(int exact, int supersetB, int supersetA, int diverged, int internalA, int internalB,
                          qint64 reclaimable)
{
    AnalysisSummary summary;
    summary.exactDuplicatesCount = exact;
    summary.sourceBSupersetCount = supersetB;
    summary.sourceASupersetCount = supersetA;
    summary.divergedCount = diverged;
    summary.internalAMatchesCount = internalA;
    summary.internalBMatchesCount = internalB;
    summary.potentialReclaimableBytes = reclaimable;
    return summary;
}

// A controller with a dashboard on screen, made anew in each test so that no filter or layout
// carries over. The helpers find widgets by object name or text and drive them with mouse and
// keyboard, and the tests then read the result from the controller and from the widgets.
struct ShownDashboard {
    ShownDashboard()
        : dashboard(std::make_unique<ResultsDashboard>(&controller))
    {
        dashboard->resize(1220, 700);
        dashboard->show();
        QVERIFY(QTest::qWaitForWindowExposed(dashboard.get()));
    }
    ~ShownDashboard()
    {
        // Members are destroyed after this body has run, so the dashboard is dropped by hand
        // first. The wait then lets work on the shared pool finish while the controller still
        // exists.
        dashboard.reset();
        qv::analysisThreadPool()->waitForDone();
    }

    void load(const QList<FolderMatch> &matches, const std::optional<AnalysisSummary> &summary)
    {
        controller.loadResultsForTesting(matches, summary, {}, {});
    }

    StatCard *card(const QString &name) const { return dashboard->findChild<StatCard *>(name); }
    // `label` is the object name of a QLabel inside the card: "titleLabel" or "valueLabel" in
    // these tests.
    QString cardLabel(const QString &name, const char *label) const
    {
        return card(name)->findChild<QLabel *>(QLatin1String(label))->text();
    }
    // The push button of the filter bar with this text: a view segment or a pill.
    QPushButton *button(const QString &text) const
    {
        // Only push buttons are searched, so the pill "Diverged" is not mixed up with the card of
        // the same title. The first exact match wins. Without one the result is null, with a
        // warning that names the text, and callers use the pointer unchecked.
        const QList<QPushButton *> buttons = dashboard->findChildren<QPushButton *>();
        for (QPushButton *candidate : buttons) {
            if (candidate->text() == text)
                return candidate;
        }
        qWarning("no button %s", qPrintable(text));
        return nullptr;
    }
    QComboBox *box(const char *name) const { return dashboard->findChild<QComboBox *>(QLatin1String(name)); }
    QLineEdit *searchBox() const { return dashboard->findChild<QLineEdit *>(QStringLiteral("searchBox")); }
    QStackedWidget *pages() const { return dashboard->findChild<QStackedWidget *>(QStringLiteral("resultPages")); }
    // The name of the shown page's view: the page itself, or the first pane of its splitter.
    QString shownView() const
    {
        QWidget *page = pages()->currentWidget();
        // Views with an inspector sit in a splitter as its first pane, so the name is taken from
        // there. For the others the page is the view itself.
        if (auto *splitter = qobject_cast<QSplitter *>(page))
            return splitter->widget(0)->objectName();
        return page->objectName();
    }

    // Picks the item with `text` from a combo box with the keyboard, as a user would.
    void choose(QComboBox *combo, const QString &text) const
    {
        // Home goes to the first item and Down moves on until the text fits. The count bounds the
        // loop, so a missing item ends in the failed comparison below and not in an endless loop.
        // Each item passed on the way becomes current for a moment, so callers should check the
        // final state and not count signals.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int step = 0; step < combo->count() && combo->currentText() != text; ++step)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), text);
    }

    // Performs one step of the form "card:<name>", "pill:<text>", "scope:<text>".
    void perform(const QString &step) const
    {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, since an item text may hold one itself:
        // "scope:Scope: All" splits into "scope" and "Scope: All".
        const QString which = step.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("card"))
            QTest::mouseClick(card(which), Qt::LeftButton);
        else if (what == QLatin1String("pill"))
            QTest::mouseClick(button(which), Qt::LeftButton);
        else
            choose(box("scopeBox"), which);
    }

    // The ids of the filtered matches, as positions in `all`.
    QList<int> visible(const QList<FolderMatch> &all) const
    {
        QList<int> positions;
        for (const FolderMatch &shown : controller.filteredMatches()) {
            for (int i = 0; i < all.size(); ++i) {
                if (all[i].id == shown.id)
                    positions << i;
            }
        }
        // The controller returns the matches in its sort order. Sorting the positions lets the
        // tests compare which matches pass, whatever the order.
        std::sort(positions.begin(), positions.end());
        return positions;
    }

    // Declared before the dashboard because the constructor passes its address on; members are
    // built in this order and destroyed in reverse.
    AnalyzerController controller;
    std::unique_ptr<ResultsDashboard> dashboard;
};

// Object names, in the order in which statCards_data() lists its expectations: entry i there
// belongs to card i here.
const QStringList kCards{"exactCard", "supersetBCard", "supersetACard", "divergedCard", "internalCard"};
// Button texts, not object names: button() looks the pills up by what they show.
const QStringList kPills{"All Matches", "Exact Duplicates", "B Newer", "A Newer", "Diverged"};

} // namespace

class ResultsDashboardTest : public QObject {
    Q_OBJECT

private slots:
    // The expected details hold formatted sizes such as "~1.5 kB", so the locale is fixed before
    // any dashboard is made.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void statCards_data();
    void statCards();
    void cardsPillsAndScopeFilter_data();
    void cardsPillsAndScopeFilter();
    void filtersSetElsewhereShowInCardsAndPills();
    void viewSegmentsChooseThePage_data();
    void viewSegmentsChooseThePage();
    void hiddenStudioCatchesUpWhenShown();
    void emptyResultsShowTheEmptyState_data();
    void emptyResultsShowTheEmptyState();
    void searchFiltersOnEveryKeystroke();
    void sortBoxSetsTheOrder();
    void focusSearchSelectsTheText();
    void findInResultsFocusesTheSearch();
    void singleVolumeRunClearsAScopeItCannotPass();
};

void ResultsDashboardTest::statCards_data()
{
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<AnalysisSummary>("summary");
    // Per card: title | value | detail, "hidden" for a hidden card; an empty detail is a hidden line.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("scopeBoxShown");
    QTest::addColumn<bool>("dualTreeShown");

    // The internal card adds both sides, 2 + 1 = 3, and splits them again in its detail line.
    QTest::newRow("two volumes with internal duplicates")
        << AnalysisMode::DualVolume << summaryOf(3, 2, 1, 4, 2, 1, 1536)
        << QStringList{"Exact Duplicates|3|~1.5 kB redundant", "Drive B Up-to-Date|2|Supersets (+files in B)",
                       "Drive A Up-to-Date|1|Supersets (+files in A)", "Diverged|4|Branched / partial",
                       "Internal Duplicates|3|2 in A · 1 in B"}
        << true << true;
    // With nothing to reclaim the Exact card has an empty detail, so its line is hidden. One
    // internal match on either side is enough to show the internal card, here with 0 in A.
    QTest::newRow("internal duplicates in B only")
        << AnalysisMode::DualVolume << summaryOf(0, 0, 0, 0, 0, 1, 0)
        << QStringList{"Exact Duplicates|0|", "Drive B Up-to-Date|0|Supersets (+files in B)",
                       "Drive A Up-to-Date|0|Supersets (+files in A)", "Diverged|0|Branched / partial",
                       "Internal Duplicates|1|0 in A · 1 in B"}
        << true << true;
    // Both internal counts are zero, which hides that card although the loaded matches include
    // internal ones.
    QTest::newRow("two volumes without internal duplicates")
        << AnalysisMode::DualVolume << summaryOf(1, 0, 0, 0, 0, 0, 1)
        << QStringList{"Exact Duplicates|1|~1 bytes redundant", "Drive B Up-to-Date|0|Supersets (+files in B)",
                       "Drive A Up-to-Date|0|Supersets (+files in A)", "Diverged|0|Branched / partial", "hidden"}
        << true << true;
    // The internal count of 8 does not bring up the internal card in this mode, and the titles say
    // Folder in place of Drive. The size is decimal: 2,500,000 bytes read 2.5 MB, where steps of
    // 1024 would give 2.4.
    QTest::newRow("one volume")
        << AnalysisMode::SingleVolume << summaryOf(5, 1, 2, 0, 8, 0, 2500000)
        << QStringList{"Exact Duplicates|5|~2.5 MB redundant", "Folder B Up-to-Date|1|Supersets (+files in B)",
                       "Folder A Up-to-Date|2|Supersets (+files in A)", "Diverged|0|Branched / partial", "hidden"}
        << false << false;
}

void ResultsDashboardTest::statCards()
{
    QFETCH(AnalysisMode, mode);
    QFETCH(AnalysisSummary, summary);
    QFETCH(QStringList, expected);
    QFETCH(bool, scopeBoxShown);
    QFETCH(bool, dualTreeShown);

    ShownDashboard shown;
    // isVisible() is true only if all parents are visible too. The dashboard is on screen by now,
    // so a hidden row here means that the row itself is hidden.
    QVERIFY(!shown.dashboard->findChild<QWidget *>(QStringLiteral("statCardRow"))->isVisible());
    // The mode is set first, so that the cards are filled under it.
    shown.controller.setMode(mode);
    shown.load(sixMatches(), summary);
    QVERIFY(shown.dashboard->findChild<QWidget *>(QStringLiteral("statCardRow"))->isVisible());
    for (int i = 0; i < kCards.size(); ++i) {
        StatCard *card = shown.card(kCards[i]);
        if (expected[i] == QLatin1String("hidden")) {
            QVERIFY2(!card->isVisible(), qPrintable(kCards[i]));
            continue;
        }
        QVERIFY2(card->isVisible(), qPrintable(kCards[i]));
        // split() keeps empty parts, so "Exact Duplicates|0|" still gives three and parts[2] can
        // be read for any card that is not hidden.
        const QStringList parts = expected[i].split(QLatin1Char('|'));
        QCOMPARE(shown.cardLabel(kCards[i], "titleLabel"), parts[0]);
        QCOMPARE(shown.cardLabel(kCards[i], "valueLabel"), parts[1]);
        auto *detail = card->findChild<QLabel *>(QStringLiteral("detailLabel"));
        QCOMPARE(detail->isVisible(), !parts[2].isEmpty());
        if (!parts[2].isEmpty())
            QCOMPARE(detail->text(), parts[2]);
    }
    QCOMPARE(shown.box("scopeBox")->isVisible(), scopeBoxShown);
    QCOMPARE(shown.button(QStringLiteral("Dual Tree"))->isVisible(), dualTreeShown);

    // A restored session without a summary shows no cards at all.
    shown.load(sixMatches(), std::nullopt);
    // The row was visible a moment ago, so this also shows that a load without a summary removes
    // the cards of the previous one.
    QVERIFY(!shown.dashboard->findChild<QWidget *>(QStringLiteral("statCardRow"))->isVisible());
}

void ResultsDashboardTest::cardsPillsAndScopeFilter_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("category"); // -1: none
    QTest::addColumn<int>("scope");    // -1: none
    QTest::addColumn<QStringList>("selectedCards");
    QTest::addColumn<QString>("checkedPill");
    // Positions in sixMatches(), in ascending order as visible() returns them.
    QTest::addColumn<QList<int>>("visible");

    // Category alone does not look at the scope: the duplicates inside A and inside B (4 and 5)
    // pass together with the one across the sources (0).
    QTest::newRow("Exact card") << QStringList{"card:exactCard"} << 0 << -1 << QStringList{"exactCard"}
                                << "Exact Duplicates" << QList<int>{0, 4, 5};
    // A second click on a selected card takes its filter off again. The pills differ: the row "the
    // checked pill again" expects the filter to stay.
    QTest::newRow("Exact card twice") << QStringList{"card:exactCard", "card:exactCard"} << -1 << -1
                                      << QStringList{} << "All Matches" << QList<int>{0, 1, 2, 3, 4, 5};
    // Categories replace each other. If they added up, 0, 4 and 5 would be visible as well.
    QTest::newRow("Exact card, then Diverged card")
        << QStringList{"card:exactCard", "card:divergedCard"} << 3 << -1 << QStringList{"divergedCard"}
        << "Diverged" << QList<int>{3};
    QTest::newRow("B card") << QStringList{"card:supersetBCard"} << 1 << -1 << QStringList{"supersetBCard"}
                            << "B Newer" << QList<int>{1};
    QTest::newRow("A card") << QStringList{"card:supersetACard"} << 2 << -1 << QStringList{"supersetACard"}
                            << "A Newer" << QList<int>{2};
    // The pill sets the same filter as the card, so each must light up the other.
    QTest::newRow("B Newer pill") << QStringList{"pill:B Newer"} << 1 << -1 << QStringList{"supersetBCard"}
                                  << "B Newer" << QList<int>{1};
    QTest::newRow("a pill, then All Matches") << QStringList{"pill:A Newer", "pill:All Matches"} << -1 << -1
                                              << QStringList{} << "All Matches" << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("the checked pill again") << QStringList{"pill:Diverged", "pill:Diverged"} << 3 << -1
                                            << QStringList{"divergedCard"} << "Diverged" << QList<int>{3};
    // The card counts the internal matches of both sources, but a click on it applies the scope of
    // Source A, so match 5 is not visible.
    QTest::newRow("Internal card") << QStringList{"card:internalCard"} << -1 << 1 << QStringList{"internalCard"}
                                   << "All Matches" << QList<int>{4};
    QTest::newRow("Internal card twice") << QStringList{"card:internalCard", "card:internalCard"} << -1 << -1
                                         << QStringList{} << "All Matches" << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("scope Internal B") << QStringList{"scope:Internal in Source B"} << -1 << 2
                                      << QStringList{"internalCard"} << "All Matches" << QList<int>{5};
    // The internal card is already highlighted for the scope of B, yet the click moves on to A and
    // does not clear the filter. The card toggles off just from the scope it sets itself.
    QTest::newRow("scope Internal B, then Internal card")
        << QStringList{"scope:Internal in Source B", "card:internalCard"} << -1 << 1 << QStringList{"internalCard"}
        << "All Matches" << QList<int>{4};
    // The scope across the volumes is a filter too (0, not -1), but no card stands for it, so none
    // is highlighted.
    QTest::newRow("scope across the volumes") << QStringList{"scope:Cross-Volume (A ⟷ B)"} << -1 << 0
                                              << QStringList{} << "All Matches" << QList<int>{0, 1, 2, 3};
    QTest::newRow("scope back to all") << QStringList{"scope:Internal in Source A", "scope:Scope: All"} << -1 << -1
                                       << QStringList{} << "All Matches" << QList<int>{0, 1, 2, 3, 4, 5};
    // The two filters narrow each other: {0, 4, 5} by category and {5} by scope leave {5}.
    QTest::newRow("category and scope together")
        << QStringList{"card:exactCard", "scope:Internal in Source B"} << 0 << 2
        << QStringList{"exactCard", "internalCard"} << "Exact Duplicates" << QList<int>{5};
}

void ResultsDashboardTest::cardsPillsAndScopeFilter()
{
    QFETCH(QStringList, steps);
    QFETCH(int, category);
    QFETCH(int, scope);
    QFETCH(QStringList, selectedCards);
    QFETCH(QString, checkedPill);
    QFETCH(QList<int>, visible);

    ShownDashboard shown;
    const QList<FolderMatch> all = sixMatches();
    // The internal counts must not be zero here, since the internal card would then be hidden and
    // the steps could not click it.
    shown.load(all, summaryOf(3, 1, 1, 1, 1, 1, 4096));
    for (const QString &step : std::as_const(steps))
        shown.perform(step);

    // An unset filter becomes -1, the value the table uses for none. The scope box holds the same
    // number as the data of its "Scope: All" item, which is why its currentData() can be compared
    // with `scope` below.
    QCOMPARE(shown.controller.filterCategory ? int(*shown.controller.filterCategory) : -1, category);
    QCOMPARE(shown.controller.filterScope ? int(*shown.controller.filterScope) : -1, scope);
    for (const QString &name : kCards) {
        const auto *card = shown.card(name);
        // The thicker border in the style sheet is the sign of a selected card that the tests
        // read. A change to how the card draws its selection has to be followed here and in
        // filtersSetElsewhereShowInCardsAndPills().
        const bool selected = card->styleSheet().contains(QLatin1String("2px solid"));
        QVERIFY2(selected == selectedCards.contains(name), qPrintable(name));
    }
    for (const QString &pill : kPills)
        QVERIFY2(shown.button(pill)->isChecked() == (pill == checkedPill), qPrintable(pill));
    // The scope box always names the scope that is applied.
    QCOMPARE(shown.box("scopeBox")->currentData().toInt(), scope);
    QCOMPARE(shown.visible(all), visible);
}

void ResultsDashboardTest::filtersSetElsewhereShowInCardsAndPills()
{
    ShownDashboard shown;
    shown.load(sixMatches(), summaryOf(3, 1, 1, 1, 1, 1, 4096));
    // The opposite direction to cardsPillsAndScopeFilter(): the controller is changed directly,
    // with no click, and the widgets have to follow its signals.
    shown.controller.setFilterCategory(MatchCategory::SourceAIsSuperset);
    QVERIFY(shown.button(QStringLiteral("A Newer"))->isChecked());
    QVERIFY(shown.card(QStringLiteral("supersetACard"))->styleSheet().contains(QLatin1String("2px solid")));
    shown.controller.setFilterScope(MatchScope::InternalB);
    QVERIFY(shown.card(QStringLiteral("internalCard"))->styleSheet().contains(QLatin1String("2px solid")));
    QCOMPARE(shown.box("scopeBox")->currentText(), QStringLiteral("Internal in Source B"));
    // Clearing the category must check "All Matches" and release the card, just as a click would.
    shown.controller.setFilterCategory(std::nullopt);
    QVERIFY(shown.button(QStringLiteral("All Matches"))->isChecked());
    QVERIFY(!shown.card(QStringLiteral("supersetACard"))->styleSheet().contains(QLatin1String("2px solid")));
}

void ResultsDashboardTest::viewSegmentsChooseThePage_data()
{
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<ViewLayoutMode>("layout");
    QTest::addColumn<QString>("view");
    QTest::newRow("Dual Tree") << AnalysisMode::DualVolume << "Dual Tree" << ViewLayoutMode::DualTree
                               << "dualTreeView";
    QTest::newRow("Decision Studio") << AnalysisMode::DualVolume << "Decision Studio"
                                     << ViewLayoutMode::DecisionStudio << "decisionStudioView";
    QTest::newRow("Linked Tree") << AnalysisMode::DualVolume << "Linked Tree" << ViewLayoutMode::LinkedTree
                                 << "linkedTreeView";
    QTest::newRow("Single Tree") << AnalysisMode::DualVolume << "Single Tree" << ViewLayoutMode::SingleTree
                                 << "singleTreeView";
    QTest::newRow("Match List") << AnalysisMode::DualVolume << "Match List" << ViewLayoutMode::MatchList
                                << "matchListView";
    // Single-volume mode keeps this segment, although it hides that of the dual tree.
    QTest::newRow("Match List, one volume") << AnalysisMode::SingleVolume << "Match List"
                                            << ViewLayoutMode::MatchList << "matchListView";
}

void ResultsDashboardTest::viewSegmentsChooseThePage()
{
    QFETCH(AnalysisMode, mode);
    QFETCH(QString, segment);
    QFETCH(ViewLayoutMode, layout);
    QFETCH(QString, view);

    ShownDashboard shown;
    shown.controller.setMode(mode);
    shown.load(sixMatches(), summaryOf(1, 1, 1, 1, 1, 1, 0));
    // Start from another view, so that the click is what changes it.
    shown.controller.setLayoutMode(layout == ViewLayoutMode::LinkedTree ? ViewLayoutMode::MatchList
                                                                        : ViewLayoutMode::LinkedTree);
    const QStringList segments{"Dual Tree", "Decision Studio", "Linked Tree", "Single Tree", "Match List"};
    QList<int> widths;
    // Measured before the click, while another segment is the checked one, to compare with the
    // widths after it.
    for (const QString &each : segments)
        widths << shown.button(each)->width();
    QTest::mouseClick(shown.button(segment), Qt::LeftButton);
    QCOMPARE(shown.controller.layoutMode, layout);
    QCOMPARE(shown.shownView(), view);
    QVERIFY(shown.button(segment)->isChecked());
    // The checked segment is drawn bolder, in room it had all along: nothing moves, nothing is cut.
    QCOMPARE(shown.button(segment)->font().weight(), QFont::DemiBold);
    QVERIFY(shown.button(segment)->width() >= shown.button(segment)->sizeHint().width());
    QList<int> widthsAfter;
    for (const QString &each : segments)
        widthsAfter << shown.button(each)->width();
    // All five widths are compared, since a segment that grew would also push or shrink its
    // neighbours.
    QCOMPARE(widthsAfter, widths);
    for (const QString &other : segments)
        QVERIFY2(shown.button(other)->isChecked() == (other == segment), qPrintable(other));

    // The inspector panes beside the views cannot be collapsed.
    if (auto *splitter = qobject_cast<QSplitter *>(shown.pages()->currentWidget())) {
        // Two panes: the view and its inspector. Views that are a page by themselves skip this
        // block.
        QCOMPARE(splitter->count(), 2);
        QVERIFY(!splitter->childrenCollapsible());
    }
}

void ResultsDashboardTest::hiddenStudioCatchesUpWhenShown()
{
    ShownDashboard shown;
    // Chosen before the load so that the studio is off screen from the start.
    shown.controller.setLayoutMode(ViewLayoutMode::DualTree);
    const QList<FolderMatch> all = sixMatches();
    shown.load(all, summaryOf(1, 1, 1, 1, 1, 1, 0));
    // Reached through the studio's object name, because the match list page has a QListWidget of
    // its own and a search by type over the whole dashboard could return that one.
    auto *queue = shown.dashboard->findChild<QWidget *>(QStringLiteral("decisionStudioView"))
                      ->findChild<QListWidget *>();
    QVERIFY(queue);
    QVERIFY(!queue->isVisible());

    // Staged while the dual tree shows, the row of Music is written again
    // only once the studio is on screen, and then with its action.
    shown.controller.setAction(all[2].id, qv::FolderActionChoice::KeepADeleteB);
    // Finds the row by id, so the order of the queue does not matter, and looks it up again on
    // each call because a rebuild may replace the items. If the row is missing the text is empty,
    // and the check after the click fails.
    const auto musicRow = [&]() -> QString {
        for (int row = 0; row < queue->count(); ++row) {
            if (queue->item(row)->data(Qt::UserRole).toString() == all[2].id.toString())
                return queue->item(row)->text();
        }
        return QString();
    };
    QVERIFY(!musicRow().endsWith(QStringLiteral("  ✓ Delete B")));
    QTest::mouseClick(shown.button(QStringLiteral("Decision Studio")), Qt::LeftButton);
    QVERIFY(queue->isVisible());
    // The click on the segment alone has to bring the row up to date; nothing is staged or loaded
    // again in between.
    QVERIFY2(musicRow().endsWith(QStringLiteral("  ✓ Delete B")), qPrintable(musicRow()));
}

void ResultsDashboardTest::emptyResultsShowTheEmptyState_data()
{
    QTest::addColumn<ViewLayoutMode>("layout");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("view");
    QTest::newRow("Dual Tree") << ViewLayoutMode::DualTree << "Dual Tree" << "dualTreeView";
    QTest::newRow("Decision Studio") << ViewLayoutMode::DecisionStudio << "Decision Studio" << "decisionStudioView";
    QTest::newRow("Linked Tree") << ViewLayoutMode::LinkedTree << "Linked Tree" << "linkedTreeView";
    QTest::newRow("Single Tree") << ViewLayoutMode::SingleTree << "Single Tree" << "singleTreeView";
    QTest::newRow("Match List") << ViewLayoutMode::MatchList << "Match List" << "matchListView";
}

void ResultsDashboardTest::emptyResultsShowTheEmptyState()
{
    QFETCH(ViewLayoutMode, layout);
    QFETCH(QString, segment);
    QFETCH(QString, view);

    ShownDashboard shown;
    shown.controller.setLayoutMode(layout);
    // A result with a summary of zeros and no matches, which is a finished run that found nothing,
    // unlike a load without a summary.
    shown.load({}, summaryOf(0, 0, 0, 0, 0, 0, 0));
    QCOMPARE(shown.shownView(), QStringLiteral("emptyStatePage"));
    // Just the labels of the page on show, so a text on some hidden page cannot satisfy the
    // checks.
    const QList<QLabel *> labels = shown.pages()->currentWidget()->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("No Duplicate or Overlapping Backup Folders Found")));
    QVERIFY(texts.contains(QStringLiteral(
        "Try lowering the minimum file count or similarity threshold in Settings if you expect smaller matches.")));
    // The segment of the chosen view stays checked.
    QVERIFY(shown.button(segment)->isChecked());

    // With matches the view shows, and stays when a search hides every match.
    shown.load(sixMatches(), summaryOf(1, 1, 1, 1, 1, 1, 0));
    QCOMPARE(shown.shownView(), view);
    QTest::keyClicks(shown.searchBox(), QStringLiteral("no such folder"));
    // The filtered list is empty here just as it was in the first part, but the loaded matches are
    // not. The empty state depends on the latter, so the view stays.
    QVERIFY(shown.controller.filteredMatches().isEmpty());
    QCOMPARE(shown.shownView(), view);
}

void ResultsDashboardTest::searchFiltersOnEveryKeystroke()
{
    ShownDashboard shown;
    const QList<FolderMatch> all = sixMatches();
    shown.load(all, summaryOf(1, 1, 1, 1, 1, 1, 0));
    QLineEdit *search = shown.searchBox();
    QCOMPARE(search->placeholderText(), QStringLiteral("Search folders or paths…"));
    QCOMPARE(search->width(), 230);
    // Created after the load, so that it counts the typing alone.
    QSignalSpy filters(&shown.controller, &AnalyzerController::filtersChanged);
    QTest::keyClicks(search, QStringLiteral("DOC"));
    // One signal per letter: the search is applied at once, without waiting for a pause in the
    // typing.
    QCOMPARE(filters.count(), 3);
    QCOMPARE(shown.controller.searchQuery, QStringLiteral("DOC"));
    // "DOC" finds Docs whatever the case: match 1 across the sources and match 5 inside B. The
    // parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(shown.visible(all), (QList<int>{1, 5}));
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(shown.controller.searchQuery, QStringLiteral("DO"));
    // A filter change elsewhere does not rewrite what the user typed.
    shown.controller.setFilterCategory(MatchCategory::Diverged);
    // The filter change makes the bar refresh itself. Writing the text again at that point could
    // move the cursor of someone still typing.
    QCOMPARE(search->text(), QStringLiteral("DO"));
}

void ResultsDashboardTest::sortBoxSetsTheOrder()
{
    ShownDashboard shown;
    shown.load(sixMatches(), summaryOf(1, 1, 1, 1, 1, 1, 0));
    QComboBox *sort = shown.box("sortBox");
    QStringList items;
    for (int i = 0; i < sort->count(); ++i)
        items << sort->itemText(i);
    QCOMPARE(items, (QStringList{"Sort: Category", "Sort: Total Size", "Sort: File Count", "Sort: Similarity",
                                 "Sort: Name"}));
    // The reverse of the order in the box, so each choice differs from the one before and has to
    // change the option. choose() passes over other items on its way, and only the option at the
    // end is compared.
    const QList<std::pair<QString, SortOption>> choices{{"Sort: Name", SortOption::Name},
                                                        {"Sort: Similarity", SortOption::Similarity},
                                                        {"Sort: File Count", SortOption::FileCount},
                                                        {"Sort: Total Size", SortOption::TotalSize},
                                                        {"Sort: Category", SortOption::Category}};
    for (const auto &[text, option] : choices) {
        shown.choose(sort, text);
        QCOMPARE(shown.controller.sortOption, option);
    }
}

void ResultsDashboardTest::focusSearchSelectsTheText()
{
    ShownDashboard shown;
    QLineEdit *search = shown.searchBox();
    QTest::keyClicks(search, QStringLiteral("photos"));
    // Focus is moved away first, so that focusSearch() is what brings it back. Focus changes can
    // arrive late from the window system, hence the checks that retry.
    shown.box("sortBox")->setFocus();
    QTRY_VERIFY(!search->hasFocus());
    shown.dashboard->focusSearch();
    QTRY_VERIFY(search->hasFocus());
    // The old text is selected as a whole, which is why the next keystrokes replace "photos" and
    // do not add to it.
    QCOMPARE(search->selectedText(), QStringLiteral("photos"));
    // Typing now replaces the whole search.
    QTest::keyClicks(search, QStringLiteral("music"));
    QCOMPARE(shown.controller.searchQuery, QStringLiteral("music"));
}

void ResultsDashboardTest::findInResultsFocusesTheSearch()
{
    // The same behaviour as in focusSearchSelectsTheText(), this time from the main window and by
    // key press, so the way from the shortcut to the dashboard is covered too.
    uitest::MainWindowHarness harness;
    uitest::LoadedResults().loadInto(harness.controller());
    // The loaded results must have brought up the dashboard page, since the search box is focused
    // there.
    QCOMPARE(harness.page(), int(qv::ui::MainWindow::DashboardPage));
    auto *search = harness.window->findChild<QLineEdit *>(QStringLiteral("searchBox"));
    QTest::keyClicks(search, QStringLiteral("Docs"));
    harness.window->findChild<QComboBox *>(QStringLiteral("sortBox"))->setFocus();
    QTRY_VERIFY(!search->hasFocus());
    harness.press(Qt::Key_F);
    QTRY_VERIFY(search->hasFocus());
    QCOMPARE(search->selectedText(), QStringLiteral("Docs"));
}

void ResultsDashboardTest::singleVolumeRunClearsAScopeItCannotPass()
{
    // Declared before the dashboard, so it is destroyed after it: ~ShownDashboard() waits for the
    // pool while the files still exist.
    FixtureTree volume;
    // Two folders with the same file names and sizes on one volume, so that the run has a pair to
    // match.
    for (const QString &copy : {QStringLiteral("Photos"), QStringLiteral("Old/Photos")}) {
        volume.addFile(copy + QStringLiteral("/a.jpg"), 5000);
        volume.addFile(copy + QStringLiteral("/b.jpg"), 3000);
    }
    ShownDashboard shown;
    // A dual-volume result filtered to the matches inside Source B.
    shown.load(sixMatches(), summaryOf(3, 1, 1, 1, 1, 1, 4096));
    shown.choose(shown.box("scopeBox"), QStringLiteral("Internal in Source B"));
    QCOMPARE(shown.controller.filterScope, std::optional(MatchScope::InternalB));

    // The scope of B is still set when the mode changes and the run starts. A run over one volume
    // has no matches inside B, so a scope left in place would hide its whole result.
    shown.controller.setMode(AnalysisMode::SingleVolume);
    shown.controller.setFolderA(volume.root());
    shown.controller.startAnalysis();
    // The analysis runs on the thread pool. This macro keeps the event loop turning until the
    // phase is reached, for at most 60 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(shown.controller.phase, AnalysisPhase::Completed, 60000);
    // Without this check the comparison of the two sizes below would also hold for an empty
    // result.
    QVERIFY(!shown.controller.matches.isEmpty());
    QVERIFY(!shown.controller.filterScope);
    // Equal sizes show that no filter at all is left over, not just that the scope is unset.
    QCOMPARE(shown.controller.filteredMatches().size(), shown.controller.matches.size());
    QVERIFY(!shown.box("scopeBox")->isVisible());
    QVERIFY(!shown.card(QStringLiteral("internalCard"))->isVisible());

    // Back in dual mode the box reads what is applied.
    shown.controller.setMode(AnalysisMode::DualVolume);
    shown.load(sixMatches(), summaryOf(3, 1, 1, 1, 1, 1, 4096));
    // The box was hidden while the scope was cleared, so it must not come back still reading
    // "Internal in Source B".
    QCOMPARE(shown.box("scopeBox")->currentText(), QStringLiteral("Scope: All"));
}

QTEST_MAIN(ResultsDashboardTest)
#include "tst_resultsdashboard.moc"
