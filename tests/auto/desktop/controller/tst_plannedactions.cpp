/*
 * Checks how an AnalyzerController plans actions for folder matches: decisions set one at a time,
 * decisions made in bulk by a rule, the totals of what is staged, and the advice given for a
 * category. Most tests load matches through loadResultsForTesting, change the plan, then read it
 * back by match id. The number of plannedActionsChanged signals is checked as well as the stored
 * values, so a spy is created only after the setup calls that should not be counted. Controllers
 * are local to a test, so no plan carries over.
 */
#include "analyzercontroller.h"
#include "controllertestdata.h"

#include <QtTest>

#include <limits>

using namespace qv;
using testdata::folder;
using testdata::match;

namespace {

// One match of each category, with sizes that tell the two sides apart.
QList<FolderMatch> oneOfEach()
{
    // Tests address these entries by position: 0 exact, 1 B superset, 2 A superset, 3 diverged.
    // Inserting or reordering breaks them, and even an entry added at the end would move the
    // all[4] that exactDuplicateRule appends. The numbers after the scope are files only in A,
    // files only in B and modified files, so the diverged entry's 1, 2, 3 return in its advice
    // text.
    return {match(folder("/A", "exact", 4, 100), folder("/B", "exact", 4, 2'500'000), MatchCategory::ExactDuplicate),
            match(folder("/A", "bsuper", 2, 200), folder("/B", "bsuper", 5, 20'000), MatchCategory::SourceBIsSuperset,
                  MatchScope::CrossVolume, 0, 3),
            match(folder("/A", "asuper", 7, 3000), folder("/B", "asuper", 3, 30), MatchCategory::SourceAIsSuperset,
                  MatchScope::CrossVolume, 4, 0),
            match(folder("/A", "diverged", 5, 400), folder("/B", "diverged", 6, 40), MatchCategory::Diverged,
                  MatchScope::CrossVolume, 1, 2, 3)};
}

} // namespace

// QTest runs the private slots as tests, and a slot with a partner named with the suffix _data
// runs once for each row that partner adds. QFETCH finds a column by its name, so the names in
// both must agree.
class tst_PlannedActions : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. Number text formatted through the default locale, such as
    // the "2.5 MB" expected below, then has a decimal point on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // NoAction means "no entry": setting it on an id without a decision stores nothing and sends
    // nothing, and setting it on a decided id removes the entry. The running signal count is 0
    // after the first call, 1 after two equal SyncAToB calls, and 2 after clearing.
    void setActionStoresOnlyChanges()
    {
        AnalyzerController controller;
        const QUuid id = QUuid::createUuid();
        QSignalSpy changed(&controller, &AnalyzerController::plannedActionsChanged);

        controller.setAction(id, FolderActionChoice::NoAction);
        QCOMPARE(changed.count(), 0);
        QVERIFY(controller.plannedActions.isEmpty());

        controller.setAction(id, FolderActionChoice::SyncAToB);
        controller.setAction(id, FolderActionChoice::SyncAToB);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.actionFor(id), FolderActionChoice::SyncAToB);

