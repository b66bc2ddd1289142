/*
 * Drives real analysis runs over small folder trees on disk and checks what the controller
 * announces, stores and hands out as trees, for runs that complete, fail, are cancelled, are
 * replaced or lose their controller. The work happens on the analysis thread pool, and its reports
 * reach the controller only when the test's own thread turns its event loop. Between startAnalysis
 * and the next turn a test can therefore change inputs, cancel or destroy the controller before
 * anything is delivered. Logs are attached just before the step they watch, since they hold
 * everything emitted from then on.
 */
#include "analysisthreadpool.h"
#include "analyzercontroller.h"
#include "controllertestdata.h"
#include "fixturetree.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace qv;
using testdata::dump;
using testdata::SignalRecorder;

namespace {

// An upper bound only: the waiting macros return as soon as the value fits, so a large limit costs
// time just when a test fails.
constexpr int kRunTimeoutMs = 60000;

// Every (phase, status text) the controller announced.
class PhaseLog {
public:
    explicit PhaseLog(AnalyzerController *controller)
    {
        // Phase and text are read while the signal is being emitted, so a line is right only if
        // the controller sets both before it emits. The number is the enum's integer value: 1 is
        // ScanningSourceA, 5 Completed and 6 Failed, so changing the order of AnalysisPhase breaks
        // the expected lines.
        QObject::connect(controller, &AnalyzerController::phaseChanged, &m_context, [this, controller] {
            lines << QStringLiteral("%1 %2").arg(int(controller->phase)).arg(controller->statusMessage);
        });
    }
    QStringList lines;

private:
    QObject m_context;
};

// The job and every scan task have ended and their queued reports have run.
void drainJobs()
{
    // The order matters: once the workers are done all their reports are queued, and only then
    // does one pass over the events deliver them all. Deferred deletions need the explicit call,
    // because processEvents outside a running event loop leaves them pending.
    qv::analysisThreadPool()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QSet<QString> pairOf(const FolderMatch &match)
{
    // A set makes the check independent of which folder ended up as A. Two folders with the same
    // relative path collapse into one element, so a match of Photos with Photos compares equal to
    // {"Photos"}.
    return {match.folderA.relativePathFromRoot, match.folderB.relativePathFromRoot};
}

// Source A: Photos {5000, 3000} and Docs {2000, 2000}. Source B: the same
// Photos, and Docs with one more file of 4000 bytes.
void fillDualSources(const FixtureTree &a, const FixtureTree &b)
{
    // Each side gets four files of 12000 bytes in total; the extra file below brings B to five
    // files and 16000 bytes. The summary checks rest on these sums.
    for (const FixtureTree *side : {&a, &b}) {
        side->addFile(QStringLiteral("Photos/a.jpg"), 5000);
        side->addFile(QStringLiteral("Photos/b.jpg"), 3000);
        side->addFile(QStringLiteral("Docs/x.txt"), 2000);
        side->addFile(QStringLiteral("Docs/y.txt"), 2000);
    }
    b.addFile(QStringLiteral("Docs/z.txt"), 4000);
}

// Starts a single-volume run over a folder "a" of two files of 2000 bytes.
void startSmallRun(AnalyzerController &controller, const FixtureTree &volume)
{
    // A scan of this tree yields two folder records, the root and "a". They can't pair with each
    // other, so a finished run has no matches.
    volume.addFile(QStringLiteral("a/1.bin"), 2000);
    volume.addFile(QStringLiteral("a/2.bin"), 2000);
    controller.setMode(AnalysisMode::SingleVolume);
    controller.setFolderA(volume.root());
    controller.startAnalysis();
}

// The session names a single-volume run of `root`, whatever the inputs hold now.
void snapshotNamesTheVolume(const AnalyzerController &controller, const QString &root)
{
    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its
    // caller carries on with the next line.
    const SavedAnalysisSession snapshot = controller.buildSessionSnapshot();
    QCOMPARE(snapshot.mode, AnalysisMode::SingleVolume);
    QCOMPARE(snapshot.folderAPath, root);
    QVERIFY(snapshot.folderBPath.isEmpty());
}

// The line each run announces first, from within startAnalysis, before the scan has a text of its
// own.
const QString kStart = QStringLiteral("1 Starting filesystem metadata crawl...");

} // namespace

class tst_AnalysisRun : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a check ended it
    // early, so no job of one test is still running in the next.
    void cleanup() { drainJobs(); }

