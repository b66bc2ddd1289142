/*
 * Checks that the results of an analysis keep their meaning when they leave the controller and
 * come back: as a session snapshot, a session file, a Markdown report or a staged script. The
 * usual path is to load results, stage actions, call buildSessionSnapshot, write and read the
 * file, and restore it into another controller. Two rules run through the tests. Output describes
 * the inputs the results were made from, not inputs edited later, and a restore replaces results
 * and plan while leaving most view settings alone.
 */
#include "analyzercontroller.h"
#include "clirunner.h"
#include "controllertestdata.h"
#include "savedanalysissession.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using testdata::dump;
using testdata::folder;
using testdata::match;
using testdata::SignalRecorder;

namespace {

// A small finished two-volume analysis. Photos is the same on both sides, while Docs has one more
// file in B, 3 against 2, hence the similarity of 2/3. Members are initialised in declaration
// order, so a and b must stay above matches, which is built from their elements.
struct Results {
    QList<FolderNode> a{folder("/vol/A", "", 4, 12000), folder("/vol/A", "Photos", 2, 8000),
                        folder("/vol/A", "Docs", 2, 4000)};
    QList<FolderNode> b{folder("/vol/B", "", 5, 16000), folder("/vol/B", "Photos", 2, 8000),
                        folder("/vol/B", "Docs", 3, 8000)};
    QList<FolderMatch> matches{match(a[1], b[1], MatchCategory::ExactDuplicate),
                               match(a[2], b[2], MatchCategory::SourceBIsSuperset, MatchScope::CrossVolume, 0, 1, 0, 2.0 / 3)};
    AnalysisSummary summary;

    // These figures are written by hand to agree with the lists above; nothing computes them. The
    // 12000 reclaimable bytes equal the 8000 of Photos plus the 4000 of Docs in A. Change them
    // together with the folder sizes.
    Results()
    {
        summary.foldersScannedA = 3;
        summary.foldersScannedB = 3;
        summary.filesScannedA = 4;
        summary.filesScannedB = 5;
        summary.bytesScannedA = 12000;
        summary.bytesScannedB = 16000;
        summary.durationSeconds = 1.5;
        summary.exactDuplicatesCount = 1;
        summary.sourceBSupersetCount = 1;
        summary.potentialReclaimableBytes = 12000;
        summary.crossVolumeMatchesCount = 2;
        summary.usedParallelScan = true;
    }
};

// The script without the time it was generated at.
QString withoutTime(QString script)
{
    // MultilineOption makes the anchors match at every line. Without it they would match only at
    // the ends of the whole script, and a time line further down would stay in.
    static const QRegularExpression timeLine(QStringLiteral("^# Generated on: .*$"),
                                             QRegularExpression::MultilineOption);
    return script.replace(timeLine, QStringLiteral("# Generated on: <TIME>"));
}

// The snapshot test below expects 2 for minFilesThreshold and true for parallelDistinctVolumes
// when no settings were set. The 3 and false here differ from those, so settings that leak or get
// lost are noticed.
AnalyzerSettings tunedSettings()
{
    AnalyzerSettings s;
    s.minFilesThreshold = 3;
    s.minSizeBytesThreshold = 10;
    s.similarityThreshold = 0.75;
    s.ignoreHiddenAndSystemFiles = false;
    s.enableSampleHashing = true;
    s.parallelDistinctVolumes = false;
    return s;
}

} // namespace

class tst_SessionSnapshot : public QObject {
    Q_OBJECT
private slots:
    void unreadFoldersShowInTheStatusText_data()
    {
        QTest::addColumn<QStringList>("unreadA");
        QTest::addColumn<QStringList>("unreadB");
        QTest::addColumn<QString>("status");
        const QString before = QStringLiteral("Comparing Source A and Source B...");
        QTest::newRow("none") << QStringList{} << QStringList{} << before;
        QTest::newRow("one") << QStringList{"locked"} << QStringList{}
                             << "1 folder could not be read, so what it holds is unknown: /vol/A/locked";
        // At most three paths are named, those of A before those of B, and the rest becomes a
        // number: 4 unread folders, 3 named, "and 1 more". A nested folder such as x/y counts
        // separately from its parent x.
        QTest::newRow("four on both sides")
            << QStringList{"x", "x/y"} << QStringList{"p", "q"}
            << "4 folders could not be read, so what they hold is unknown: /vol/A/x, /vol/A/x/y, /vol/B/p and 1 more";
    }

