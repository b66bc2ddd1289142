/*
 * Checks how AnalyzerController behaves without running a scan: its starting values, which setter
 * emits which signal, and when its cached lists become stale. The signal tests share one pattern:
 * bring the controller to a known state, attach a SignalRecorder or QSignalSpy afterwards so that
 * setup signals are not counted, act, then compare. State is read, and sometimes planted, straight
 * through public members such as phase and cancelFlag. Functions ending in _data supply the rows
 * that the test of the same name fetches by column name, so column names and types must agree in
 * both.
 */
#include "analyzercontroller.h"
#include "controllertestdata.h"

#include <QtTest>

#include <functional>

using namespace qv;
using testdata::SignalRecorder;

using ControllerAction = std::function<void(AnalyzerController &)>;
// QTest stores table cells by meta type, so the std::function alias has to be declared before it
// can be a column and be fetched again.
Q_DECLARE_METATYPE(ControllerAction)

class tst_ControllerState : public QObject {
    Q_OBJECT
private slots:
    // These defaults matter to the other tests too: a row that sets a value equal to its default
    // would see no signal.
    void startsWithTheDocumentedState()
    {
        const AnalyzerController controller;
        QCOMPARE(controller.mode, AnalysisMode::DualVolume);
        QVERIFY(controller.folderA.isEmpty() && controller.folderB.isEmpty());
        QCOMPARE(controller.settings.minFilesThreshold, 2);
        QCOMPARE(controller.settings.minSizeBytesThreshold, 1024);
        QCOMPARE(controller.settings.similarityThreshold, 0.5);
        QVERIFY(controller.settings.ignoreHiddenAndSystemFiles);
        QVERIFY(!controller.settings.enableSampleHashing);
        QVERIFY(controller.settings.parallelDistinctVolumes);
        QVERIFY(controller.includeIntraVolumeDuplicates);
        QCOMPARE(controller.layoutMode, ViewLayoutMode::DualTree);
        QCOMPARE(controller.treePerspective, TreePerspective::SourceA);
        QVERIFY(!controller.showUniqueFolders);
        QVERIFY(!controller.filterCategory && !controller.filterScope);
        QCOMPARE(controller.sortOption, SortOption::Category);
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        QVERIFY(!controller.summary);
        QVERIFY(controller.selectedMatchId.isNull());
        // Both caches begin stale, so the first read has to build them.
        QVERIFY(controller.filteredDirty && controller.groupsDirty);
        // No cancel flag exists yet; this is an empty pointer and not a flag holding false.
        QVERIFY(!controller.cancelFlag);
        QCOMPARE(controller.runGeneration, quint64(0));
    }

