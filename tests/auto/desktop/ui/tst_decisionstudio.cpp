// The decision studio driven with the mouse: the queue and its chips and
// search, staging through the action buttons, the automatic rules, the
// advice badge per category, and the way to the plan dialog.

#include "actionplandialog.h"
#include "analyzercontroller.h"
#include "decisionstudiowidget.h"
#include "detailcomparisonwidget.h"
#include "theme.h"
#include "uitestsupport.h"
#include "uitext.h"

#include "../controller/controllertestdata.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace qv;
using uitest::buttonTexted;
using qv::ui::DecisionStudioWidget;
using qv::ui::Theme;
using testdata::folder;
using testdata::match;

namespace {

// The two roots give every fixture folder its side: A's folders are built under the first and B's
// under the second, and the controller is told the same two paths.
const QString kRootA = QStringLiteral("/backup/A");
const QString kRootB = QStringLiteral("/backup/B");
// Has to match the widget's text from its first character, because statusText() looks the label up
// by this prefix and returns this constant when it finds it.
const QString kNothingStaged = QStringLiteral("No actions staged yet — select a match below to decide");

// Finds a button by its exact text and clicks it as a user would. A failed QVERIFY2 leaves only
// this helper, not the test that called it, so the failure is recorded and the test runs on to its
// next check.
void click(QWidget *parent, const QString &text)
{
    QPushButton *button = buttonTexted(parent, text);
    QVERIFY2(button, qPrintable(text));
    // A mouse click on a disabled button has no effect, so the state is checked first; otherwise
    // the failure would only show later as a missing change.
    QVERIFY2(button->isEnabled(), qPrintable(text));
    QTest::mouseClick(button, Qt::LeftButton);
}

// One match of each category; B's folders differ from A's in name or
// relative path so that the queue search can tell the sides apart.
struct StudioFixture {
    // With clearSelection the selection is emptied after the load, so whatever loading selected is
    // gone and the studio starts with a null id.
    explicit StudioFixture(bool clearSelection = false)
    {
        controller.setFolderA(kRootA);
        controller.setFolderB(kRootB);
        // The sizes of the two sides differ widely so that a row showing the wrong side fails:
        // Photos has 100 bytes in A but 2'000'000 in B, shown as "2.0 MB". The counts after the
        // scope feed the advice titles: 0, 3 for Music becomes "+3 extra files" in B, and 4, 0 for
        // Mail becomes "+4 extra files" in A. Tests address the matches by position, so a new one
        // belongs at the end.
        const QList<FolderMatch> all = {
            match(folder(kRootA, "Photos", 4, 100), folder(kRootB, "Archive/Photos", 4, 2'000'000),
                  MatchCategory::ExactDuplicate),
            match(folder(kRootA, "Music", 2, 200), folder(kRootB, "Music", 5, 20'000),
                  MatchCategory::SourceBIsSuperset, MatchScope::CrossVolume, 0, 3),
            match(folder(kRootA, "Mail", 7, 3'000'000), folder(kRootB, "Old/Mail", 3, 30'000),
                  MatchCategory::SourceAIsSuperset, MatchScope::CrossVolume, 4, 0),
            match(folder(kRootA, "Work", 5, 400), folder(kRootB, "Projects/Work-2024", 6, 40),
                  MatchCategory::Diverged, MatchScope::CrossVolume, 1, 2, 3)};
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        if (clearSelection)
            controller.setSelectedMatchId(QUuid());
    }
    // Returns a reference into the controller's own list; it must not be kept across a load of new
    // results.
    const FolderMatch &at(int index) const { return controller.matches.at(index); }
    int indexOf(const QUuid &id) const
    {
        // Turns an id back into a position so that tests can compare plain numbers. An id that
        // belongs to no match gives -1, which then shows up in the compared list instead of being
        // dropped.
        for (int i = 0; i < controller.matches.size(); ++i) {
            if (controller.matches.at(i).id == id)
                return i;
        }
        return -1;
    }

    // The studio keeps working on this object through a pointer, so a test declares the fixture
    // before the ShownStudio; locals are destroyed in reverse order and the widget goes first.
    AnalyzerController controller;
};

// A visible studio with handles to the parts that tests drive. Widgets are found by type and text,
// as the studio offers no accessors for them here, so a changed caption has to be changed in this
// struct as well.
struct ShownStudio {
    explicit ShownStudio(AnalyzerController *controller) : studio(controller)
    {
        studio.resize(1100, 720);
        studio.show();
        // Takes the first list widget found below the studio as the queue.
        queue = studio.findChild<QListWidget *>();
        for (QLineEdit *edit : studio.findChildren<QLineEdit *>()) {
            // The studio may hold other line edits, so the search field is recognised by its
            // placeholder; without a match the pointer stays null.
            if (edit->placeholderText() == QStringLiteral("Filter triage queue…"))
                search = edit;
        }
    }

    // The match indices of the queue's rows, in row order.
    QList<int> rows(const StudioFixture &fixture) const
    {
        // Rebuilds the order from the id string each row carries in Qt::UserRole, not from its
        // text, so two matches with equal names are still told apart.
        QList<int> indices;
        for (int row = 0; row < queue->count(); ++row)
            indices << fixture.indexOf(QUuid::fromString(queue->item(row)->data(Qt::UserRole).toString()));
        return indices;
    }
    QListWidgetItem *rowOf(const FolderMatch &m) const
    {
        // Gives nullptr when a chip or the search has filtered the match out, so callers first
        // make sure that the row is listed. Tests ask again after each change instead of keeping
        // the item, since a rebuilt queue may have replaced it.
        for (int row = 0; row < queue->count(); ++row) {
            if (queue->item(row)->data(Qt::UserRole).toString() == m.id.toString())
                return queue->item(row);
        }
        return nullptr;
    }
    void clickRow(QListWidgetItem *item) const
    {
        // Item views take mouse events on their viewport, and visualItemRect() is in viewport
        // coordinates, so both must be used together. The row has to be scrolled into view; the
        // fixture's four rows of 48 pixels fit the studio's height.
        QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, queue->visualItemRect(item).center());
    }
    QLabel *labelStartingWith(const QString &start) const
    {
        // Returns the first label whose text begins this way, hidden ones included, which is why
        // callers add isVisible() where showing matters. An empty start would match any label.
        for (QLabel *label : studio.findChildren<QLabel *>()) {
            if (label->text().startsWith(start))
                return label;
        }
        return nullptr;
    }
    QString statusText() const
    {
        // The colon and blank belong to the prefix of the counting form. If neither form of the
        // status line is found the result is an empty string, which equals none of the expected
        // texts.
        QLabel *status = labelStartingWith(QStringLiteral("Staged: "));
        return status ? status->text() : (labelStartingWith(kNothingStaged) ? kNothingStaged : QString());
    }
    QPushButton *planButton() const
    {
        // In a button's text a single ampersand marks a shortcut key, so the caption goes through
        // ui::literalAmpersands and the search must use the same converted text.
        return buttonTexted(&studio,
                           ui::literalAmpersands(QStringLiteral("Review & Export Plan…")));
    }
    // The texts of the checked action buttons.
    QStringList checkedActions() const
    {
        // Collects every checked button rather than stopping at the first, so comparing with a
        // list of one also proves that the other four are unchecked. A missing button is skipped
        // and shows up as a missing entry.
        QStringList checked;
        for (const char *text : {"No Action", "Keep A, Delete B", "Keep B, Delete A", "Update B from A",
                                 "Update A from B"}) {
            QPushButton *button = buttonTexted(&studio, QString::fromUtf8(text));
            if (button && button->isChecked())
                checked << QString::fromUtf8(text);
        }
        return checked;
    }

    // Declared before the two pointers because they point to its children; the studio owns those
    // widgets and nothing here deletes them.
    DecisionStudioWidget studio;
    QListWidget *queue = nullptr;
    QLineEdit *search = nullptr;
};

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share no controller or widget: each builds its own, so they can
// run alone or in any order.
class tst_DecisionStudio : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The expected sizes use a decimal point, as in "2.0 MB", and a
    // system locale with a comma would break these comparisons.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Every match in its stored order, whatever the dashboard's filters say,
    // with B's size also on "A has +files" rows.
    void queueRowsDescribeTheMatches()
    {
        StudioFixture fixture;
        // Both settings are made before the studio exists, so its very first fill happens under
        // them.
        fixture.controller.setFilterCategory(MatchCategory::Diverged);
        fixture.controller.setSortOption(SortOption::Name);
        ShownStudio shown(&fixture.controller);

        // If the filter applied, only row 3 would remain; if the sort by name applied, the order
        // would be Mail, Music, Photos, Work, that is 2, 1, 0, 3.
        QCOMPARE(shown.rows(fixture), (QList<int>{0, 1, 2, 3}));
        const QStringList expected = {QStringLiteral("Photos ⟷ Photos\nDuplicate · 2.0 MB"),
                                      QStringLiteral("Music ⟷ Music\nB has +files · 20.0 kB"),
                                      QStringLiteral("Mail ⟷ Mail\nA has +files · 30.0 kB"),
                                      QStringLiteral("Work ⟷ Work-2024\nDiverged · 40 bytes")};
        for (int row = 0; row < expected.size(); ++row) {
            const QListWidgetItem *item = shown.queue->item(row);
            QCOMPARE(item->text(), expected.at(row));
            // The braced form matters: rowOf() compares this string with toString(), which writes
            // braces by default.
            QCOMPARE(item->data(Qt::UserRole).toString(), fixture.at(row).id.toString(QUuid::WithBraces));
            // A width of 0 leaves the row's width to the list, while the fixed height keeps room
            // for the two lines of text.
            QCOMPARE(item->sizeHint(), QSize(0, 48));
            QVERIFY(!item->icon().isNull());
        }
        // The first match is the selected one after a load, and the queue marks its row.
        QCOMPARE(shown.queue->currentRow(), 0);
    }