    // The same status text is expected on three ways into the controller: results loaded directly,
    // results applied at the end of a run, and a restored session.
    void unreadFoldersShowInTheStatusText()
    {
        QFETCH(QStringList, unreadA);
        QFETCH(QStringList, unreadB);
        QFETCH(QString, status);
        const auto side = [](const QString &root, const QStringList &unread) {
            QList<FolderNode> nodes{folder(root, QString()), folder(root, QStringLiteral("plain"))};
            // The root carries the count for everything below it, but is not itself named in the
            // expected text.
            nodes[0].unreadFolderCount = int(unread.size());
            for (const QString &relative : unread) {
                nodes.append(folder(root, relative, 0, 0));
                nodes.last().unreadFolderCount = 1;
                // The prefix marks the folder as unread, and the fresh UUID keeps any two unread
                // folders from sharing a fingerprint.
                nodes.last().structuralFingerprint = kUnreadFolderFingerprintPrefix + QUuid::createUuid().toString();
            }
            return nodes;
        };
        const QList<FolderNode> nodesA = side(QStringLiteral("/vol/A"), unreadA);
        const QList<FolderNode> nodesB = side(QStringLiteral("/vol/B"), unreadB);
        AnalyzerController controller;
        // Text that is already there must stay when nothing was unread, and be replaced otherwise.
        // The "none" row covers the first case.
        controller.statusMessage = QStringLiteral("Comparing Source A and Source B...");
        controller.loadResultsForTesting({}, AnalysisSummary{}, nodesA, nodesB);
        QCOMPARE(controller.statusMessage, status);

        // A run's results bring the text worked out beside them by its job.
        AnalyzerController ran;
        ran.statusMessage = QStringLiteral("Comparing Source A and Source B...");
        // Passes the controller's current runGeneration, so the results arrive as those of its
        // present run. prepareResults is static and gets the same node lists, from which the
        // unread text is worked out.
        ran.applyDualVolumeResults(ran.runGeneration, nodesA, nodesB, ComparisonResult{},
                                   AnalyzerController::prepareResults(nodesA, nodesB, {}, AnalysisMode::DualVolume,
                                                                      false, QString()));
        QCOMPARE(ran.statusMessage, status);

        // A reopened session still knows; a restore starts from an empty text.
        AnalyzerController restored;
        // This old text has to vanish even when no folder was unread, so the "none" row expects an
        // empty string here and not the "Comparing" text.
        restored.statusMessage = QStringLiteral("Comparing Source A and Source B...");
        restored.restoreSession(controller.buildSessionSnapshot());
        QCOMPARE(restored.statusMessage, unreadA.isEmpty() && unreadB.isEmpty() ? QString() : status);
    }