    // One row is one action on a fresh controller. cachesStale stands for both dirty flags
    // together, and repeatEmits tells whether running the same action a second time signals again.
    void settersEmitOnlyOnChange_data()
    {
        QTest::addColumn<ControllerAction>("action");
        QTest::addColumn<QStringList>("signalNames");
        QTest::addColumn<bool>("cachesStale");
        QTest::addColumn<bool>("repeatEmits");

        const QStringList inputs{QStringLiteral("inputsChanged")};
        const QStringList settings{QStringLiteral("settingsChanged")};
        const QStringList filters{QStringLiteral("filtersChanged")};
        const QStringList layout{QStringLiteral("layoutChanged")};
        // Starts from default settings, changes one field and passes the whole struct, so a row
        // differs from the controller's state in that field alone. A field left out of the
        // comparison in setSettings would show up as its row getting no signal. The change is
        // captured by value because the action runs after this function has returned.
        auto withSetting = [](std::function<void(AnalyzerSettings &)> change) {
            return ControllerAction([change](AnalyzerController &c) {
                AnalyzerSettings s;
                change(s);
                c.setSettings(s);
            });
        };

        QTest::newRow("folder A") << ControllerAction([](AnalyzerController &c) { c.setFolderA(QStringLiteral("/a")); }) << inputs << false << false;
        QTest::newRow("folder B") << ControllerAction([](AnalyzerController &c) { c.setFolderB(QStringLiteral("/b")); }) << inputs << false << false;
        QTest::newRow("internal duplicates off") << ControllerAction([](AnalyzerController &c) { c.setIncludeIntraVolumeDuplicates(false); }) << inputs << false << false;
        // Swapping does not compare first: two empty folders still give inputsChanged, and so does
        // the repeat. It is the only row with repeatEmits set.
        QTest::newRow("swap empty folders") << ControllerAction([](AnalyzerController &c) { c.swapFolders(); }) << inputs << false << true;
        QTest::newRow("min files") << withSetting([](AnalyzerSettings &s) { s.minFilesThreshold = 3; }) << settings << false << false;
        QTest::newRow("min size") << withSetting([](AnalyzerSettings &s) { s.minSizeBytesThreshold = 1; }) << settings << false << false;
        QTest::newRow("similarity") << withSetting([](AnalyzerSettings &s) { s.similarityThreshold = 0.75; }) << settings << false << false;
        QTest::newRow("hidden files") << withSetting([](AnalyzerSettings &s) { s.ignoreHiddenAndSystemFiles = false; }) << settings << false << false;
        QTest::newRow("sample hashing") << withSetting([](AnalyzerSettings &s) { s.enableSampleHashing = true; }) << settings << false << false;
        QTest::newRow("parallel scanning") << withSetting([](AnalyzerSettings &s) { s.parallelDistinctVolumes = false; }) << settings << false << false;
        // The untouched struct equals what the controller already holds, so even the first call
        // stays silent.
        QTest::newRow("default settings") << withSetting([](AnalyzerSettings &) {}) << QStringList() << false << false;
        QTest::newRow("perspective") << ControllerAction([](AnalyzerController &c) { c.setTreePerspective(TreePerspective::SourceB); }) << layout << false << false;
        QTest::newRow("layout") << ControllerAction([](AnalyzerController &c) { c.setLayoutMode(ViewLayoutMode::MatchList); }) << layout << false << false;
        // Showing unique folders is announced as a filter change, yet the cached matches and
        // groups stay valid. The four filter rows below differ from it in marking both caches
        // stale.
        QTest::newRow("show unique keeps caches") << ControllerAction([](AnalyzerController &c) { c.setShowUniqueFolders(true); }) << filters << false << false;
        QTest::newRow("category") << ControllerAction([](AnalyzerController &c) { c.setFilterCategory(MatchCategory::Diverged); }) << filters << true << false;
        QTest::newRow("scope") << ControllerAction([](AnalyzerController &c) { c.setFilterScope(MatchScope::InternalB); }) << filters << true << false;
        QTest::newRow("search") << ControllerAction([](AnalyzerController &c) { c.setSearchQuery(QStringLiteral("photo")); }) << filters << true << false;
        QTest::newRow("sort") << ControllerAction([](AnalyzerController &c) { c.setSortOption(SortOption::Name); }) << filters << true << false;
        // The opposite case: the caches become stale but no signal tells the views.
        QTest::newRow("invalidate") << ControllerAction([](AnalyzerController &c) { c.invalidateCaches(); }) << QStringList() << true << false;
    }

    void settersEmitOnlyOnChange()
    {
        QFETCH(ControllerAction, action);
        QFETCH(QStringList, signalNames);
        QFETCH(bool, cachesStale);
        QFETCH(bool, repeatEmits);

        AnalyzerController controller;
        // Reading both lists clears the dirty flags. Without this they would still be true from
        // construction, and the rows expecting valid caches would fail.
        controller.filteredMatches();
        controller.linkedFolderGroups();
        QVERIFY(!controller.filteredDirty && !controller.groupsDirty);

        SignalRecorder recorder(&controller);
        action(controller);
        // take() hands over the recorded names and empties the recorder, so the check after the
        // repeat sees only the second round.
        QCOMPARE(recorder.take(), signalNames);
        QCOMPARE(controller.filteredDirty, cachesStale);
        QCOMPARE(controller.groupsDirty, cachesStale);

        // The same values arrive again. A setter that compares before storing must now emit
        // nothing.
        action(controller);
        QCOMPARE(recorder.take(), repeatEmits ? signalNames : QStringList());
    }

    // The query is stored and compared as typed, without trimming or folding case, even where the
    // result of the search would be the same.
    void filterChangesCompareExactly()
    {
        AnalyzerController controller;
        controller.setSearchQuery(QStringLiteral("photo"));
        controller.setFilterCategory(MatchCategory::ExactDuplicate);
        // Clears filteredDirty, so that finding it true further down proves that a query change
        // set it.
        controller.filteredMatches();
        SignalRecorder recorder(&controller);

        // A trailing blank or other capitals is another text, though it searches the same.
        controller.setSearchQuery(QStringLiteral("photo "));
        controller.setSearchQuery(QStringLiteral("Photo "));
        // One signal for each of the two edits: "photo" to "photo ", then "photo " to "Photo ".
        QCOMPARE(recorder.take(), QStringList(2, QStringLiteral("filtersChanged")));
        QVERIFY(controller.filteredDirty);
        QCOMPARE(controller.searchQuery, QStringLiteral("Photo "));

        controller.setFilterCategory(MatchCategory::ExactDuplicate);
        QCOMPARE(recorder.take(), QStringList());
        // The first call removes ExactDuplicate and signals; the second finds no category set and
        // stays silent, which leaves one signal in total.
        controller.setFilterCategory(std::nullopt);
        controller.setFilterCategory(std::nullopt);
        QCOMPARE(recorder.take(), QStringList{QStringLiteral("filtersChanged")});
    }