    void singleVolumeRunCompletes()
    {
        FixtureTree volume;
        // Four folders result: the root, photos, backup and backup/photos. Names and sizes in the
        // two photos folders agree, which makes them the one pair to find.
        volume.addFile(QStringLiteral("photos/a.jpg"), 5000);
        volume.addFile(QStringLiteral("photos/b.jpg"), 3000);
        volume.addFile(QStringLiteral("backup/photos/a.jpg"), 5000);
        volume.addFile(QStringLiteral("backup/photos/b.jpg"), 3000);

        AnalyzerController controller;
        controller.setMode(AnalysisMode::SingleVolume);
        controller.setFolderA(volume.root());
        // Plans an action under a random id so that there is something to clear: the start has to
        // drop the plans made for earlier results.
        controller.setAction(QUuid::createUuid(), FolderActionChoice::SyncAToB);

        PhaseLog phases(&controller);
        SignalRecorder recorder(&controller);
        controller.startAnalysis();
        // The phase changes inside startAnalysis itself, so it can be checked without turning the
        // event loop.
        QCOMPARE(controller.phase, AnalysisPhase::ScanningSourceA);
        QVERIFY(controller.plannedActions.isEmpty());
        // Inputs changed while the run works: its results still describe one volume.
        controller.setMode(AnalysisMode::DualVolume);
        // Asks for the layout that doesn't fit a single-volume result. Installing the results puts
        // it back to SingleTree, which is where the late layoutChanged below comes from.
        controller.setLayoutMode(ViewLayoutMode::DualTree);
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Completed, kRunTimeoutMs);

        const QString comparing = QStringLiteral("Finding internal duplicates in volume...");
        // Completion brings no text of its own: the last line repeats the comparing text and only
        // the phase number moves from 4 to 5.
        QCOMPARE(phases.lines, (QStringList{kStart, QStringLiteral("1 Scanning volume..."),
                                            "4 " + comparing, "5 " + comparing}));
        const QStringList seen = recorder.take();
        // The first three signals come from the start, the next two from the inputs changed right
        // after it. All five are emitted before any report of the job can arrive.
        QCOMPARE(seen.mid(0, 5), (QStringList{"phaseChanged", "resultsChanged", "plannedActionsChanged",
                                              "inputsChanged", "layoutChanged"}));
        // phaseChanged comes last, so whoever reacts to Completed finds results, selection and
        // layout already in place.
        QCOMPARE(seen.mid(seen.size() - 4),
                 (QStringList{"layoutChanged", "resultsChanged", "selectionChanged", "phaseChanged"}));
        QVERIFY(seen.contains(QStringLiteral("progressUpdated")));
        QCOMPARE(controller.layoutMode, ViewLayoutMode::SingleTree);

        // The root never pairs; photos and backup/photos are exact copies.
        QCOMPARE(controller.matches.size(), 1);
        const FolderMatch &match = controller.matches.first();
        QCOMPARE(match.category, MatchCategory::ExactDuplicate);
        QCOMPARE(match.scope, MatchScope::InternalA);
        QCOMPARE(pairOf(match), (QSet<QString>{"photos", "backup/photos"}));
        // The run selects its first match by itself, so the detail view has something to show.
        QCOMPARE(controller.selectedMatchId, match.id);
        QCOMPARE(controller.scannedNodesA.size(), 4);
        QVERIFY(controller.scannedNodesB.isEmpty());

        QVERIFY(controller.summary);
        QCOMPARE(controller.summary->foldersScannedA, 4);
        QCOMPARE(controller.summary->filesScannedA, 4);
        QCOMPARE(controller.summary->bytesScannedA, qint64(16000));
        QCOMPARE(controller.summary->exactDuplicatesCount, 1);
        QCOMPARE(controller.summary->internalAMatchesCount, 1);
        // One of the two copies can go: 5000 + 3000 = 8000 bytes, not the 16000 that both copies
        // take up together.
        QCOMPARE(controller.summary->potentialReclaimableBytes, qint64(8000));
        QVERIFY(controller.summary->durationSeconds > 0.0);

        QCOMPARE(controller.progressA.currentItem, QStringLiteral("Indexing complete"));
        QCOMPARE(controller.progressA.filesScanned, 4);
        QCOMPARE(controller.progressA.bytesScanned, qint64(16000));
        QCOMPARE(controller.progressA.foldersScanned, 4);

        // The count of a "contains" node is the number of matched folders below it: 2 for the
        // root, 1 for backup. Both trees are expected to be alike, because both ends of the match
        // lie in the same volume.
        const QStringList expectedTree{
            "root contains [] 2",
            "  /backup contains [] 1",
            "    /backup/photos exact [photos] 0",
            "  /photos exact [backup/photos] 0",
        };
        QCOMPARE(dump(controller.fullTreeRootA), expectedTree);
        QCOMPARE(dump(controller.fullTreeRootB), expectedTree);