        controller.setAction(id, FolderActionChoice::NoAction);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!controller.plannedActions.contains(id));
        QCOMPARE(controller.actionFor(id), FolderActionChoice::NoAction);

        // Resetting an empty plan is silent, so the count stays at 2. The next decision and the
        // reset that clears it send one signal each, which makes 4.
        controller.resetPlannedActions();
        QCOMPARE(changed.count(), 2);
        controller.setAction(id, FolderActionChoice::KeepBDeleteA);
        controller.resetPlannedActions();
        QCOMPARE(changed.count(), 4);
        QVERIFY(controller.plannedActions.isEmpty());
    }

    void exactDuplicateRule_data()
    {
        QTest::addColumn<bool>("keepA");
        QTest::addColumn<FolderActionChoice>("target");
        QTest::newRow("keep A") << true << FolderActionChoice::KeepADeleteB;
        QTest::newRow("keep B") << false << FolderActionChoice::KeepBDeleteA;
    }

    void exactDuplicateRule()
    {
        QFETCH(bool, keepA);
        QFETCH(FolderActionChoice, target);
        QList<FolderMatch> all = oneOfEach();
        // A second exact duplicate, reached as all[4], lets the test see that one signal covers a
        // rule that changes two matches.
        all << match(folder("/A", "exact2"), folder("/B", "exact2"), MatchCategory::ExactDuplicate);
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        // Hidden by a filter, still decided; a hand-made choice is overwritten.
        controller.setFilterCategory(MatchCategory::Diverged);
        // Starts from the opposite of the rule's target, so the test fails if the rule skips
        // matches that already have a decision. The choice on the diverged match all[3] must
        // survive, as that category is not the rule's to decide.
        controller.setAction(all[0].id, keepA ? FolderActionChoice::KeepBDeleteA : FolderActionChoice::KeepADeleteB);
        controller.setAction(all[3].id, FolderActionChoice::KeepADeleteB);

        QSignalSpy changed(&controller, &AnalyzerController::plannedActionsChanged);
        controller.autoDecideExactDuplicates(keepA);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.actionFor(all[0].id), target);
        QCOMPARE(controller.actionFor(all[4].id), target);
        QCOMPARE(controller.actionFor(all[1].id), FolderActionChoice::NoAction);
        QCOMPARE(controller.actionFor(all[2].id), FolderActionChoice::NoAction);
        QCOMPARE(controller.actionFor(all[3].id), FolderActionChoice::KeepADeleteB);

        // Every exact duplicate already holds the target, so running the rule again changes
        // nothing and the count stays at 1.
        controller.autoDecideExactDuplicates(keepA);
        QCOMPARE(changed.count(), 1);
    }

    void supersetRule_data()
    {
        QTest::addColumn<bool>("preferSync");
        QTest::addColumn<FolderActionChoice>("forB");
        QTest::addColumn<FolderActionChoice>("forA");
        // The fuller side is the source of the sync or the copy that is kept. When B is the
        // superset, that gives SyncBToA or KeepBDeleteA; when A is, SyncAToB or KeepADeleteB.
        QTest::newRow("sync") << true << FolderActionChoice::SyncBToA << FolderActionChoice::SyncAToB;
        QTest::newRow("delete the older copy") << false << FolderActionChoice::KeepBDeleteA << FolderActionChoice::KeepADeleteB;
    }

    void supersetRule()
    {
        QFETCH(bool, preferSync);
        QFETCH(FolderActionChoice, forB);
        QFETCH(FolderActionChoice, forA);
        const QList<FolderMatch> all = oneOfEach();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});

        QSignalSpy changed(&controller, &AnalyzerController::plannedActionsChanged);
        controller.autoDecideSupersets(preferSync);
        controller.autoDecideSupersets(preferSync);
        // This is the total for both calls together, over a list with two supersets.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(controller.actionFor(all[1].id), forB);
        QCOMPARE(controller.actionFor(all[2].id), forA);
        QCOMPARE(controller.actionFor(all[0].id), FolderActionChoice::NoAction);
        QCOMPARE(controller.actionFor(all[3].id), FolderActionChoice::NoAction);

        // With only an exact and a diverged match loaded, the superset rule finds nothing to
        // decide, so it must neither signal nor leave entries behind.
        AnalyzerController noSupersets;
        noSupersets.loadResultsForTesting({all[0], all[3]}, std::nullopt, {}, {});
        QSignalSpy silent(&noSupersets, &AnalyzerController::plannedActionsChanged);
        noSupersets.autoDecideSupersets(preferSync);
        QCOMPARE(silent.count(), 0);
        QVERIFY(noSupersets.plannedActions.isEmpty());
    }

    void stagedSummaryCountsKnownMatchesOnly()
    {
        const QList<FolderMatch> all = oneOfEach();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        QCOMPARE(controller.stagedSummary().deletions, 0);

        controller.setAction(all[0].id, FolderActionChoice::KeepADeleteB); // frees B: 2,500,000
        controller.setAction(all[1].id, FolderActionChoice::KeepBDeleteA); // frees A: 200
        controller.setAction(all[2].id, FolderActionChoice::SyncAToB);
        controller.setAction(all[3].id, FolderActionChoice::SyncBToA);
        // This id belongs to no loaded match. The plan may hold such an entry, but the summary
        // must pass over it, or deletions would be 3 instead of 2.
        controller.setAction(QUuid::createUuid(), FolderActionChoice::KeepADeleteB);
        const StagedSummary staged = controller.stagedSummary();
        QCOMPARE(staged.deletions, 2);
        QCOMPARE(staged.syncs, 2);
        // A deletion frees the size of the side that goes: 2,500,000 for B of the first match plus
        // 200 for A of the second. The two syncs add nothing.
        QCOMPARE(staged.reclaimableBytes, qint64(2'500'200));
    }

    void stagedSummaryStopsAtTheLargestSize()
    {
        // Restored sessions may carry sizes up to the 64-bit maximum.
        QList<FolderMatch> all = oneOfEach();
        // Each huge size sits on the side its decision deletes, so both enter the sum. Plain
        // 64-bit addition of two maximum values would overflow, typically to -2; the total has to
        // stay at the maximum.
        all[0].folderB.totalByteSize = std::numeric_limits<qint64>::max();
        all[1].folderA.totalByteSize = std::numeric_limits<qint64>::max();
        AnalyzerController controller;
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        controller.setAction(all[0].id, FolderActionChoice::KeepADeleteB);
        controller.setAction(all[1].id, FolderActionChoice::KeepBDeleteA);
        QCOMPARE(controller.stagedSummary().reclaimableBytes, std::numeric_limits<qint64>::max());
    }

    // Index picks the entry of oneOfEach, and the mode changes only the wording: "Source B" or
    // "duplicate copy" for an exact match, "Drive" or "Folder" in a superset title. The 2.5 MB is
    // the 2,500,000 bytes of folder B, counted in decimal units; the A side holds just 100 bytes,
    // so mixing up the sides would show.
    void recommendations_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<AnalysisMode>("mode");
        QTest::addColumn<FolderActionChoice>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("safe");

        const QString exactTitle = QStringLiteral("100% Identical Duplicate \u2014 Zero Data Loss Risk");
        const QString exactBody = QStringLiteral(
            "Both folders share the exact same structure and file sizes. Safe to keep the primary copy and delete %1 to reclaim 2.5 MB.");
        const QString bBody = QStringLiteral(
            "Folder B contains every file from Folder A plus newer/extra files. Recommended: Update A from B (Sync), or keep B and delete older A.");
        const QString aBody = QStringLiteral(
            "Folder A contains every file from Folder B plus newer/extra files. Recommended: Update B from A (Sync), or keep A and delete older B.");
        const QString divergedTitle = QStringLiteral("Folders Have Diverged \u2014 High Risk of Data Loss");
        const QString divergedBody = QStringLiteral(
            "Both folders contain unique or modified files (+1 only in A, +2 only in B, 3 modified). Do not delete either folder before syncing.");
        const auto dual = AnalysisMode::DualVolume;
        const auto single = AnalysisMode::SingleVolume;

        QTest::newRow("exact, two volumes") << 0 << dual << FolderActionChoice::KeepADeleteB << exactTitle << exactBody.arg("Source B") << true;
        QTest::newRow("exact, one volume") << 0 << single << FolderActionChoice::KeepADeleteB << exactTitle << exactBody.arg("duplicate copy") << true;
        QTest::newRow("B superset, two volumes") << 1 << dual << FolderActionChoice::SyncBToA << QStringLiteral("Drive B is More Up-to-Date (+3 extra files)") << bBody << false;
        QTest::newRow("B superset, one volume") << 1 << single << FolderActionChoice::SyncBToA << QStringLiteral("Folder B is More Up-to-Date (+3 extra files)") << bBody << false;
        QTest::newRow("A superset, two volumes") << 2 << dual << FolderActionChoice::SyncAToB << QStringLiteral("Drive A is More Up-to-Date (+4 extra files)") << aBody << false;
        QTest::newRow("A superset, one volume") << 2 << single << FolderActionChoice::SyncAToB << QStringLiteral("Folder A is More Up-to-Date (+4 extra files)") << aBody << false;
        QTest::newRow("diverged") << 3 << dual << FolderActionChoice::SyncBToA << divergedTitle << divergedBody << false;
        QTest::newRow("diverged, one volume") << 3 << single << FolderActionChoice::SyncBToA << divergedTitle << divergedBody << false;
    }

    void recommendations()
    {
        QFETCH(int, index);
        QFETCH(AnalysisMode, mode);
        QFETCH(FolderActionChoice, action);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, safe);

        const QList<FolderMatch> all = oneOfEach();
        AnalyzerController controller;
        // Set before loading, because the advice follows the mode the results were loaded under
        // and not a later setMode.
        controller.setMode(mode);
        controller.loadResultsForTesting(all, std::nullopt, {}, {});
        QCOMPARE(controller.recommendedAction(all[index]), action);
        const RecommendationExplanation advice = controller.recommendationExplanation(all[index]);
        QCOMPARE(advice.title, title);
        QCOMPARE(advice.body, body);
        QCOMPARE(advice.isSafe, safe);
    }

    // A category value without a case of its own must give NoAction, empty texts and isSafe false
    // rather than another category's advice. The controller is const and has no results loaded, so
    // both calls work from the match they are handed.
    void unknownCategoryHasNoAdvice()
    {
        FolderMatch odd = oneOfEach().first();
        odd.category = static_cast<MatchCategory>(9);
        const AnalyzerController controller;
        QCOMPARE(controller.recommendedAction(odd), FolderActionChoice::NoAction);
        const RecommendationExplanation advice = controller.recommendationExplanation(odd);
        QVERIFY(advice.title.isEmpty() && advice.body.isEmpty() && !advice.isSafe);
    }
};

QTEST_GUILESS_MAIN(tst_PlannedActions)
#include "tst_plannedactions.moc"