    void swapExchangesTheFolders()
    {
        AnalyzerController controller;
        controller.setFolderA(QStringLiteral("/a"));
        controller.setFolderB(QStringLiteral("/b"));
        // The spy is attached after the folder setters, whose own two signals would otherwise make
        // the count 3.
        QSignalSpy inputs(&controller, &AnalyzerController::inputsChanged);
        controller.swapFolders();
        QCOMPARE(controller.folderA, QStringLiteral("/b"));
        QCOMPARE(controller.folderB, QStringLiteral("/a"));
        // Both folders change under a single signal, so a listener is not told of a state where
        // only one of them has moved.
        QCOMPARE(inputs.count(), 1);
    }

    // Switching to one volume replaces DualTree with DecisionStudio; the other four layouts are
    // left alone.
    void modeChangesTheLayoutOnlyFromDualTree_data()
    {
        QTest::addColumn<ViewLayoutMode>("layoutBefore");
        QTest::addColumn<ViewLayoutMode>("layoutAfter");
        QTest::addColumn<QStringList>("signalNames");
        const QStringList inputsOnly{QStringLiteral("inputsChanged")};
        // The lists are compared in order, so this row also fixes that layoutChanged comes before
        // inputsChanged.
        QTest::newRow("dual tree") << ViewLayoutMode::DualTree << ViewLayoutMode::DecisionStudio
                                   << QStringList{QStringLiteral("layoutChanged"), QStringLiteral("inputsChanged")};
        QTest::newRow("decision studio") << ViewLayoutMode::DecisionStudio << ViewLayoutMode::DecisionStudio << inputsOnly;
        QTest::newRow("linked tree") << ViewLayoutMode::LinkedTree << ViewLayoutMode::LinkedTree << inputsOnly;
        QTest::newRow("single tree") << ViewLayoutMode::SingleTree << ViewLayoutMode::SingleTree << inputsOnly;
        QTest::newRow("match list") << ViewLayoutMode::MatchList << ViewLayoutMode::MatchList << inputsOnly;
    }

    void modeChangesTheLayoutOnlyFromDualTree()
    {
        QFETCH(ViewLayoutMode, layoutBefore);
        QFETCH(ViewLayoutMode, layoutAfter);
        QFETCH(QStringList, signalNames);

        AnalyzerController controller;
        // The controller is still in dual mode here, so DualTree is accepted as it is. In that row
        // the call changes nothing, since DualTree is the default.
        controller.setLayoutMode(layoutBefore);
        SignalRecorder recorder(&controller);
        controller.setMode(AnalysisMode::SingleVolume);
        QCOMPARE(controller.layoutMode, layoutAfter);
        QCOMPARE(recorder.take(), signalNames);

        // Back to two volumes: the layout stays whatever it is.
        controller.setMode(AnalysisMode::DualVolume);
        // The switch is not undone on the way back: a layout that went from DualTree to
        // DecisionStudio remains DecisionStudio.
        QCOMPARE(controller.layoutMode, layoutAfter);
        QCOMPARE(recorder.take(), QStringList{QStringLiteral("inputsChanged")});
        controller.setMode(AnalysisMode::DualVolume);
        QCOMPARE(recorder.take(), QStringList());
    }

    // While one volume is analysed, a request for DualTree is stored as SingleTree.
    void dualTreeMeansSingleTreeForOneVolume()
    {
        AnalyzerController controller;
        controller.setMode(AnalysisMode::SingleVolume);
        // Leaves the tree layouts first, so that the next request is a real change and must signal
        // once.
        controller.setLayoutMode(ViewLayoutMode::MatchList);
        QSignalSpy layout(&controller, &AnalyzerController::layoutChanged);
        controller.setLayoutMode(ViewLayoutMode::DualTree);
        QCOMPARE(controller.layoutMode, ViewLayoutMode::SingleTree);
        QCOMPARE(layout.count(), 1);
        // The request has to be translated before it is compared. Comparing DualTree directly with
        // the stored SingleTree would find a difference and emit on each repeat.
        controller.setLayoutMode(ViewLayoutMode::DualTree);
        QCOMPARE(layout.count(), 1);
    }