    // "Superset" keeps both superset kinds; a text found only in B's relative
    // path keeps its match; "Staged" with nothing staged empties the queue
    // while the canvas stays on the selection.
    void chipsAndSearchFilterTheQueue_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("rows");

        // These rows assume that match 1, Music, is staged before the studio is built: that is why
        // "Undecided" lacks it and "Staged" holds only it.
        QTest::newRow("All") << "All" << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("Undecided") << "Undecided" << "" << QList<int>{0, 2, 3};
        QTest::newRow("Dup") << "Dup" << "" << QList<int>{0};
        QTest::newRow("Superset") << "Superset" << "" << QList<int>{1, 2};
        QTest::newRow("Staged") << "Staged" << "" << QList<int>{1};
        QTest::newRow("name, any case and blanks") << "All" << "  MUSIC " << QList<int>{1};
        QTest::newRow("only in B's relative path") << "All" << "archive" << QList<int>{0};
        QTest::newRow("B's relative path with a slash") << "All" << "old/" << QList<int>{2};
        QTest::newRow("B's name") << "All" << "2024" << QList<int>{3};
        // "mu" would find Music, but Music is staged and so not undecided; the empty result shows
        // that chip and search must both agree.
        QTest::newRow("search within a chip") << "Undecided" << "mu" << QList<int>{};
        QTest::newRow("no hit") << "All" << "nothing" << QList<int>{};
    }