        // The session names the run's mode, not the one chosen meanwhile.
        controller.setFolderB(QStringLiteral("/never/scanned"));
        snapshotNamesTheVolume(controller, volume.root());
    }

    // A run works on the analysis pool alone: Qt's global pool, over which
    // the window's painting splits its large fills and then waits, stays free.
    void runLeavesQtsGlobalPoolFree()
    {
        FixtureTree a;
        FixtureTree b;
        fillDualSources(a, b);
        AnalyzerController controller;
        controller.setFolderA(a.root());
        controller.setFolderB(b.root());
        controller.startAnalysis();
        // The job is already on the analysis pool when startAnalysis returns, which shows that the
        // run isn't simply working elsewhere.
        QVERIFY(analysisThreadPool()->activeThreadCount() >= 1);
        int busiestGlobal = 0;
        QElapsedTimer waited;
        waited.start();
        // Polls by hand instead of using a waiting macro, because the peak has to be sampled
        // between turns of the event loop. Each turn handles pending events for 5 ms at most. If
        // the time runs out, the loop ends and the phase check below fails.
        while (controller.isRunning() && waited.elapsed() < kRunTimeoutMs) {
            busiestGlobal = std::max(busiestGlobal, QThreadPool::globalInstance()->activeThreadCount());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCOMPARE(controller.phase, AnalysisPhase::Completed);
        QVERIFY(!controller.matches.isEmpty());
        QCOMPARE(busiestGlobal, 0);
    }

    void resultsOfARunKeepItsInputsAfterATestLoad()
    {
        FixtureTree volume;
        AnalyzerController controller;
        startSmallRun(controller, volume);

        // Results loaded meanwhile do not invalidate the run, whose own results follow.
        controller.setMode(AnalysisMode::DualVolume);
        controller.setFolderA(QStringLiteral("/other/A"));
        controller.setFolderB(QStringLiteral("/other/B"));
        // Loading takes the current inputs as those of the loaded results, hence /other/A in the
        // snapshot, but leaves the run number alone. The reports of the running job are therefore
        // still accepted.
        controller.loadResultsForTesting({}, AnalysisSummary{}, {}, {});
        QCOMPARE(controller.buildSessionSnapshot().folderAPath, QStringLiteral("/other/A"));
        // No waiting loop is needed: when the pool is done the reports are all queued, and one
        // pass brings the controller to Completed.
        drainJobs();
        QCOMPARE(controller.phase, AnalysisPhase::Completed);
        QCOMPARE(controller.scannedNodesA.size(), 2);
        snapshotNamesTheVolume(controller, volume.root());
    }

    void restoreDuringARunKeepsTheSession()
    {
        FixtureTree volume;
        AnalyzerController controller;
        startSmallRun(controller, volume);
        // Keeps hold of the flag of this very run, so it can be checked whatever the controller
        // does with its own member afterwards.
        const auto flag = controller.cancelFlag;

        SavedAnalysisSession session;
        session.folderAPath = QStringLiteral("/vol/A");
        session.folderBPath = QStringLiteral("/vol/B");
        session.scannedNodesA = {testdata::folder("/vol/A", "")};
        session.summary = AnalysisSummary{};
        // Unlike loading results, restoring a session gives up the running job: it raises the
        // cancel flag, and the job's reports must no longer count.
        controller.restoreSession(session);
        QVERIFY(flag->load());

        // Attached after the restore, so its own signals are not recorded; anything in the log
        // would be a late report of the abandoned run.
        SignalRecorder recorder(&controller);
        drainJobs();
        QTest::qWait(20);
        QCOMPARE(recorder.take(), QStringList());
        QCOMPARE(controller.phase, AnalysisPhase::Completed);
        // The session never sets a mode, so this is the record's default replacing the
        // SingleVolume the run was started with.
        QCOMPARE(controller.mode, AnalysisMode::DualVolume);
        // One record is the session's; the run itself would have installed two, the root and "a".
        QCOMPARE(controller.scannedNodesA.size(), 1);
        QCOMPARE(controller.progressA.filesScanned, 0);
    }

    void runWithoutMatchesSelectsNothing()
    {
        FixtureTree volume;
        volume.addFile(QStringLiteral("one/a.bin"), 5000);
        volume.addFile(QStringLiteral("one/b.bin"), 5000);
        AnalyzerController controller;
        controller.setMode(AnalysisMode::SingleVolume);
        controller.setFolderA(volume.root());
        controller.startAnalysis();
        // Attached after the start, so that just the install is counted. It announces the
        // selection once even though there is no match to select.
        QSignalSpy selection(&controller, &AnalyzerController::selectionChanged);
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Completed, kRunTimeoutMs);
        QVERIFY(controller.matches.isEmpty());
        QVERIFY(controller.selectedMatchId.isNull());
        QCOMPARE(selection.count(), 1);
    }

    void dualVolumeRunCompletes_data()
    {
        // A parallel scan needs both a second device and the setting. The first row lacks the
        // device and the third lacks the setting, so both expect A and B one after the other.
        QTest::addColumn<bool>("bOnTmpfs");
        QTest::addColumn<bool>("parallelSetting");
        QTest::addColumn<bool>("includeInternal");
        QTest::addColumn<QStringList>("expectedPhases");
        QTest::addColumn<bool>("usedParallel");

        const QString sequentialA = QStringLiteral("1 Scanning Source A (same physical drive \u2014 sequential I/O)...");
        const QString sequentialB = QStringLiteral("2 Scanning Source B...");
        const QString both = QStringLiteral("3 Distinct physical drives detected \u2014 scanning Source A & Source B in parallel...");
        // The log keeps repeats, and each row expects this line twice in a row, so a lost or an
        // extra announcement makes the comparison fail.
        const QString comparing = QStringLiteral("4 Comparing Source A and Source B...");
        const QString internalA = QStringLiteral("4 Finding internal duplicates in Source A...");
        const QString internalB = QStringLiteral("4 Finding internal duplicates in Source B...");
        // The text of the last pass stays on when the run completes. Without the internal pass
        // that is the comparing text, as in the last row.
        const QString done = QStringLiteral("5 Finding internal duplicates in Source B...");

        QTest::newRow("one device") << false << true << true
                                    << QStringList{kStart, sequentialA, sequentialB, comparing, comparing, internalA, internalB, done}
                                    << false;
        QTest::newRow("tmpfs, parallel") << true << true << true
                                         << QStringList{kStart, both, comparing, comparing, internalA, internalB, done}
                                         << true;
        QTest::newRow("tmpfs, parallel off") << true << false << true
                                             << QStringList{kStart, sequentialA, sequentialB, comparing, comparing, internalA, internalB, done}
                                             << false;
        QTest::newRow("tmpfs, no internal pass") << true << true << false
                                                 << QStringList{kStart, both, comparing, comparing, "5 Comparing Source A and Source B..."}
                                                 << true;
    }

    void dualVolumeRunCompletes()
    {
        QFETCH(bool, bOnTmpfs);
        QFETCH(bool, parallelSetting);
        QFETCH(bool, includeInternal);
        QFETCH(QStringList, expectedPhases);
        QFETCH(bool, usedParallel);
        // The directory is specific to Linux; elsewhere, or when it can't be written to, the rows
        // that need a second device are skipped rather than failed.
        if (bOnTmpfs && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no writable tmpfs at /dev/shm");

        FixtureTree a;
        // B's location depends on the row: /dev/shm puts it on another file system than A, the
        // default constructor puts it where A's tree is made.
        std::unique_ptr<FixtureTree> b = bOnTmpfs ? std::make_unique<FixtureTree>(QStringLiteral("/dev/shm"))
                                                  : std::make_unique<FixtureTree>();
        fillDualSources(a, *b);

        AnalyzerController controller;
        controller.setFolderA(a.root());
        controller.setFolderB(b->root());
        AnalyzerSettings settings;
        settings.parallelDistinctVolumes = parallelSetting;
        // The whole settings record is replaced, so apart from the parallel switch the run uses
        // the defaults.
        controller.setSettings(settings);
        controller.setIncludeIntraVolumeDuplicates(includeInternal);

        PhaseLog phases(&controller);
        SignalRecorder recorder(&controller);
        controller.startAnalysis();
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Completed, kRunTimeoutMs);
        QCOMPARE(phases.lines, expectedPhases);
        const QStringList seen = recorder.take();
        // No layoutChanged here, in contrast to the single-volume run: the layout already fits two
        // sources, and the install leaves it untouched.
        QCOMPARE(seen.mid(seen.size() - 3), (QStringList{"resultsChanged", "selectionChanged", "phaseChanged"}));
        QVERIFY(!seen.contains(QStringLiteral("layoutChanged")));

        // Photos are exact copies; B's Docs holds A's two files plus one.
        QCOMPARE(controller.matches.size(), 2);
        // The checks go by position, so they also fix the order of the list: the exact copy comes
        // before the superset.
        QCOMPARE(controller.matches[0].category, MatchCategory::ExactDuplicate);
        QCOMPARE(pairOf(controller.matches[0]), QSet<QString>{"Photos"});
        QCOMPARE(controller.matches[1].category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(pairOf(controller.matches[1]), QSet<QString>{"Docs"});
        QCOMPARE(controller.matches[1].onlyInBFilesCount, 1);

        const AnalysisSummary s = *controller.summary;
        QCOMPARE(s.foldersScannedA, 3);
        QCOMPARE(s.foldersScannedB, 3);
        QCOMPARE(s.filesScannedA, 4);
        QCOMPARE(s.filesScannedB, 5);
        QCOMPARE(s.bytesScannedA, qint64(12000));
        QCOMPARE(s.bytesScannedB, qint64(16000));
        QCOMPARE(s.crossVolumeMatchesCount, 2);
        // Photos can go on one side, 5000 + 3000 = 8000, and so can A's Docs, 2000 + 2000 = 4000,
        // because B holds both of its files. The extra file z.txt doesn't count.
        QCOMPARE(s.potentialReclaimableBytes, qint64(8000 + 4000));
        QCOMPARE(s.usedParallelScan, usedParallel);

        QCOMPARE(controller.progressA.currentItem, QStringLiteral("Indexing complete"));
        QCOMPARE(controller.progressB.currentItem, QStringLiteral("Indexing complete"));
        QCOMPARE(controller.progressB.filesScanned, 5);

        // The same match reads as subset from A and superset from B. Its count of 1 is the figure
        // checked above as onlyInBFilesCount, while the root's 2 counts the matched folders below.
        QCOMPARE(dump(controller.fullTreeRootA),
                 (QStringList{"root contains [] 2", "  /Docs subset [Docs] 1", "  /Photos exact [Photos] 0"}));
        QCOMPARE(dump(controller.fullTreeRootB),
                 (QStringList{"root contains [] 2", "  /Docs superset [Docs] 1", "  /Photos exact [Photos] 0"}));
    }

    void treeFilterOfTheStartOrOfTheInstall_data()
    {
        // Each row gives the filter at the start and the one in force when the results arrive; the
        // expected trees follow the latter. treesOfTheRun tells whether the two amount to the same
        // filter, so that the trees filtered by the run can be used as they are.
        QTest::addColumn<bool>("uniqueAtStart");
        QTest::addColumn<QString>("searchAtStart");
        QTest::addColumn<bool>("uniqueAtInstall");
        QTest::addColumn<QString>("searchAtInstall");
        QTest::addColumn<QStringList>("expectedA");
        QTest::addColumn<QStringList>("expectedB");
        QTest::addColumn<bool>("treesOfTheRun");

        const QStringList matchedA{"root contains [] 2", "  /Docs subset [Docs] 1", "  /Photos exact [Photos] 0"};
        const QStringList matchedB{"root contains [] 2", "  /Docs superset [Docs] 1", "  /Photos exact [Photos] 0"};
        const QStringList everythingA{"root contains [] 2", "  /Docs subset [Docs] 1", "  /Misc unique [] 0",
                                      "  /Photos exact [Photos] 0"};
        const QStringList everythingB{"root contains [] 2", "  /Docs superset [Docs] 1", "  /Extra unique [] 0",
                                      "  /Photos exact [Photos] 0"};
        // The root still counts 2 although the search hides Photos: filtering removes nodes but
        // doesn't recount those that stay.
        const QStringList docsA{"root contains [] 2", "  /Docs subset [Docs] 1"};
        const QStringList docsB{"root contains [] 2", "  /Docs superset [Docs] 1"};

        QTest::newRow("unchanged, matched folders") << false << QString() << false << QString() << matchedA
                                                    << matchedB << true;
        QTest::newRow("unchanged, unique folders") << true << QString() << true << QString() << everythingA
                                                   << everythingB << true;
        QTest::newRow("unchanged, a search") << false << QStringLiteral("docs") << false << QStringLiteral("docs")
                                             << docsA << docsB << true;
        // The search is compared without outer blanks and without regard to case, so " DOCS "
        // equals "docs" and the run's own trees remain valid.
        QTest::newRow("only blanks and capitals differ") << false << QStringLiteral("docs") << false
                                                         << QStringLiteral(" DOCS ") << docsA << docsB << true;
        QTest::newRow("search typed during the run") << false << QString() << false << QStringLiteral("docs")
                                                     << docsA << docsB << false;
        QTest::newRow("search cleared during the run") << false << QStringLiteral("docs") << false << QString()
                                                       << matchedA << matchedB << false;
        QTest::newRow("unique folders shown during the run") << false << QString() << true << QString()
                                                             << everythingA << everythingB << false;
        QTest::newRow("unique folders hidden during the run") << true << QString() << false << QString()
                                                              << matchedA << matchedB << false;
        // Misc exists in A only. B's tree has no hit at all, so not even its root is left and the
        // dump is empty.
        QTest::newRow("unique hit typed during the run") << false << QString() << true << QStringLiteral("misc")
                                                         << QStringList{"root contains [] 2", "  /Misc unique [] 0"}
                                                         << QStringList() << false;
    }

    void treeFilterOfTheStartOrOfTheInstall()
    {
        QFETCH(bool, uniqueAtStart);
        QFETCH(QString, searchAtStart);
        QFETCH(bool, uniqueAtInstall);
        QFETCH(QString, searchAtInstall);
        QFETCH(QStringList, expectedA);
        QFETCH(QStringList, expectedB);
        QFETCH(bool, treesOfTheRun);

        // Beside the matched Photos and Docs, each side holds a folder of one
        // file, too few to match: it is unique.
        FixtureTree a;
        FixtureTree b;
        fillDualSources(a, b);
        a.addFile(QStringLiteral("Misc/n.txt"), 700);
        b.addFile(QStringLiteral("Extra/e.txt"), 700);

        AnalyzerController controller;
        controller.setFolderA(a.root());
        controller.setFolderB(b.root());
        controller.setShowUniqueFolders(uniqueAtStart);
        controller.setSearchQuery(searchAtStart);
        controller.startAnalysis();
        // The results can only arrive once the event loop runs: these changes
        // come while the run works.
        controller.setShowUniqueFolders(uniqueAtInstall);
        controller.setSearchQuery(searchAtInstall);
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Completed, kRunTimeoutMs);
        QCOMPARE(controller.matches.size(), 2);

        QCOMPARE(dump(controller.treeRootA()), expectedA);
        QCOMPARE(dump(controller.treeRootB()), expectedB);
        // Both roots fetched in one call have to agree with those fetched one by one, whichever
        // way the trees came about.
        const HierarchyTrees both = controller.treeRoots();
        QCOMPARE(dump(both.rootA), expectedA);
        QCOMPARE(dump(both.rootB), expectedB);
        // With two sources and the layout untouched, the active tree is that of A.
        QCOMPARE(dump(controller.activeTreeRoot()), expectedA);
        // The run's own filtered copy is handed out while the filter is the
        // one it started with; any other filter makes a copy per call.
        if (!expectedA.isEmpty())
            QCOMPARE(controller.treeRootA() == controller.treeRootA(), treesOfTheRun);

        // The same records filtered at install give the same trees.
        AnalyzerController atInstall;
        // This controller never runs: it takes the finished records through the loading path.
        // Equal dumps show that trees filtered during a run and trees filtered later don't drift
        // apart.
        atInstall.setShowUniqueFolders(uniqueAtInstall);
        atInstall.setSearchQuery(searchAtInstall);
        atInstall.loadResultsForTesting(controller.matches, controller.summary, controller.scannedNodesA,
                                        controller.scannedNodesB);
        QCOMPARE(dump(atInstall.treeRootA()), expectedA);
        QCOMPARE(dump(atInstall.treeRootB()), expectedB);

        // A filter changed after the install applies at once.
        controller.setShowUniqueFolders(true);
        controller.setSearchQuery(QStringLiteral("photos"));
        QCOMPARE(dump(controller.treeRootA()), (QStringList{"root contains [] 2", "  /Photos exact [Photos] 0"}));
        QCOMPARE(dump(controller.treeRoots().rootB),
                 (QStringList{"root contains [] 2", "  /Photos exact [Photos] 0"}));
        // Both returned pointers are alive while they are compared, so two copies can't happen to
        // share an address: unequal means that each call made its own.
        QVERIFY(controller.treeRootA() != controller.treeRootA());
    }

    void failedRunsReportTheScannerText_data()
    {
        QTest::addColumn<AnalysisMode>("mode");
        QTest::addColumn<QString>("brokenSide"); // "A" or "B"
        QTest::addColumn<bool>("bIsFileOnTmpfs");
        QTest::addColumn<QStringList>("expectedPhases");

        const QString sequentialA = QStringLiteral("1 Scanning Source A (same physical drive \u2014 sequential I/O)...");
        const QString both = QStringLiteral("3 Distinct physical drives detected \u2014 scanning Source A & Source B in parallel...");
        // A failure keeps the last scanning text and changes the phase to 6. mid(2) cuts the old
        // number and the blank, so "1 Scanning Source A..." becomes "6 Scanning Source A...".
        QTest::newRow("volume removed") << AnalysisMode::SingleVolume << "A" << false
                                        << QStringList{kStart, "1 Scanning volume...", "6 Scanning volume..."};
        QTest::newRow("A removed, B never scanned") << AnalysisMode::DualVolume << "A" << false
                                                    << QStringList{kStart, sequentialA, "6 " + sequentialA.mid(2)};
        QTest::newRow("B removed, scanned after A") << AnalysisMode::DualVolume << "B" << false
                                                    << QStringList{kStart, sequentialA, "2 Scanning Source B...", "6 Scanning Source B..."};
        // A plain file still lies on a device, so the drives count as distinct and both scans
        // start. It is the scan of B that then rejects the path for not being a directory.
        QTest::newRow("B a file on another device") << AnalysisMode::DualVolume << "B" << true
                                                    << QStringList{kStart, both, "6 " + both.mid(2)};
    }

    void failedRunsReportTheScannerText()
    {
        QFETCH(AnalysisMode, mode);
        QFETCH(QString, brokenSide);
        QFETCH(bool, bIsFileOnTmpfs);
        QFETCH(QStringList, expectedPhases);
        if (bIsFileOnTmpfs && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no writable tmpfs at /dev/shm");

        FixtureTree a;
        a.addFile(QStringLiteral("x/one.bin"), 2000);
        a.addFile(QStringLiteral("x/two.bin"), 2000);
        std::unique_ptr<FixtureTree> b = bIsFileOnTmpfs ? std::make_unique<FixtureTree>(QStringLiteral("/dev/shm"))
                                                        : std::make_unique<FixtureTree>();
        // Where A is the broken side this folder stays in place, empty but valid, so the error can
        // only come from A.
        QString pathB = b->addFolder(QStringLiteral("source"));
        if (bIsFileOnTmpfs)
            pathB = b->addFile(QStringLiteral("plain.bin"), 10);
        QString pathA = a.root();

        AnalyzerController controller;
        controller.setMode(mode);
        // The subfolder is the source, not the fixture's root, so it can be removed while the
        // fixture itself stays intact.
        controller.setFolderA(pathA + QStringLiteral("/x"));
        controller.setFolderB(pathB);
        // The folder disappears between choosing it and running.
        QString broken;
        if (brokenSide == QLatin1String("A")) {
            QVERIFY(QDir(controller.folderA).removeRecursively());
            broken = controller.folderA;
        } else {
            if (!bIsFileOnTmpfs)
                QVERIFY(QDir(pathB).removeRecursively());
            broken = pathB;
        }

        PhaseLog phases(&controller);
        controller.startAnalysis();
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Failed, kRunTimeoutMs);
        QCOMPARE(phases.lines, expectedPhases);
        // The text has to name the broken side's own path, which shows that the failure is
        // reported for the right source.
        QCOMPARE(controller.errorMessage, QStringLiteral("Selected path is not a valid directory: %1").arg(broken));
        QVERIFY(controller.matches.isEmpty() && !controller.summary);
        // A's scan ran to its end exactly when A was the good side.
        QCOMPARE(controller.progressA.currentItem == QLatin1String("Indexing complete"), brokenSide == QLatin1String("B"));
        // Empty in all rows: B is either not part of the run, not reached because A failed first,
        // or itself the side that fails.
        QCOMPARE(controller.progressB.currentItem, QString());

        // Dismissing is what leads out of Failed: it clears the text and returns the phase to
        // Idle.
        controller.dismissError();
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        QVERIFY(controller.errorMessage.isEmpty());
    }

    void secondStartWhileRunningDoesNothing()
    {
        FixtureTree volume;
        AnalyzerController controller;
        startSmallRun(controller, volume);
        const auto flag = controller.cancelFlag;
        const quint64 run = controller.runGeneration;

        // The event loop doesn't turn between here and the check, so any recorded signal could
        // only come from the second start.
        SignalRecorder recorder(&controller);
        controller.startAnalysis();
        QCOMPARE(recorder.take(), QStringList());
        // An unchanged run number and the same flag, still not raised, show that the second call
        // neither began a new run nor gave up the one at work.
        QCOMPARE(controller.runGeneration, run);
        QCOMPARE(controller.cancelFlag, flag);
        QVERIFY(!flag->load());
    }

    void cancelledRunChangesNothingLater()
    {
        FixtureTree volume;
        // Folder b repeats the names and sizes of a, so the run has a pair to find. Without it,
        // the empty match list at the end would prove nothing.
        volume.addFile(QStringLiteral("b/1.bin"), 2000);
        volume.addFile(QStringLiteral("b/2.bin"), 2000);
        AnalyzerController controller;
        startSmallRun(controller, volume);
        const auto flag = controller.cancelFlag;

        // The job may run to its end, but none of its reports is delivered
        // before the cancel: every one of them carries the old run number.
        controller.cancelAnalysis();
        QVERIFY(flag->load());
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        SignalRecorder recorder(&controller);
        // First the job ends, then the event loop turns for a while, so everything it queued has
        // had its chance to be delivered and ignored.
        qv::analysisThreadPool()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(recorder.take(), QStringList());
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        QVERIFY(controller.statusMessage.isEmpty());
        QVERIFY(controller.matches.isEmpty() && !controller.summary);
        QCOMPARE(controller.progressA.filesScanned, 0);
    }

    void newRunAfterCancelIgnoresTheOldJob()
    {
        FixtureTree first;
        FixtureTree second;
        fillDualSources(first, second);
        // These two repeat second's Photos under another name. They give the second run a match
        // inside one volume, which the cancelled run over two sources would not report in this
        // form.
        second.addFile(QStringLiteral("copy/a.jpg"), 5000);
        second.addFile(QStringLiteral("copy/b.jpg"), 3000);

        AnalyzerController controller;
        controller.setFolderA(first.root());
        controller.setFolderB(second.root());
        controller.startAnalysis();
        const quint64 oldRun = controller.runGeneration;
        controller.cancelAnalysis();

        controller.setMode(AnalysisMode::SingleVolume);
        controller.setFolderA(second.root());
        // Attached after the cancel, so a line from the old job would show up among those of the
        // new run.
        PhaseLog phases(&controller);
        controller.startAnalysis();
        // The cancel and the new start each raise the number by one. Raising it on cancel already
        // is what makes the old reports stale before any new run exists.
        QCOMPARE(controller.runGeneration, oldRun + 2);
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase, AnalysisPhase::Completed, kRunTimeoutMs);
        // Lets the old job finish and deliver as well, so the checks below also cover reports that
        // come after the new run has completed.
        drainJobs();

        // Only the single-volume run speaks; its one match is Photos and copy.
        const QString comparing = QStringLiteral("Finding internal duplicates in volume...");
        QCOMPARE(phases.lines, (QStringList{kStart, "1 Scanning volume...", "4 " + comparing, "5 " + comparing}));
        QCOMPARE(controller.phase, AnalysisPhase::Completed);
        QCOMPARE(controller.matches.size(), 1);
        QCOMPARE(pairOf(controller.matches.first()), (QSet<QString>{"Photos", "copy"}));
        QVERIFY(controller.scannedNodesB.isEmpty());
        QCOMPARE(controller.progressB.filesScanned, 0);
    }

    void staleReportsAreDropped()
    {
        AnalyzerController controller;
        // Sets the number by hand, without a run. Reports numbered 6 and 8 are both dropped: the
        // number has to be equal, not just recent enough.
        controller.runGeneration = 7;
        SignalRecorder recorder(&controller);
        ComparisonResult result;
        // One match, even an empty one, makes a wrongly accepted result visible in the match list.
        result.matches << FolderMatch();
        controller.applyPhaseUpdate(6, AnalysisPhase::Comparing, QStringLiteral("x"));
        controller.applyProgressA(6, ScanProgress{QStringLiteral("x"), 1, 1, 1, 1.0});
        controller.applyProgressB(8, ScanProgress{QStringLiteral("x"), 1, 1, 1, 1.0});
        controller.applyScanFailure(6, QStringLiteral("x"));
        controller.applySingleVolumeResults(6, {FolderNode()}, result);
        controller.applyDualVolumeResults(8, {FolderNode()}, {FolderNode()}, result);
        QCOMPARE(recorder.take(), QStringList());
        QCOMPARE(controller.phase, AnalysisPhase::Idle);
        QVERIFY(controller.matches.isEmpty() && controller.scannedNodesA.isEmpty());
        QVERIFY(controller.errorMessage.isEmpty() && controller.progressA.currentItem.isEmpty());

        // The matching number is enough: the progress is taken although the phase is Idle. The
        // third value, 300, is the bytes scanned.
        controller.applyProgressB(7, ScanProgress{QStringLiteral("Docs"), 3, 300, 2, 0.5});
        QCOMPARE(recorder.take(), QStringList{QStringLiteral("progressUpdated")});
        QCOMPARE(controller.progressB.currentItem, QStringLiteral("Docs"));
        QCOMPARE(controller.progressB.bytesScanned, qint64(300));
    }

    void destructionDuringARun_data()
    {
        // With 0 the controller goes right after the start, while the job has hardly begun; 300 ms
        // give the job time to queue reports that nobody has received yet.
        QTest::addColumn<int>("delayBeforeDelete");
        QTest::newRow("at once") << 0;
        QTest::newRow("reports already queued") << 300;
    }

    void destructionDuringARun()
    {
        QFETCH(int, delayBeforeDelete);
        FixtureTree a;
        FixtureTree b;
        // Gives each side 600 files in 600 folders below the root, enough to keep the job busy.
        // The sizes vary with i, for example 2007 and 2000 bytes in d7/e, so the folders differ
        // from one another within a side.
        for (int i = 0; i < 300; ++i) {
            a.addFile(QStringLiteral("d%1/e/f.bin").arg(i), 2000 + i);
            a.addFile(QStringLiteral("d%1/e/g.bin").arg(i), 2000);
            b.addFile(QStringLiteral("d%1/e/f.bin").arg(i), 2000 + i);
            b.addFile(QStringLiteral("d%1/e/g.bin").arg(i), 2000);
        }
        auto controller = std::make_unique<AnalyzerController>();
        controller->setFolderA(a.root());
        controller->setFolderB(b.root());
        controller->startAnalysis();
        // The flag is shared with the job, so this copy stays valid after the controller is gone
        // and can show that its destructor raised the flag.
        const auto flag = controller->cancelFlag;
        // Without running the event loop, so that reports pile up for a dead controller.
        QThread::msleep(delayBeforeDelete);
        controller.reset();

        QVERIFY(flag->load());
        // Whatever the job still sends arrives after the controller is gone;
        // under AddressSanitizer any touch of it would fail this test.
        drainJobs();
        // A second round after a short turn of the event loop catches whatever the first one set
        // off.
        QTest::qWait(20);
        drainJobs();
    }
};

// Creates a QCoreApplication, which delivering queued reports needs, but no window system, so the
// tests run without a display. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_AnalysisRun)
#include "tst_analysisrun.moc"