    // Starting needs folder A, also folder B in dual mode, and a phase in which nothing is
    // running.
    void canStartAnalysis_data()
    {
        QTest::addColumn<AnalysisMode>("mode");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<AnalysisPhase>("phase");
        QTest::addColumn<bool>("expected");
        const QString a = QStringLiteral("/a"), b = QStringLiteral("/b");
        QTest::newRow("dual, both folders") << AnalysisMode::DualVolume << a << b << AnalysisPhase::Idle << true;
        QTest::newRow("dual, no B") << AnalysisMode::DualVolume << a << QString() << AnalysisPhase::Idle << false;
        QTest::newRow("dual, no A") << AnalysisMode::DualVolume << QString() << b << AnalysisPhase::Idle << false;
        QTest::newRow("single, no B") << AnalysisMode::SingleVolume << a << QString() << AnalysisPhase::Idle << true;
        // A folder in B does not stand in for a missing A, even in single mode.
        QTest::newRow("single, no A") << AnalysisMode::SingleVolume << QString() << b << AnalysisPhase::Idle << false;
        // Completed and Failed do not block a new run, so the user need not reset anything first.
        QTest::newRow("after completion") << AnalysisMode::DualVolume << a << b << AnalysisPhase::Completed << true;
        QTest::newRow("after failure") << AnalysisMode::DualVolume << a << b << AnalysisPhase::Failed << true;
        QTest::newRow("scanning A") << AnalysisMode::SingleVolume << a << b << AnalysisPhase::ScanningSourceA << false;
        QTest::newRow("scanning B") << AnalysisMode::DualVolume << a << b << AnalysisPhase::ScanningSourceB << false;
        QTest::newRow("scanning both") << AnalysisMode::DualVolume << a << b << AnalysisPhase::ScanningBoth << false;
        QTest::newRow("comparing") << AnalysisMode::DualVolume << a << b << AnalysisPhase::Comparing << false;
    }

    void canStartAnalysis()
    {
        QFETCH(AnalysisMode, mode);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(AnalysisPhase, phase);
        QFETCH(bool, expected);

        AnalyzerController controller;
        controller.setMode(mode);
        controller.setFolderA(a);
        controller.setFolderB(b);
        // The phase is written directly, which avoids starting a real scan to reach it.
        controller.phase = phase;
        QCOMPARE(controller.canStartAnalysis(), expected);
        // Relies on the declaration order of AnalysisPhase: whatever lies from ScanningSourceA to
        // Comparing counts as running. A phase added inside that range would count too, and moving
        // one out of it would break this check.
        const bool running = phase >= AnalysisPhase::ScanningSourceA && phase <= AnalysisPhase::Comparing;
        QCOMPARE(controller.isRunning(), running);
    }

    // Cancelling with results present resets the phase and status text but leaves the matches,
    // summary, selection and error message alone.
    void cancelInCompletedKeepsTheResults()
    {
        AnalyzerController controller;
        const FolderNode a = testdata::folder(QStringLiteral("/a"), QString());
        const FolderNode b = testdata::folder(QStringLiteral("/b"), QString());
        controller.loadResultsForTesting({testdata::match(a, b, MatchCategory::ExactDuplicate)},
                                         AnalysisSummary{}, {a}, {b});
        // No worker has run, so the flag and both texts are planted by hand to see which of them
        // cancelAnalysis touches.
        controller.cancelFlag = std::make_shared<std::atomic<bool>>(false);
        controller.statusMessage = QStringLiteral("Comparing Source A and Source B...");
        controller.errorMessage = QStringLiteral("kept");
        // Read after loading, so only the step made by the cancel itself is measured.
        const quint64 generation = controller.runGeneration;

        SignalRecorder recorder(&controller);
        controller.cancelAnalysis();
        QCOMPARE(recorder.take(), QStringList{QStringLiteral("phaseChanged")});
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        QVERIFY(controller.statusMessage.isEmpty());
        QCOMPARE(controller.errorMessage, QStringLiteral("kept"));
        QCOMPARE(controller.runGeneration, generation + 1);
        // The flag is set to true and the pointer is kept, so other holders of the same shared
        // flag can see the cancellation.
        QVERIFY(controller.cancelFlag->load());
        QCOMPARE(controller.matches.size(), 1);
        QVERIFY(controller.summary.has_value());
        QCOMPARE(controller.selectedMatchId, controller.matches.first().id);
    }

    void dismissErrorReturnsToIdle()
    {
        AnalyzerController controller;
        // Failure is set up by hand; dismissing it must clear the text and return to Idle with a
        // single phaseChanged.
        controller.phase = AnalysisPhase::Failed;
        controller.errorMessage = QStringLiteral("Selected path is not a valid directory: /x");
        QSignalSpy phase(&controller, &AnalyzerController::phaseChanged);
        controller.dismissError();
        QCOMPARE(phase.count(), 1);
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        QVERIFY(controller.errorMessage.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ControllerState)
#include "tst_controllerstate.moc"