    void chipsAndSearchFilterTheQueue()
    {
        QFETCH(QString, chip);
        QFETCH(QString, search);
        QFETCH(QList<int>, rows);

        StudioFixture fixture;
        // Staged directly on the controller before the widget exists, so the first fill must
        // already pick up a plan made elsewhere.
        fixture.controller.setAction(fixture.at(1).id, FolderActionChoice::KeepADeleteB);
        ShownStudio shown(&fixture.controller);
        // Remembered before filtering, since the point is that neither chip nor search may change
        // it.
        const QUuid selected = fixture.controller.selectedMatchId;
        click(&shown.studio, chip);
        QVERIFY(buttonTexted(&shown.studio, chip)->isChecked());
        // Types one key at a time, so each character filters the queue anew; an empty search types
        // nothing and tests the chip alone.
        QTest::keyClicks(shown.search, search);

        QCOMPARE(shown.rows(fixture), rows);
        QCOMPARE(fixture.controller.selectedMatchId, selected);
        const bool selectedShown = rows.contains(fixture.indexOf(selected));
        // The current row is a position in the filtered queue. With "Dup" the selected match 0 is
        // row 0; with "Superset" the rows are 1 and 2, match 0 is not listed and the current row
        // must be -1.
        QCOMPARE(shown.queue->currentRow(), selectedShown ? rows.indexOf(fixture.indexOf(selected)) : -1);
        // Match 0 is the selected one, so its advice has to remain on the canvas even when the
        // queue no longer lists it.
        QVERIFY(shown.labelStartingWith(fixture.controller.recommendationExplanation(fixture.at(0)).title)
                    ->isVisible());
    }

    // With nothing selected the first row of the queue, as filtered, is made
    // current and its match selected; a selected match filtered out of the
    // queue stays selected with no row current.
    void nullSelectionTakesTheFirstQueuedMatch()
    {
        // Starts with a null id, so a selection found afterwards was made by the studio while it
        // was being built.
        StudioFixture fixture(true);
        ShownStudio shown(&fixture.controller);
        QCOMPARE(fixture.controller.selectedMatchId, fixture.at(0).id);
        QCOMPARE(shown.queue->currentRow(), 0);

        click(&shown.studio, QStringLiteral("Superset"));
        QCOMPARE(fixture.controller.selectedMatchId, fixture.at(0).id);
        QCOMPARE(shown.queue->currentRow(), -1);

        // The spy is attached only now, so it counts just the clearing and what follows it. A
        // count of 1 after the clearing shows that the studio does not pick a new match at once.
        QSignalSpy selection(&fixture.controller, &AnalyzerController::selectionChanged);
        fixture.controller.setSelectedMatchId(QUuid());
        QCOMPARE(selection.count(), 1);
        // The chip is already active; clicking it again still refills the queue, and that refill
        // makes the choice. The first row is then Music, match 1, not match 0, which the chip
        // hides. The second signal shows that the selection changed exactly once.
        click(&shown.studio, QStringLiteral("Superset"));
        QCOMPARE(fixture.controller.selectedMatchId, fixture.at(1).id);
        QCOMPARE(shown.queue->currentRow(), 0);
        QCOMPARE(selection.count(), 2);

        // Clicking a row selects its match, and the embedded inspector shows it.
        shown.clickRow(shown.rowOf(fixture.at(2)));
        QCOMPARE(fixture.controller.selectedMatchId, fixture.at(2).id);
        auto *inspector = shown.studio.findChild<ui::DetailComparisonWidget *>();
        QVERIFY(inspector);
        // The inspector's title has two blanks on each side of the arrow. Queue rows use one blank
        // and are list items, not labels, so they cannot be mistaken for it.
        QLabel *inspectorTitle = shown.labelStartingWith(QStringLiteral("Mail  ⟷  Mail"));
        QVERIFY(inspectorTitle && inspectorTitle->isVisible());
        // Proves that the label found belongs to the inspector and not to another part of the
        // studio.
        QVERIFY(inspector->isAncestorOf(inspectorTitle));
    }

    void actionButtonsStageAndMarkTheRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<FolderActionChoice>("staged");
        QTest::addColumn<QString>("suffix");
        // The suffix names the side that gets changed, not the one kept: "Keep A, Delete B" marks
        // the row "Delete B", and SyncAToB marks it "Update B". Its two leading blanks are part of
        // the compared text.
        QTest::newRow("Keep A, Delete B") << "Keep A, Delete B" << FolderActionChoice::KeepADeleteB << "  ✓ Delete B";
        QTest::newRow("Keep B, Delete A") << "Keep B, Delete A" << FolderActionChoice::KeepBDeleteA << "  ✓ Delete A";
        QTest::newRow("Update B from A") << "Update B from A" << FolderActionChoice::SyncAToB << "  ✓ Update B";
        QTest::newRow("Update A from B") << "Update A from B" << FolderActionChoice::SyncBToA << "  ✓ Update A";
    }

    void actionButtonsStageAndMarkTheRow()
    {
        QFETCH(QString, button);
        QFETCH(FolderActionChoice, staged);
        QFETCH(QString, suffix);

        StudioFixture fixture;
        ShownStudio shown(&fixture.controller);
        const FolderMatch &diverged = fixture.at(3);
        // Match 0 is selected at the start, so choosing the last row makes sure that the buttons
        // act on the clicked match and not on the initial one.
        shown.clickRow(shown.rowOf(diverged));
        QCOMPARE(fixture.controller.selectedMatchId, diverged.id);
        QCOMPARE(shown.checkedActions(), QStringList{QStringLiteral("No Action")});

        click(&shown.studio, button);
        QCOMPARE(fixture.controller.actionFor(diverged.id), staged);
        // Exactly one entry shows that no other match was staged along with it.
        QCOMPARE(fixture.controller.plannedActions.size(), 1);
        const QString plain = QStringLiteral("Work ⟷ Work-2024\nDiverged · 40 bytes");
        // The mark follows the complete plain text, so it ends up on the second line behind the
        // size.
        QCOMPARE(shown.rowOf(diverged)->text(), plain + suffix);
        QCOMPARE(shown.checkedActions(), QStringList{button});
        // Staging moves neither the selection nor the current row.
        QCOMPARE(fixture.controller.selectedMatchId, diverged.id);
        QCOMPARE(shown.queue->currentItem(), shown.rowOf(diverged));

        click(&shown.studio, QStringLiteral("Staged"));
        QCOMPARE(shown.rows(fixture), QList<int>{3});

        // Unstaged while the "Staged" chip is active, so the row must leave the queue at once,
        // without another click on the chip.
        click(&shown.studio, QStringLiteral("No Action"));
        QCOMPARE(fixture.controller.actionFor(diverged.id), FolderActionChoice::NoAction);
        QVERIFY(fixture.controller.plannedActions.isEmpty());
        QCOMPARE(shown.rows(fixture), QList<int>{});
        // Back to the full queue first: the match is not listed under "Staged" any more, and
        // rowOf() would return nullptr.
        click(&shown.studio, QStringLiteral("All"));
        QCOMPARE(shown.rowOf(diverged)->text(), plain);
        QCOMPARE(shown.checkedActions(), QStringList{QStringLiteral("No Action")});
    }

    // Qt unchecks a checked button before its click is handled, and the plan
    // does not change, so nothing else would put the mark back.
    void clickingTheCheckedButtonKeepsIt_data()
    {
        QTest::addColumn<FolderActionChoice>("before");
        QTest::addColumn<QString>("button");
        QTest::newRow("No Action of an undecided match") << FolderActionChoice::NoAction << "No Action";
        QTest::newRow("a staged deletion") << FolderActionChoice::KeepBDeleteA << "Keep B, Delete A";
        QTest::newRow("a staged sync") << FolderActionChoice::SyncBToA << "Update A from B";
    }

    void clickingTheCheckedButtonKeepsIt()
    {
        QFETCH(FolderActionChoice, before);
        QFETCH(QString, button);

        StudioFixture fixture;
        // For the first data row this sets NoAction on a match that had no action, so the plan is
        // still expected to be empty.
        fixture.controller.setAction(fixture.at(0).id, before);
        ShownStudio shown(&fixture.controller);
        // A copy, taken after the setup, so the later comparison covers the whole plan and not
        // only the clicked match.
        const auto planBefore = fixture.controller.plannedActions;
        // Makes sure that the click below really hits a button that is already checked; on an
        // unchecked one the test would prove something else.
        QCOMPARE(shown.checkedActions(), QStringList{button});

        // Attached after the setup so that the signal from staging the action is not counted.
        QSignalSpy planChanged(&fixture.controller, &AnalyzerController::plannedActionsChanged);
        click(&shown.studio, button);
        QCOMPARE(planChanged.count(), 0);
        QCOMPARE(fixture.controller.plannedActions, planBefore);
        QCOMPARE(shown.checkedActions(), QStringList{button});
    }

    void automaticRulesUpdateTheStatusLine()
    {
        StudioFixture fixture;
        ShownStudio shown(&fixture.controller);
        QCOMPARE(shown.statusText(), kNothingStaged);
        QVERIFY(!shown.planButton()->isEnabled());

        click(&shown.studio, QStringLiteral("Auto-Stage Exact Duplicates"));
        QCOMPARE(fixture.controller.actionFor(fixture.at(0).id), FolderActionChoice::KeepADeleteB);
        // Only Photos is staged: deleting its B side frees 2'000'000 bytes.
        QCOMPARE(shown.statusText(), QStringLiteral("Staged: 1 deletion(s), 0 sync(s) · Reclaimable: 2.0 MB"));
        QVERIFY(shown.planButton()->isEnabled());
        QVERIFY(shown.rowOf(fixture.at(0))->text().endsWith(QStringLiteral("  ✓ Delete B")));
        // The exact duplicate is selected: its "Keep A, Delete B" is checked now.
        QCOMPARE(shown.checkedActions(), QStringList{QStringLiteral("Keep A, Delete B")});

        click(&shown.studio, QStringLiteral("Auto-Sync Supersets"));
        // Each superset is copied towards the side that lacks files: B has more for Music, so A is
        // updated, and A has more for Mail, so B is updated. The diverged match has extra files on
        // both sides and is left undecided.
        QCOMPARE(fixture.controller.actionFor(fixture.at(1).id), FolderActionChoice::SyncBToA);
        QCOMPARE(fixture.controller.actionFor(fixture.at(2).id), FolderActionChoice::SyncAToB);
        QCOMPARE(fixture.controller.actionFor(fixture.at(3).id), FolderActionChoice::NoAction);
        // Syncs are counted but free nothing, so the reclaimable size stays as it was.
        QCOMPARE(shown.statusText(), QStringLiteral("Staged: 1 deletion(s), 2 sync(s) · Reclaimable: 2.0 MB"));

        // Staged elsewhere (another view) shows here too.
        fixture.controller.setAction(fixture.at(3).id, FolderActionChoice::KeepBDeleteA);
        // Deleting A's Work adds only its 400 bytes, and 2'000'400 bytes still read "2.0 MB"; the
        // deletion count is what shows the change.
        QCOMPARE(shown.statusText(), QStringLiteral("Staged: 2 deletion(s), 2 sync(s) · Reclaimable: 2.0 MB"));
        fixture.controller.resetPlannedActions();
        QCOMPARE(shown.statusText(), kNothingStaged);
        QVERIFY(!shown.planButton()->isEnabled());
    }

    void badgePerCategory_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        // The colour is stored as a word and turned into a Theme colour in the test; anything
        // other than green or blue is taken as orange.
        QTest::newRow("exact duplicate") << 0 << "100% Identical Duplicate — Zero Data Loss Risk"
                                         << "Safe to Deduplicate" << "green";
        QTest::newRow("B superset") << 1 << "Drive B is More Up-to-Date (+3 extra files)" << "Prefer Sync" << "blue";
        QTest::newRow("A superset") << 2 << "Drive A is More Up-to-Date (+4 extra files)" << "Prefer Sync" << "blue";
        QTest::newRow("diverged") << 3 << "Folders Have Diverged — High Risk of Data Loss" << "Sync Before Deleting"
                                  << "orange";
    }

    void badgePerCategory()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, badge);
        QFETCH(QString, colour);

        StudioFixture fixture;
        ShownStudio shown(&fixture.controller);
        // For index 0 this clicks the row that is already selected, which must leave its advice in
        // place.
        shown.clickRow(shown.rowOf(fixture.at(index)));
        QCOMPARE(fixture.controller.selectedMatchId, fixture.at(index).id);

        QLabel *titleLabel = shown.labelStartingWith(title);
        QVERIFY(titleLabel);
        // The lookup only compares the beginning, so the full text is checked separately to catch
        // anything added behind it.
        QCOMPARE(titleLabel->text(), title);
        QCOMPARE(titleLabel->font(), Theme::headlineFont());
        QVERIFY(shown.labelStartingWith(fixture.controller.recommendationExplanation(fixture.at(index)).body));
        QLabel *badgeLabel = shown.labelStartingWith(badge);
        QVERIFY(badgeLabel);
        QCOMPARE(badgeLabel->text(), badge);
        const QColor expected = colour == QLatin1String("green") ? Theme::green()
            : colour == QLatin1String("blue")                    ? Theme::blue()
                                                                 : Theme::orange();
        // The expected sheet comes from the same Theme function, so this checks which colour the
        // studio chose, not how the badge is styled.
        QCOMPARE(badgeLabel->styleSheet(), Theme::badgeStyleSheet(expected, false));
    }

    // A narrow pane or a large font (a dark desktop theme brings one) must
    // neither cut the status line nor push an action button out of its card:
    // the buttons take a second line where one cannot hold them.
    void narrowStudioKeepsEveryControlWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pointSize"); // 0: the application's own
        QTest::newRow("wide, usual font") << 1400 << 0;
        QTest::newRow("default width, large font") << 1220 << 14;
        QTest::newRow("narrowest window, large font") << 960 << 14;
    }

    void narrowStudioKeepsEveryControlWhole()
    {
        QFETCH(int, width);
        QFETCH(int, pointSize);

        // The font belongs to the whole application, so it is saved here and must be set before
        // the widgets below are built and measured.
        const QFont before = QApplication::font();
        if (pointSize > 0) {
            QFont large = before;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        // A failed QVERIFY returns from the test early; the guard puts the font back on that path
        // too, so later tests are not measured with the large one.
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });

        StudioFixture fixture;
        // Together these calls stage all four matches, which gives a status line with both counts
        // above zero.
        fixture.controller.autoDecideExactDuplicates(true);
        fixture.controller.setAction(fixture.at(1).id, FolderActionChoice::KeepBDeleteA);
        fixture.controller.setAction(fixture.at(2).id, FolderActionChoice::KeepBDeleteA);
        fixture.controller.setAction(fixture.at(3).id, FolderActionChoice::SyncAToB);
        // Placed as the window places its page: given the width, whatever
        // its contents would like.
        QWidget window;
        window.resize(width, 520);
        // The window has no layout, so the geometry set on the next line holds even if the
        // studio's size hints ask for more.
        DecisionStudioWidget studio(&fixture.controller, &window);
        studio.setGeometry(0, 0, width, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets pending layout events run before any geometry is read.
        QCoreApplication::processEvents();

        QLabel *status = nullptr;
        for (QLabel *label : studio.findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("Staged: ")))
                status = label;
        }
        QVERIFY(status);
        // The deletions are B's Photos with 2'000'000 bytes, A's Music with 200 and A's Mail with
        // 3'000'000, together 5'000'200 bytes or "5.0 MB". Work is the one sync.
        QCOMPARE(status->text(), QStringLiteral("Staged: 3 deletion(s), 1 sync(s) · Reclaimable: 5.0 MB"));
        // Whole on one line, or broken into lines that all have room.
        const bool statusWhole = status->wordWrap() ? status->height() >= status->heightForWidth(status->width())
                                                    : status->width() >= status->sizeHint().width();
        QVERIFY2(statusWhole, qPrintable(QStringLiteral("%1 by %2").arg(status->width()).arg(status->height())));

        for (const QString &text : {QStringLiteral("Auto-Stage Exact Duplicates"), QStringLiteral("Auto-Sync Supersets"),
                                    ui::literalAmpersands(QStringLiteral("Review & Export Plan…"))}) {
            QPushButton *button = buttonTexted(&studio, text);
            QVERIFY2(button && button->width() >= button->sizeHint().width(), qPrintable(text));
        }

        // Kept in reading order, since the last loop compares each button with the one before it.
        // The two sums give the width of the widest button and the width all five need side by
        // side.
        QList<QPushButton *> actions;
        int widest = 0;
        int oneLineWidth = 0;
        for (const char *text : {"No Action", "Keep A, Delete B", "Keep B, Delete A", "Update B from A",
                                 "Update A from B"}) {
            QPushButton *button = buttonTexted(&studio, QString::fromUtf8(text));
            QVERIFY2(button, text);
            actions << button;
            widest = std::max(widest, button->sizeHint().width());
            oneLineWidth += button->sizeHint().width();
        }
        // The buttons are expected to share one parent, the card; their geometries are then in the
        // card's coordinates and can be compared with its contents and with each other.
        auto *card = qobject_cast<QWidget *>(actions.first()->parent());
        QVERIFY(card);
        // Margins 12 on either side, 8 between two buttons.
        oneLineWidth += 24 + 4 * 8;
        // The buttons never make the card wider than the widest of them needs.
        QVERIFY2(card->minimumSizeHint().width() <= widest + 24,
                 qPrintable(QStringLiteral("%1 for buttons up to %2").arg(card->minimumSizeHint().width()).arg(widest)));

        // Collects the distinct top edges, so its size is the number of lines the buttons occupy.
        QSet<int> lines;
        for (int i = 0; i < actions.size(); ++i) {
            QPushButton *button = actions.at(i);
            QVERIFY2(card->contentsRect().contains(button->geometry()), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            // Compares each button only with those before it, which covers every pair once.
            for (int j = 0; j < i; ++j)
                QVERIFY(!button->geometry().intersects(actions.at(j)->geometry()));
            lines.insert(button->y());
        }
        // Holds in both directions: the buttons may not wrap while one line fits, nor stay on one
        // line when it does not. With five buttons of 120 pixels, one line needs 600 + 24 + 32 =
        // 656; a card of 656 must show one line and a card of 655 more than one.
        QCOMPARE(lines.size() == 1, card->width() >= oneLineWidth);
        // The order reads on: left to right, then down.
        for (int i = 1; i < actions.size(); ++i) {
            const QRect previous = actions.at(i - 1)->geometry();
            const QRect next = actions.at(i)->geometry();
            // QRect::right() is the last column inside the rectangle, so the next button may start
            // directly behind it but not on it.
            QVERIFY(next.y() > previous.y() || (next.y() == previous.y() && next.x() > previous.right()));
        }
    }

    // However low the studio, the advice, the buttons and the inspector keep
    // the height they need at their width: the canvas scrolls instead of
    // squeezing them (unless the inspector scrolls on its own), and never
    // where there is room.
    void canvasScrollsRatherThanSqueeze_data()
    {
        // mayScroll only permits scrolling: the low heights do not demand a scroll bar, while the
        // high one forbids it.
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("mayScroll");
        QTest::newRow("high") << 1200 << false;
        QTest::newRow("the window's page") << 430 << true;
        QTest::newRow("very low") << 260 << true;
    }

    void canvasScrollsRatherThanSqueeze()
    {
        QFETCH(int, height);
        QFETCH(bool, mayScroll);

        StudioFixture fixture;
        QWidget window;
        window.resize(1100, height);
        DecisionStudioWidget studio(&fixture.controller, &window);
        studio.setGeometry(0, 0, 1100, height);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        auto *inspector = studio.findChild<ui::DetailComparisonWidget *>();
        QScrollArea *scroller = nullptr;
        for (QScrollArea *area : studio.findChildren<QScrollArea *>()) {
            // Looks for the area whose content holds the inspector further down. A scroll area
            // inside the inspector does not qualify, as its content is no ancestor of it, and
            // neither does one that has the inspector itself as content.
            if (area->widget() && area->widget()->isAncestorOf(inspector) && area->widget() != inspector)
                scroller = area;
        }
        QVERIFY(scroller);
        if (!mayScroll)
            QVERIFY(!scroller->verticalScrollBar()->isVisible());

        // Wrapped text needs more height the narrower it gets, so such widgets are asked for their
        // height at the present width; the others report their minimum.
        const auto needs = [](QWidget *widget) {
            return widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
                                               : widget->minimumSizeHint().height();
        };
        QWidget *buttons = qobject_cast<QWidget *>(buttonTexted(&studio, QStringLiteral("No Action"))->parent());
        QWidget *advice = nullptr;
        for (QLabel *label : studio.findChildren<QLabel *>()) {
            // The exact duplicate is selected after the load, so its title leads to the advice
            // card, which is the label's parent.
            if (label->text().startsWith(QStringLiteral("100% Identical")))
                advice = label->parentWidget();
        }
        QVERIFY(advice && advice->isVisible());
        // The message gives actual height, needed height and class name, as one check serves three
        // different widgets.
        for (QWidget *part : {advice, buttons, static_cast<QWidget *>(inspector)}) {
            QVERIFY2(part->height() >= needs(part), qPrintable(QStringLiteral("%1 of %2 in %3")
                                                                   .arg(part->height())
                                                                   .arg(needs(part))
                                                                   .arg(part->metaObject()->className())));
        }
    }

    // Without results nothing can be decided and nothing exported.
    void withoutAMatchNothingIsOffered()
    {
        // A bare controller, with neither folders nor results, instead of the fixture.
        AnalyzerController controller;
        ShownStudio shown(&controller);
        QCOMPARE(shown.queue->count(), 0);
        QCOMPARE(shown.statusText(), kNothingStaged);
        QVERIFY(!shown.planButton()->isEnabled());
        for (const char *text : {"No Action", "Keep A, Delete B", "Keep B, Delete A", "Update B from A",
                                 "Update A from B"}) {
            // The buttons remain in place but are disabled, so no action can be staged without a
            // match.
            QVERIFY2(!buttonTexted(&shown.studio, QString::fromUtf8(text))->isEnabled(), text);
        }
        const QList<QFrame *> cards = shown.studio.findChildren<QFrame *>();
        int shownCards = 0;
        for (const QFrame *frame : cards) {
            // Frames without the property yield an invalid value that converts to false, so plain
            // frames are not counted; cards that exist but are hidden are left out as well.
            if (frame->property("higCard").toBool() && frame->isVisible())
                ++shownCards;
        }
        QCOMPARE(shownCards, 1); // only the action card
    }

    // The plan dialog opens on the studio; clearing the plan there brings the
    // status line back to its invitation.
    void planDialogClearsThePlan()
    {
        StudioFixture fixture;
        ShownStudio shown(&fixture.controller);
        click(&shown.studio, QStringLiteral("Auto-Stage Exact Duplicates"));
        QVERIFY(shown.planButton()->isEnabled());

        // Both are filled in while the dialog is open, because it no longer exists when they are
        // compared.
        QWidget *dialogParent = nullptr;
        bool modal = false;
        // Has to be in place before the click that opens the dialog, since the result is asked for
        // as soon as that click returns. The callback answers false for any window other than the
        // plan dialog and true once it has pressed the button.
        const uitest::ModalAnswer answer(
            [&](QWidget *opened) {
                auto *dialog = qobject_cast<ui::ActionPlanDialog *>(opened);
                if (!dialog)
                    return false;
                dialogParent = dialog->parentWidget();
                modal = dialog->isModal();
                buttonTexted(dialog, QStringLiteral("Clear All Staged"))->click();
                return true;
            },
            10000, true);
        QTest::mouseClick(shown.planButton(), Qt::LeftButton);
        QVERIFY(answer.answered());
        QCOMPARE(dialogParent, &shown.studio);
        QVERIFY(modal);
        QVERIFY(fixture.controller.plannedActions.isEmpty());
        QCOMPARE(shown.statusText(), kNothingStaged);
        QVERIFY(!shown.planButton()->isEnabled());
        // The studio is the dialog's parent, so one that was merely hidden would still be found
        // here; each opening must leave nothing behind.
        QVERIFY(shown.studio.findChildren<ui::ActionPlanDialog *>().isEmpty());
    }
    // A queue of thousands of matches is filled over several turns of the
    // event loop, ends complete and in match order with the selected match
    // current, and a rebuild meanwhile (typing in the search, new results)
    // leaves no row of the fill it replaced.
    void aLongQueueFillsWithoutHoldingTheWindow()
    {
        // Builds exact duplicates named by prefix and number, such as F0 to F2499, so a search can
        // pick a known subset and the two sets of results can be told apart.
        const auto numbered = [](int count, const QString &prefix) {
            QList<FolderMatch> all;
            for (int i = 0; i < count; ++i) {
                all << match(folder(kRootA, prefix + QString::number(i)),
                             folder(kRootB, QStringLiteral("Copy/") + prefix + QString::number(i)),
                             MatchCategory::ExactDuplicate);
            }
            return all;
        };
        AnalyzerController controller;
        // Shown while still empty, so the results arrive at a visible window and the fill is
        // started by the load.
        ShownStudio shown(&controller);
        const QList<FolderMatch> all = numbered(2500, QStringLiteral("F"));
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        // The row for this match may not have been added yet; the queue has to make it current
        // once it is there.
        controller.setSelectedMatchId(all.at(2100).id);
        // No event loop has run since the load, so a complete queue here would mean that it was
        // filled in one go.
        QVERIFY(shown.queue->count() < all.size());
        // Runs the event loop until the count is right, which gives the fill its further turns.
        QTRY_COMPARE(shown.queue->count(), all.size());
        for (int row = 0; row < all.size(); ++row)
            QCOMPARE(shown.queue->item(row)->data(Qt::UserRole).toString(), all.at(row).id.toString());
        QCOMPARE(shown.queue->currentRow(), 2100);
        QCOMPARE(controller.selectedMatchId, all.at(2100).id);

        // Three keystrokes, three rebuilds, without a turn of the event loop between them.
        QTest::keyClicks(shown.search, QStringLiteral("F12"));
        QStringList expected;
        for (int i = 0; i < all.size(); ++i) {
            // "F12" finds 12, 120 to 129 and 1200 to 1299, which is 1 + 10 + 100 = 111 matches.
            if (QString::number(i).startsWith(QLatin1String("12")))
                expected << all.at(i).id.toString();
        }
        // A fixed wait instead of QTRY_COMPARE, which would stop as soon as the rows matched and
        // miss rows that a replaced fill adds later.
        QTest::qWait(200);
        QStringList shownIds;
        for (int row = 0; row < shown.queue->count(); ++row)
            shownIds << shown.queue->item(row)->data(Qt::UserRole).toString();
        QCOMPARE(shownIds, expected);

        // New results while the old ones are still being added.
        shown.search->clear();
        const QList<FolderMatch> next = numbered(1500, QStringLiteral("G"));
        // Loaded right after the search was cleared, with no turn of the event loop between, so
        // the refill with the 2500 old matches is still under way.
        controller.loadResultsForTesting(next, std::nullopt, {}, {});
        QTRY_COMPARE(shown.queue->count(), next.size());
        // Reaching the right count once is not enough: rows left over from the old fill would
        // arrive during this wait and raise it.
        QTest::qWait(100);
        QCOMPARE(shown.queue->count(), next.size());
        for (int row = 0; row < next.size(); ++row)
            QCOMPARE(shown.queue->item(row)->data(Qt::UserRole).toString(), next.at(row).id.toString());
        // The match selected before is not among the new results, so the first new one takes its
        // place.
        QCOMPARE(shown.queue->currentRow(), 0);
    }
};

// Supplies main() with an application object for the widgets. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_DecisionStudio)
#include "tst_decisionstudio.moc"
