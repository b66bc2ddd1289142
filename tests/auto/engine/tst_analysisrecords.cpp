/*
 * Checks the values that the analysis records promise to their users: the ids they draw, what a
 * copy or a move does to them, the default settings and the exact texts of the enumerators. Each
 * slot builds its own values, so the slots share no state and can run in any order. The texts are
 * tested both ways: a data table compares enumerator to text, and a separate slot reads a few
 * texts back and expects no value for unknown ones.
 */
#include "analysisrecords.h"

#include <QtTest>

using namespace qv;

class tst_AnalysisRecords : public QObject {
    Q_OBJECT
private slots:
    void matchDrawsThreeIdsAndCopiesKeepThem()
    {
        // Default construction alone has to draw the ids, one for the match and one for each of
        // its two folders.
        const FolderMatch match;
        QVERIFY(!match.id.isNull());
        QVERIFY(match.id != match.folderA.id);
        QVERIFY(match.id != match.folderB.id);
        QVERIFY(match.folderA.id != match.folderB.id);
        QCOMPARE(match.id.version(), QUuid::Random);

        // Copying must not draw again: a copy stands for the same match, so all three ids have to
        // carry over.
        const FolderMatch copy = match;
        QCOMPARE(copy.id, match.id);
        QCOMPARE(copy.folderA.id, match.folderA.id);
        QCOMPARE(copy.folderB.id, match.folderB.id);
    }

    void movedFromNodeIsEmptyButKeepsAnId()
    {
        FolderNode node;
        node.name = QStringLiteral("Photos");
        node.path = QStringLiteral("/tmp/Photos");
        node.descendantFiles.insert(QStringLiteral("a.jpg"), FileItem{QStringLiteral("a.jpg"), QStringLiteral("a.jpg"), 10, false, {}, {}});
        const QUuid id = node.id;

        // The id is read before the move because the test makes no promise about which id the
        // source holds afterwards, only that it is not null.
        FolderNode target = std::move(node);
        QCOMPARE(target.id, id);
        QCOMPARE(target.descendantFiles.size(), 1);
        QVERIFY(!node.id.isNull()); // NOLINT(bugprone-use-after-move): the record promises a valid moved-from state
        QVERIFY(node.name.isEmpty());
        QVERIFY(node.descendantFiles.isEmpty());
    }

    void settingsDefaults()
    {
        const AnalyzerSettings settings;
        QCOMPARE(settings.minFilesThreshold, 2);
        QCOMPARE(settings.minSizeBytesThreshold, qint64(1024));
        QCOMPARE(settings.similarityThreshold, 0.5);
        QCOMPARE(settings.ignoreHiddenAndSystemFiles, true);
        QCOMPARE(settings.enableSampleHashing, false);
        QCOMPARE(settings.parallelDistinctVolumes, true);
    }

    // Qt Test runs enumeratorTexts once for each row added here; the row name identifies a failing
    // pair.
    void enumeratorTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dual") << analysisModeText(AnalysisMode::DualVolume) << "dualVolume";
        QTest::newRow("single") << analysisModeText(AnalysisMode::SingleVolume) << "singleVolume";
        QTest::newRow("exact") << matchCategoryText(MatchCategory::ExactDuplicate) << "exactDuplicate";
        QTest::newRow("bsuper") << matchCategoryText(MatchCategory::SourceBIsSuperset) << "sourceBIsSuperset";
        QTest::newRow("asuper") << matchCategoryText(MatchCategory::SourceAIsSuperset) << "sourceAIsSuperset";
        QTest::newRow("diverged") << matchCategoryText(MatchCategory::Diverged) << "diverged";
        QTest::newRow("cross") << matchScopeText(MatchScope::CrossVolume) << "crossVolume";
        QTest::newRow("internalA") << matchScopeText(MatchScope::InternalA) << "internalA";
        QTest::newRow("internalB") << matchScopeText(MatchScope::InternalB) << "internalB";
        QTest::newRow("none") << folderActionChoiceText(FolderActionChoice::NoAction) << "noAction";
        QTest::newRow("keepA") << folderActionChoiceText(FolderActionChoice::KeepADeleteB) << "keepADeleteB";
        QTest::newRow("keepB") << folderActionChoiceText(FolderActionChoice::KeepBDeleteA) << "keepBDeleteA";
        // The text has a lower-case "to" although the enumerator is spelled SyncAToB, so it can't
        // be derived from the enumerator's name.
        QTest::newRow("syncAB") << folderActionChoiceText(FolderActionChoice::SyncAToB) << "syncAtoB";
        QTest::newRow("syncBA") << folderActionChoiceText(FolderActionChoice::SyncBToA) << "syncBtoA";
        QTest::newRow("identical") << fileComparisonStatusText(FileComparisonStatus::Identical) << "identical";
        QTest::newRow("modified") << fileComparisonStatusText(FileComparisonStatus::Modified) << "modified";
        QTest::newRow("onlyA") << fileComparisonStatusText(FileComparisonStatus::OnlyInA) << "onlyInA";
        QTest::newRow("onlyB") << fileComparisonStatusText(FileComparisonStatus::OnlyInB) << "onlyInB";
        QTest::newRow("bash") << scriptFormatText(ScriptFormat::BashRsync) << "bash_rsync";
        QTest::newRow("ps") << scriptFormatText(ScriptFormat::PowerShellRobocopy) << "powershell_robocopy";
    }
    void enumeratorTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void textsReadBackAndUnknownTextsAreAbsent()
    {
        // The reader returns an optional; comparing it whole with the enumerator fails cleanly
        // when it is empty, without dereferencing it.
        QCOMPARE(folderActionChoiceFromText(u"syncAtoB"), FolderActionChoice::SyncAToB);
        QCOMPARE(matchCategoryFromText(u"sourceAIsSuperset"), MatchCategory::SourceAIsSuperset);
        QVERIFY(!folderActionChoiceFromText(u"syncAToB").has_value()); // the text is case-sensitive
        QVERIFY(!matchScopeFromText(u"").has_value());
        // Only the full text "dualVolume" counts, so a leading part of it gives no value.
        QVERIFY(!analysisModeFromText(u"dual").has_value());
    }
};

QTEST_GUILESS_MAIN(tst_AnalysisRecords)
#include "tst_analysisrecords.moc"