    // Sends a full state through a file into a controller that is deliberately set up differently,
    // then checks three groups: what the session replaces, what a restore leaves alone, and what
    // the file does not carry.
    void snapshotFileRestoreRoundTrip()
    {
        const Results r;
        AnalyzerController source;
        source.setFolderA(QStringLiteral("/vol/A"));
        source.setFolderB(QStringLiteral("/vol/B"));
        source.setSettings(tunedSettings());
        source.setIncludeIntraVolumeDuplicates(false);
        source.loadResultsForTesting(r.matches, r.summary, r.a, r.b);
        // A decision for an id that no match has. It is kept in the snapshot, the file and the
        // restored plan, so the plan is not trimmed to known matches on the way.
        const QUuid stranger = QUuid::createUuid();
        source.setAction(r.matches[0].id, FolderActionChoice::KeepADeleteB);
        source.setAction(stranger, FolderActionChoice::SyncBToA);

        const SavedAnalysisSession snapshot = source.buildSessionSnapshot();
        QCOMPARE(snapshot.version, 1);
        QCOMPARE(snapshot.createdAt.timeSpec(), Qt::UTC);
        QVERIFY(qAbs(snapshot.createdAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("run.qvsession"));
        QString error;
        QVERIFY2(snapshot.saveToFile(path, &error), qPrintable(error));
        const std::optional<SavedAnalysisSession> loaded = SavedAnalysisSession::loadFromFile(path, &error);
        QVERIFY2(loaded, qPrintable(error));

        AnalyzerController target;
        target.setLayoutMode(ViewLayoutMode::DecisionStudio);
        target.setFilterCategory(MatchCategory::Diverged);
        target.setSearchQuery(QStringLiteral("docs"));
        target.setSortOption(SortOption::Name);
        target.setShowUniqueFolders(true);
        target.setTreePerspective(TreePerspective::SourceB);
        target.errorMessage = QStringLiteral("left alone");
        // Belongs to the old plan and must be gone after the restore; the check for exactly 2
        // planned actions would otherwise find 3.
        target.setAction(QUuid::createUuid(), FolderActionChoice::KeepBDeleteA);
        const quint64 runBefore = target.runGeneration;

        SignalRecorder recorder(&target);
        QStringList phases;
        // Records the phase at the moment of each signal, because the recorder keeps only signal
        // names and cannot tell the two phaseChanged entries apart.
        connect(&target, &AnalyzerController::phaseChanged, this,
                [&] { phases << QString::number(int(target.phase)); });
        target.restoreSession(*loaded);

        // The order is part of the contract. Phase 5, Completed, is announced last, so a listener
        // that waits for it finds inputs, results, plan and selection already in place.
        QCOMPARE(recorder.take(), (QStringList{"phaseChanged", "inputsChanged", "settingsChanged", "layoutChanged",
                                               "resultsChanged", "plannedActionsChanged", "selectionChanged",
                                               "phaseChanged"}));
        QCOMPARE(phases, (QStringList{"0", "5"}));
        // A restore counts as a new run, which moves the generation on by one.
        QCOMPARE(target.runGeneration, runBefore + 1);

        QCOMPARE(target.mode, AnalysisMode::DualVolume);
        QCOMPARE(target.folderA, QStringLiteral("/vol/A"));
        QCOMPARE(target.folderB, QStringLiteral("/vol/B"));
        QCOMPARE(target.settings.minFilesThreshold, 3);
        QCOMPARE(target.settings.minSizeBytesThreshold, 10);
        QCOMPARE(target.settings.similarityThreshold, 0.75);
        QVERIFY(!target.settings.ignoreHiddenAndSystemFiles);
        QVERIFY(target.settings.enableSampleHashing);
        QVERIFY(!target.settings.parallelDistinctVolumes);
        QVERIFY(!target.includeIntraVolumeDuplicates);

        QVERIFY(target.summary);
        QCOMPARE(target.summary->filesScannedB, 5);
        QCOMPARE(target.summary->bytesScannedB, qint64(16000));
        QCOMPARE(target.summary->durationSeconds, 1.5);
        QCOMPARE(target.summary->potentialReclaimableBytes, qint64(12000));
        QVERIFY(!target.summary->usedParallelScan); // a session file does not carry it

        QCOMPARE(target.matches.size(), 2);
        QCOMPARE(target.matches[1].id, r.matches[1].id);
        QCOMPARE(target.matches[1].category, MatchCategory::SourceBIsSuperset);
        QCOMPARE(target.matches[1].folderA.id, r.a[2].id);
        QCOMPARE(target.scannedNodesA.size(), 3);
        QCOMPARE(target.scannedNodesB.size(), 3);
        QCOMPARE(target.plannedActions.size(), 2);
        QCOMPARE(target.actionFor(r.matches[0].id), FolderActionChoice::KeepADeleteB);
        QCOMPARE(target.actionFor(stranger), FolderActionChoice::SyncBToA);
        // The first match of the session becomes the selection, even though the filter kept from
        // before hides it.
        QCOMPARE(target.selectedMatchId, r.matches[0].id);
        QCOMPARE(target.phase, AnalysisPhase::Completed);

        // View state survives; the layout is reset for a two-volume session.
        QCOMPARE(target.layoutMode, ViewLayoutMode::DualTree);
        QCOMPARE(target.filterCategory, std::optional(MatchCategory::Diverged));
        QCOMPARE(target.searchQuery, QStringLiteral("docs"));
        QCOMPARE(target.sortOption, SortOption::Name);
        QVERIFY(target.showUniqueFolders);
        QCOMPARE(target.treePerspective, TreePerspective::SourceB);
        QCOMPARE(target.errorMessage, QStringLiteral("left alone"));
        QCOMPARE(dump(target.fullTreeRootB),
                 (QStringList{"root contains [] 2", "  /Docs superset [Docs] 1", "  /Photos exact [Photos] 0"}));
        QCOMPARE(target.filteredMatches().size(), 0); // the restored filter hides every match
    }

    // A decision of NoAction must not survive a restore as an entry, since the plan treats a
    // missing entry as "no action" and an empty plan as nothing to reset.
    void restoredPlanHoldsNoEmptyDecision()
    {
        const Results r;
        AnalyzerController source;
        source.loadResultsForTesting(r.matches, r.summary, r.a, r.b);
        source.setAction(r.matches[0].id, FolderActionChoice::KeepADeleteB);
        source.setAction(r.matches[1].id, FolderActionChoice::SyncBToA);

        // An action text the reader does not know comes back as a NoAction entry.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("edited.qvsession"));
        QString error;
        QVERIFY2(source.buildSessionSnapshot().saveToFile(path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray json = file.readAll();
        file.close();
        // Guards the edit below: if the writer spelled the action differently, the replacement
        // would change nothing and the test would no longer reach the unknown-text case. The edit
        // alters only the case of the first letter, so the reader must be case-sensitive.
        QVERIFY(json.contains("\"syncBtoA\""));
        json.replace("\"syncBtoA\"", "\"SyncBtoA\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        file.close();
        const std::optional<SavedAnalysisSession> loaded = SavedAnalysisSession::loadFromFile(path, &error);
        QVERIFY2(loaded, qPrintable(error));
        // The fallback is SyncAToB on purpose. Getting NoAction back shows that the entry exists
        // in the loaded plan, while a dropped entry would return the fallback.
        QCOMPARE(loaded->plannedActions.value(r.matches[1].id, FolderActionChoice::SyncAToB),
                 FolderActionChoice::NoAction);

        AnalyzerController target;
        target.restoreSession(*loaded);
        QCOMPARE(target.plannedActions.size(), 1);
        QVERIFY(!target.plannedActions.contains(r.matches[1].id));
        QCOMPARE(target.actionFor(r.matches[0].id), FolderActionChoice::KeepADeleteB);

        // Clearing the one decision leaves nothing staged, so a reset is silent.
        QSignalSpy changed(&target, &AnalyzerController::plannedActionsChanged);
        target.setAction(r.matches[0].id, FolderActionChoice::NoAction);
        target.resetPlannedActions();
        // The one signal comes from clearing the decision. A leftover NoAction entry would keep
        // the plan non-empty, and the reset would send a second.
        QCOMPARE(changed.count(), 1);
    }

    // The session is built by hand with no B path, no B records and no summary. Restoring it must
    // clear the controller's old folder B, choose the LinkedTree layout, and still end in
    // Completed.
    void singleVolumeSessionShowsTheLinkedTree()
    {
        const QList<FolderNode> nodes{folder("/V", ""), folder("/V", "a"), folder("/V", "b")};
        SavedAnalysisSession session;
        session.mode = AnalysisMode::SingleVolume;
        session.folderAPath = QStringLiteral("/V");
        session.scannedNodesA = nodes;
        session.matches = {match(nodes[1], nodes[2], MatchCategory::ExactDuplicate, MatchScope::InternalA)};

        AnalyzerController controller;
        controller.setLayoutMode(ViewLayoutMode::DecisionStudio);
        controller.setFolderB(QStringLiteral("/old/B"));
        controller.restoreSession(session);
        QCOMPARE(controller.layoutMode, ViewLayoutMode::LinkedTree);
        QCOMPARE(controller.mode, AnalysisMode::SingleVolume);
        QVERIFY(controller.folderB.isEmpty());
        QVERIFY(!controller.summary);
        QCOMPARE(controller.phase, AnalysisPhase::Completed);
        // Both trees come from the one volume's records.
        const QStringList expected{"root contains [] 2", "  /a exact [b] 0", "  /b exact [a] 0"};
        QCOMPARE(dump(controller.fullTreeRootA), expected);
        QCOMPARE(dump(controller.fullTreeRootB), expected);
    }

    // Inputs are remembered when results are loaded. Later edits prepare the next analysis and
    // must not relabel the present results, or a saved session would name folders that were never
    // scanned.
    void snapshotDescribesTheResultsNotTheInputs()
    {
        const Results r;
        AnalyzerController controller;
        controller.setFolderA(QStringLiteral("/vol/A"));
        controller.setFolderB(QStringLiteral("/vol/B"));
        controller.loadResultsForTesting(r.matches, r.summary, r.a, r.b);

        // The user starts preparing another analysis without running it.
        controller.setMode(AnalysisMode::SingleVolume);
        controller.setFolderA(QStringLiteral("/elsewhere"));
        controller.setFolderB(QString());
        controller.setSettings(tunedSettings());
        controller.setIncludeIntraVolumeDuplicates(false);

        const SavedAnalysisSession snapshot = controller.buildSessionSnapshot();
        QCOMPARE(snapshot.mode, AnalysisMode::DualVolume);
        QCOMPARE(snapshot.folderAPath, QStringLiteral("/vol/A"));
        QCOMPARE(snapshot.folderBPath, QStringLiteral("/vol/B"));
        // 2 is the value from before tunedSettings, which would give 3. The two flags checked next
        // were likewise turned off only after loading and are still true here.
        QCOMPARE(snapshot.settings.minFilesThreshold, 2);
        QVERIFY(snapshot.settings.parallelDistinctVolumes);
        QVERIFY(snapshot.includeIntraVolumeDuplicates);
        QCOMPARE(snapshot.matches.size(), 2);
        // The snapshot in memory keeps this flag; it is lost only on the way through a session
        // file.
        QCOMPARE(snapshot.summary->usedParallelScan, true);
        // The advice still speaks of two volumes.
        QVERIFY(controller.recommendationExplanation(r.matches[0]).body.contains(QLatin1String("delete Source B")));

        // A restored session is described by its own inputs in turn.
        AnalyzerController reopened;
        reopened.restoreSession(snapshot);
        reopened.setFolderB(QStringLiteral("/never/scanned"));
        QCOMPARE(reopened.buildSessionSnapshot().folderBPath, QStringLiteral("/vol/B"));
    }

    // The report needs a summary and is empty without one. The script needs staged decisions:
    // Photos has one and appears, Docs has none and does not. Both use the paths the results were
    // loaded with, so the later change to /elsewhere must not show.
    void reportAndScriptFollowTheResults()
    {
        const Results r;
        AnalyzerController controller;
        QVERIFY(controller.generateMarkdownReport().isEmpty());
        controller.setFolderA(QStringLiteral("/vol/A"));
        controller.setFolderB(QStringLiteral("/vol/B"));
        controller.loadResultsForTesting(r.matches, std::nullopt, r.a, r.b);
        QVERIFY(controller.generateMarkdownReport().isEmpty()); // no summary, no report

        controller.loadResultsForTesting(r.matches, r.summary, r.a, r.b);
        controller.setAction(r.matches[0].id, FolderActionChoice::KeepADeleteB);
        // Hidden by the filters, still in the script.
        controller.setFilterCategory(MatchCategory::Diverged);
        controller.setSearchQuery(QStringLiteral("nothing"));
        controller.setFolderA(QStringLiteral("/elsewhere/A"));
        controller.setFolderB(QStringLiteral("/elsewhere/B"));

        const QString report = controller.generateMarkdownReport();
        QVERIFY(report.contains(QLatin1String("/vol/A")));
        QVERIFY(report.contains(QLatin1String("/vol/B")));
        QVERIFY(!report.contains(QLatin1String("/elsewhere")));

        for (ScriptFormat format : {ScriptFormat::BashRsync, ScriptFormat::PowerShellRobocopy}) {
            const QString script = controller.generateStagedScript(format);
            QVERIFY(script.contains(QLatin1String("/vol/B/Photos")));
            QVERIFY(!script.contains(QLatin1String("/vol/B/Docs")));
        }
    }

    // The action-plan preview of a restored session and plan_script on that
    // session file are the same script, left-out actions and counts alike,
    // apart from the time each was made.
    void previewIsThePlanScriptOfTheSession_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("formatText");
        QTest::newRow("bash") << int(ScriptFormat::BashRsync) << "bash_rsync";
        QTest::newRow("powershell") << int(ScriptFormat::PowerShellRobocopy) << "powershell_robocopy";
    }

    // Builds one session file and makes the script twice from it, once through a restored
    // controller and once through the plan_script command, then compares the two texts and the
    // counts the command reports.
    void previewIsThePlanScriptOfTheSession()
    {
        QFETCH(int, format);
        QFETCH(QString, formatText);
        Results r;
        // Its B folder lies under /elsewhere and not under the root /vol/B, so both script formats
        // must drop this deletion.
        FolderMatch outside = match(r.a[1], folder("/elsewhere", "Photos"), MatchCategory::ExactDuplicate);
        // The name holds a private-use character that the checks at the end treat as a name that
        // is not UTF-8. Here it is on the kept side, B, while A's Docs is the copy to delete. Bash
        // still writes this action; PowerShell leaves it out.
        FolderMatch latin1 = match(r.a[2], folder("/vol/B", QStringLiteral("caf\uefe9")), MatchCategory::Diverged);
        AnalyzerController source;
        source.setFolderA(QStringLiteral("/vol/A"));
        source.setFolderB(QStringLiteral("/vol/B"));
        source.loadResultsForTesting(r.matches + QList<FolderMatch>{outside, latin1}, r.summary, r.a, r.b);
        source.setAction(r.matches[0].id, FolderActionChoice::KeepADeleteB);
        source.setAction(r.matches[1].id, FolderActionChoice::SyncBToA);
        source.setAction(outside.id, FolderActionChoice::KeepADeleteB);
        source.setAction(latin1.id, FolderActionChoice::KeepBDeleteA);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sessionPath = dir.filePath(QStringLiteral("run.qvsession"));
        QString error;
        QVERIFY2(source.buildSessionSnapshot().saveToFile(sessionPath, &error), qPrintable(error));
        const std::optional<SavedAnalysisSession> loaded = SavedAnalysisSession::loadFromFile(sessionPath, &error);
        QVERIFY2(loaded, qPrintable(error));
        AnalyzerController reopened;
        reopened.restoreSession(*loaded);
        const QString preview = reopened.generateStagedScript(static_cast<ScriptFormat>(format));

        const QString scriptPath = dir.filePath(QStringLiteral("plan"));
        const CliRun run = runAgentCommand(
            QStringLiteral("plan_script"),
            {{"session_path", sessionPath}, {"output_path", scriptPath}, {"format", formatText}});
        QCOMPARE(run.exitCode, 0);
        QFile file(scriptPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // The PowerShell file starts with a UTF-8 byte order mark, which the preview text does not
        // have. It is checked and then cut off, so that the comparison covers the script alone.
        if (format != int(ScriptFormat::BashRsync)) {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            bytes.remove(0, 3);
        }
        QCOMPARE(withoutTime(QString::fromUtf8(bytes)), withoutTime(preview));
        // Both leave out the folder outside B's root; PowerShell also the
        // name that is not UTF-8.
        const bool bash = format == int(ScriptFormat::BashRsync);
        // Three deletions are staged: Photos, the outside folder and the one with the odd name.
        // Bash drops only the outside folder and counts 2; PowerShell drops the odd name as well
        // and counts 1. The single sync, Docs from B to A, stays in both.
        QVERIFY(preview.contains(QStringLiteral("# Staged Deletions: %1\n").arg(bash ? 2 : 1)));
        QCOMPARE(run.object().value("staged_deletions").toInt(), bash ? 2 : 1);
        QCOMPARE(run.object().value("staged_syncs").toInt(), 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file included after it
// is required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_SessionSnapshot)
#include "tst_sessionsnapshot.moc"
