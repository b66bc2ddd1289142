// session_inspect, report_export, plan_script and session_delete run end to
// end through the built quorvel-cli on session files written by the engine's
// session writer in a temporary folder.

#include "clirunner.h"
#include "fifoguard.h"
#include "fixturetree.h"
#include "smallfilesystem.h"

#include "savedanalysissession.h"

#include <QJsonArray>
#include <QtTest>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace qv;

namespace {

// The index goes into the names, paths and sizes, so a result can be traced to its match. A's size
// is 1000 + index and B's 2000 + index: for index 2, deleting A frees 1002 bytes and deleting B
// 2002, which shows which side a command counted.
FolderMatch makeMatch(int index, MatchCategory category)
{
    // The id of the match is not set here. Callers use it as the key for planned actions, so they
    // rely on each new FolderMatch having an id of its own.
    FolderMatch match;
    match.category = category;
    match.scope = MatchScope::CrossVolume;
    match.similarityScore = category == MatchCategory::ExactDuplicate ? 1.0 : 0.75;
    match.folderA.name = QStringLiteral("set%1").arg(index);
    match.folderA.path = QStringLiteral("/backups/A/set%1").arg(index);
    match.folderA.relativePathFromRoot = match.folderA.name;
    match.folderA.totalFilesCount = 3;
    match.folderA.totalByteSize = 1000 + index;
    // B starts as a full copy of A and keeps its name, relative path and file count. The copy must
    // come before the lines that give B its own id, path and size, or it would overwrite them.
    match.folderB = match.folderA;
    match.folderB.id = QUuid::createUuid();
    match.folderB.path = QStringLiteral("/backups/B/set%1").arg(index);
    match.folderB.totalByteSize = 2000 + index;
    match.commonFilesCount = 3;
    match.commonByteSize = 1000 + index;
    return match;
}

// The command writes ids without braces, while QUuid's default text has them.
QString idText(const FolderMatch &match) { return match.id.toString(QUuid::WithoutBraces); }

// A file that cannot be opened reads as empty, so a test that expects content fails on its
// comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stored category of match i of the large session: every tenth from 3 is
// diverged, every tenth from 7 a B superset, the rest exact duplicates.
MatchCategory largeCategory(int i)
{
    // For the indexes 0 to 59 this gives 6 diverged matches (3, 13, up to 53), 6 supersets (7, 17,
    // up to 57) and 48 exact duplicates. The summary in largeSession repeats these numbers and
    // must change along with them.
    if (i % 10 == 3)
        return MatchCategory::Diverged;
    if (i % 10 == 7)
        return MatchCategory::SourceBIsSuperset;
    return MatchCategory::ExactDuplicate;
}

// 60 matches, three planned actions, a stored summary and fixed facts.
SavedAnalysisSession largeSession()
{
    SavedAnalysisSession session;
    session.version = 1;
    // The time is fixed and in UTC, so the expected text 2026-03-04T05:06:07Z does not depend on
    // the machine's clock or time zone.
    session.createdAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    session.mode = AnalysisMode::DualVolume;
    session.folderAPath = QStringLiteral("/backups/A");
    session.folderBPath = QStringLiteral("/backups/B");
    for (int i = 0; i < 60; ++i)
        session.matches.append(makeMatch(i, largeCategory(i)));
    // Actions are stored under the id of their match, so they can be added only once the matches
    // exist.
    session.plannedActions.insert(session.matches.at(0).id, FolderActionChoice::KeepADeleteB);
    session.plannedActions.insert(session.matches.at(3).id, FolderActionChoice::SyncAToB);
    // This id belongs to no match. The action still counts among the three that session_inspect
    // reports.
    session.plannedActions.insert(QUuid::createUuid(), FolderActionChoice::KeepBDeleteA);
    AnalysisSummary summary;
    summary.foldersScannedA = 70;
    summary.exactDuplicatesCount = 48;
    summary.sourceBSupersetCount = 6;
    summary.divergedCount = 6;
    summary.crossVolumeMatchesCount = 60;
    // The value is too large for 32 bits, so the test notices if the size is cut down on its way
    // through the file or the JSON.
    summary.potentialReclaimableBytes = 123456789012LL;
    // Chosen to show the rounding to three decimals: 1.23449 must come out as 1.234, whereas
    // rounding to four places first and then to three would give 1.235.
    summary.durationSeconds = 1.23449;
    session.summary = summary;
    return session;
}

// Three exact duplicates (unstaged, staged NoAction, staged SyncAToB), one
// diverged match without an action, an action for no match at all, and a
// deletion staged on a match whose folder paths are relative (which the
// script leaves out).
SavedAnalysisSession planSession()
{
    SavedAnalysisSession session;
    session.mode = AnalysisMode::DualVolume;
    session.folderAPath = QStringLiteral("/backups/A");
    session.folderBPath = QStringLiteral("/backups/B");
    // Index and set number differ by one: index 0 holds set1 and index 4 holds set5. The actions
    // below are staged by index, while the expected paths and sizes go by set number.
    session.matches = {makeMatch(1, MatchCategory::ExactDuplicate), makeMatch(2, MatchCategory::ExactDuplicate),
                       makeMatch(3, MatchCategory::ExactDuplicate), makeMatch(4, MatchCategory::Diverged),
                       makeMatch(5, MatchCategory::Diverged)};
    session.matches[4].folderA.path = QStringLiteral("A/set5");
    session.matches[4].folderB.path = QStringLiteral("B/set5");
    // A stored NoAction leaves the match open: the keep_a and keep_b rules decide it just like
    // set1, which has no entry at all.
    session.plannedActions.insert(session.matches.at(1).id, FolderActionChoice::NoAction);
    // A match with a real action is not open. The rules leave this synchronisation as it is, so
    // the plan tests on this session expect one sync in each row.
    session.plannedActions.insert(session.matches.at(2).id, FolderActionChoice::SyncAToB);
    session.plannedActions.insert(session.matches.at(4).id, FolderActionChoice::KeepADeleteB);
    // An action whose id matches nothing adds neither a deletion nor any bytes to the plan.
    session.plannedActions.insert(QUuid::createUuid(), FolderActionChoice::KeepADeleteB);
    return session;
}

// Sets or clears the file's immutable attribute, which stops even the
// superuser from removing it; false where the file system or the process's
// rights do not allow it.
bool setImmutable(const QString &path, bool on)
{
    // Opening for reading is enough, because the attribute is changed through ioctl and not by
    // writing to the file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and the file's other
    // attributes survive. If reading fails, nothing is set, and the descriptor is closed on that
    // path too.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Returns the full path even when saving failed. The warning then gives the reason, and the test
// goes on to fail in its own checks.
QString saveSession(const FixtureTree &tree, const SavedAnalysisSession &session, const QString &name)
{
    const QString path = tree.path(name);
    QString error;
    if (!session.saveToFile(path, &error))
        qWarning("cannot save the session: %s", qPrintable(error));
    return path;
}

} // namespace

// Each test writes a session or a deliberately bad file into a temporary folder, runs one command
// on it as a separate process, and compares the exit code, the JSON and what is on disk
// afterwards. Commands that write or delete are also run with --dry-run, which must report the
// same figures and change nothing. Tests that need root or special file system support skip
// themselves where it is not available.
class tst_SessionCommands : public QObject {
    Q_OBJECT
private slots:
    void inspectPagesAndFilters_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QList<int>>("expected"); // indexes into the stored matches
        QTest::addColumn<QJsonValue>("nextCursor");

        // The expected indexes come from largeCategory, the same function that fills the session,
        // so the table follows if the distribution changes.
        QList<int> all;
        QList<int> diverged;
        for (int i = 0; i < 60; ++i) {
            all.append(i);
            if (largeCategory(i) == MatchCategory::Diverged)
                diverged.append(i);
        }
        // No limit is passed, so this row also fixes the default page size of 50. The cursor that
        // comes back is the offset of the next match, as a string.
        QTest::newRow("first page of 60") << QString() << QString() << all.mid(0, 50) << QJsonValue("50");
        QTest::newRow("second page") << QString() << "50" << all.mid(50) << QJsonValue(QJsonValue::Null);
        // An offset past the last match is not an error: it gives an empty page and no further
        // cursor.
        QTest::newRow("beyond the end") << QString() << "500" << QList<int>() << QJsonValue(QJsonValue::Null);
        // The six diverged matches are spread over the whole session, up to index 53. Getting them
        // in one page shows that the filter is applied before the page is cut.
        QTest::newRow("diverged only") << "diverged" << QString() << diverged << QJsonValue(QJsonValue::Null);
        QTest::newRow("no A supersets") << "sourceAIsSuperset" << QString() << QList<int>()
                                        << QJsonValue(QJsonValue::Null);
    }

    void inspectPagesAndFilters()
    {
        QFETCH(QString, category);
        QFETCH(QString, cursor);
        QFETCH(QList<int>, expected);
        QFETCH(QJsonValue, nextCursor);

        FixtureTree tree;
        // The session is kept after saving, because its ids are created anew in each run and the
        // result is compared with them below.
        const SavedAnalysisSession session = largeSession();
        saveSession(tree, session, "run.qvsession");

        QJsonObject args{{"session_path", "run.qvsession"}};
        // An empty category stands for leaving the argument out, which is the unfiltered case.
        if (!category.isEmpty())
            args.insert("category", category);
        const QStringList flags = cursor.isEmpty() ? QStringList() : QStringList{"--cursor", cursor};
        const CliRun run = runAgentCommand("session_inspect", args, flags, tree.root());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());

        // The path was passed relative to the working directory, and the result must give it in
        // full.
        QCOMPARE(run.object().value("session_path").toString(), tree.path("run.qvsession"));
        QCOMPARE(run.object().value("version").toInt(), 1);
        QCOMPARE(run.object().value("created_at").toString(), QStringLiteral("2026-03-04T05:06:07Z"));
        QCOMPARE(run.object().value("mode").toString(), QStringLiteral("dualVolume"));
        QCOMPARE(run.object().value("folder_a").toString(), QStringLiteral("/backups/A"));
        QCOMPARE(run.object().value("folder_b").toString(), QStringLiteral("/backups/B"));
        // The count covers stored entries, so the one that belongs to no match is included.
        QCOMPARE(run.object().value("planned_actions_count").toInt(), 3);
        const QJsonObject summary = run.object().value("summary").toObject();
        QCOMPARE(summary.size(), 15);
        // These figures are read from the summary stored in the file.
        QCOMPARE(summary.value("exact_duplicates").toInt(), 48);
        QCOMPARE(summary.value("folders_scanned_a").toInt(), 70);
        QCOMPARE(summary.value("reclaimable_bytes").toInteger(), 123456789012LL);
        QCOMPARE(summary.value("duration_seconds").toDouble(), 1.234);

        // The total counts the matches that pass the filter, not those on the page. It is
        // therefore 60 for the second page and beyond the end too, and 6 for "diverged".
        int total = 0;
        for (int i = 0; i < 60; ++i)
            total += category.isEmpty() || matchCategoryText(largeCategory(i)) == category;
        QCOMPARE(run.object().value("total_matches").toInt(), total);
        QCOMPARE(run.object().value("returned_matches").toInt(), expected.size());
        // The values are compared as JSON, so a null cursor must really be there: an absent key is
        // undefined, which does not equal null.
        QCOMPARE(run.object().value("next_cursor"), nextCursor);
        const QJsonArray matches = run.object().value("matches").toArray();
        QCOMPARE(matches.size(), expected.size());
        for (int k = 0; k < expected.size(); ++k) {
            // expected.at(k) leads from the position on the page to the stored match, so this loop
            // also checks that the stored order is kept.
            const FolderMatch &stored = session.matches.at(expected.at(k));
            const QJsonObject match = matches.at(k).toObject();
            QCOMPARE(match.value("id").toString(), idText(stored));
            QCOMPARE(match.value("folder_a_path").toString(), stored.folderA.path);
            QCOMPARE(match.value("folder_b_bytes").toInteger(), stored.folderB.totalByteSize);
        }
    }

    void inspectWithoutStoredSummaryIsAllZero()
    {
        FixtureTree tree;
        // No summary is assigned, so the file is saved without one.
        SavedAnalysisSession session;
        session.mode = AnalysisMode::SingleVolume;
        session.matches.append(makeMatch(1, MatchCategory::ExactDuplicate));
        const QString path = saveSession(tree, session, "bare.qvsession");

        const CliRun run = runAgentCommand("session_inspect", {{"session_path", path}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.object().value("mode").toString(), QStringLiteral("singleVolume"));
        QCOMPARE(run.object().value("folder_a").toString(), QString());
        // The session holds one exact duplicate, yet the loop below expects exact_duplicates to be
        // 0. The summary is therefore not worked out again from the matches when the file has
        // none.
        QCOMPARE(run.object().value("total_matches").toInt(), 1);
        const QJsonObject summary = run.object().value("summary").toObject();
        QCOMPARE(summary.size(), 15);
        // All 15 fields must be there and be numbers. The default of -1 makes a null or a text
        // fail, and the message names the field.
        for (auto it = summary.begin(); it != summary.end(); ++it)
            QVERIFY2(it.value().toDouble(-1) == 0.0, qPrintable(it.key()));
    }

    void sessionRefusals_data()
    {
        // An empty hint means that the error must have no hint at all. In this table only
        // session_inspect gives one.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sessionPath"); // relative to the fixture
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // a prefix when it ends in ": "
        QTest::addColumn<QString>("hint");

        const QString notFoundHint = "Pass a valid path to an existing .qvsession file.";
        const QString parseHint = "Verify the file is a valid Quorvel JSON session.";
        // The cursor and the file are both wrong, and the cursor is reported: session_inspect
        // checks paging before it looks for the file.
        QTest::newRow("inspect: cursor before a missing file")
            << "session_inspect" << "missing.qvsession" << QStringList{"--cursor", "1.5"} << 2 << "INVALID_PAGINATION"
            << "Invalid cursor '1.5': expected a non-negative integer offset."
            << "Use positive --limit and non-negative integer --cursor.";
        // The message repeats the path as it was typed, not its absolute form.
        QTest::newRow("inspect: missing") << "session_inspect" << "missing.qvsession" << QStringList() << 4
                                          << "SESSION_NOT_FOUND" << "Session file not found: missing.qvsession"
                                          << notFoundHint;
        // The text after the colon comes from the JSON parser, so the row gives only the start.
        // The trailing ": " tells the test to compare it as a prefix.
        QTest::newRow("inspect: not JSON") << "session_inspect" << "broken.qvsession" << QStringList() << 2
                                           << "INVALID_SESSION" << "Could not parse session file: " << parseHint;
        // The content is valid JSON, but a session must be an object at the top level.
        QTest::newRow("inspect: array root") << "session_inspect" << "array.qvsession" << QStringList() << 2
                                             << "INVALID_SESSION"
                                             << "Could not parse session file: Invalid JSON root object." << parseHint;
        // A folder exists under that name, so this is an invalid session with exit code 2, not a
        // missing one with exit code 4.
        QTest::newRow("inspect: a directory") << "session_inspect" << "folder.qvsession" << QStringList() << 2
                                              << "INVALID_SESSION" << "Could not parse session file: " << parseHint;
        // Neither waits nor reads without end; the refusal names the path.
        QTest::newRow("inspect: endless device") << "session_inspect" << "/dev/zero" << QStringList() << 2
                                                 << "INVALID_SESSION"
                                                 << "Could not parse session file: Not a regular file: /dev/zero"
                                                 << parseHint;
        // Opening a FIFO for reading normally blocks until someone opens it for writing, which
        // nobody does here. The file type must be checked without waiting.
        QTest::newRow("inspect: a FIFO") << "session_inspect" << "fifo.qvsession" << QStringList() << 2
                                         << "INVALID_SESSION"
                                         << "Could not parse session file: Not a regular file: fifo.qvsession"
                                         << parseHint;
        // The size alone is enough for the refusal, and the message names the limit.
        QTest::newRow("report: over 2 GiB") << "report_export" << "huge.qvsession" << QStringList() << 2
                                            << "INVALID_SESSION"
                                            << "Could not parse session file: Session file larger than 2 GiB: "
                                               "huge.qvsession"
                                            << QString();
        QTest::newRow("plan: a FIFO") << "plan_script" << "fifo.qvsession" << QStringList() << 2 << "INVALID_SESSION"
                                      << "Could not parse session file: Not a regular file: fifo.qvsession"
                                      << QString();
        // report_export does not page, so the bad cursor is ignored and the missing file is what
        // gets reported; compare the first row.
        QTest::newRow("report: missing, cursor ignored")
            << "report_export" << "missing.qvsession" << QStringList{"--cursor", "x"} << 4 << "SESSION_NOT_FOUND"
            << "Session file not found: missing.qvsession" << QString();
        QTest::newRow("report: not JSON") << "report_export" << "broken.qvsession" << QStringList() << 2
                                          << "INVALID_SESSION" << "Could not parse session file: " << QString();
        QTest::newRow("plan: array root") << "plan_script" << "array.qvsession" << QStringList() << 2
                                          << "INVALID_SESSION"
                                          << "Could not parse session file: Invalid JSON root object." << QString();
    }

    void sessionRefusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, sessionPath);
        QFETCH(QStringList, flags);
        QFETCH(int, exitCode);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, hint);

        FixtureTree tree;
        // These are the first nine characters of an object, cut off inside a key, so the parser
        // has to fail.
        tree.addFile("broken.qvsession", 9, "{\"matches");
        tree.addFile("array.qvsession", 2, "[]");
        tree.addFolder("folder.qvsession");
        QVERIFY(makeFifo(tree.path("fifo.qvsession")));
        // This is one byte above the limit, 2147483649. The cast to qint64 is needed because 2 <<
        // 30 does not fit into a 32-bit int.
        tree.addFile("huge.qvsession", (qint64(2) << 30) + 1); // sparse: no room taken

        QJsonObject args{{"session_path", sessionPath}};
        // The commands that write need a target. Its folder does not exist yet, so the last check
        // can tell whether a refused run created it.
        if (command != QLatin1String("session_inspect"))
            args.insert("output_path", "out/result.txt");
        const CliRun run = runAgentCommand(command, args, flags, tree.root());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.errorCode(), code);
        // The second check in this branch demands that something follows the prefix, so an error
        // without its reason does not pass.
        if (message.endsWith(QLatin1String(": "))) {
            QVERIFY2(run.errorMessage().startsWith(message), qPrintable(run.errorMessage()));
            QVERIFY(run.errorMessage().size() > message.size()); // the loader's own text follows
        } else {
            QCOMPARE(run.errorMessage(), message);
        }
        // An empty hint and an absent one would look alike on the next line, so presence is
        // checked separately.
        QCOMPARE(run.error().contains("hint"), !hint.isEmpty());
        QCOMPARE(run.error().value("hint").toString(), hint);
        QVERIFY(!QFileInfo::exists(tree.path("out")));
    }

    // The counts describe the script that is written: a crafted folder path
    // is left out of both, and so, in PowerShell, is a name that is not UTF-8.
    void planScriptCountsWhatTheScriptCarriesOut_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("deletions");
        QTest::addColumn<int>("syncs");
        QTest::addColumn<qint64>("reclaimable");
        QTest::addColumn<QString>("deleteCommand");
        QTest::addColumn<int>("leftOut");

        // Bash deletes B's folders of sets 1 and 4, 2001 + 2004 bytes, and synchronises set 5.
        // Sets 2, 3 and 6 are the three left out.
        QTest::newRow("bash") << "bash_rsync" << 2 << 1 << qint64(2001 + 2004) << "    rm -rf " << 3;
        // PowerShell also leaves out set 4 because of its name. One deletion of 2001 bytes
        // remains, and four matches are skipped.
        QTest::newRow("powershell") << "powershell_robocopy" << 1 << 1 << qint64(2001) << "    Remove-Item " << 4;
    }

    void planScriptCountsWhatTheScriptCarriesOut()
    {
        QFETCH(QString, format);
        QFETCH(int, deletions);
        QFETCH(int, syncs);
        QFETCH(qint64, reclaimable);
        QFETCH(QString, deleteCommand);
        QFETCH(int, leftOut);

        SavedAnalysisSession session;
        session.mode = AnalysisMode::DualVolume;
        session.folderAPath = QStringLiteral("/backups/A");
        session.folderBPath = QStringLiteral("/backups/B");
        // Numbering starts at 1, so the match at index i is set i + 1, and B's size for it is 2001
        // + i.
        for (int i = 1; i <= 6; ++i)
            session.matches.append(makeMatch(i, MatchCategory::ExactDuplicate));
        // The path begins with the root of B but climbs out of it: once the ".." parts are
        // resolved it is /etc. Comparing only the start of the text would let it through.
        session.matches[1].folderB.path = QStringLiteral("/backups/B/../../etc");
        // This folder is under neither root. Its action is a synchronisation, so the rule is
        // tested for copying as well as for deleting.
        session.matches[2].folderB.path = QStringLiteral("/elsewhere/set3");
        session.matches[3].folderB.path = QStringLiteral("/backups/B/caf\uefe9");
        // Both sides of set 6 are now the same folder. Deleting A while keeping B would delete the
        // very copy that is to be kept, so the match must be left out.
        session.matches[5].folderA.path = session.matches[5].folderB.path;
        // The choices go by position. With the paths above, sets 1 and 4 are deletions that can be
        // carried out, set 5 is a synchronisation that can, and sets 2, 3 and 6 must be skipped.
        const QList<FolderActionChoice> staged{FolderActionChoice::KeepADeleteB, FolderActionChoice::KeepADeleteB,
                                               FolderActionChoice::SyncAToB,     FolderActionChoice::KeepADeleteB,
                                               FolderActionChoice::SyncBToA,     FolderActionChoice::KeepBDeleteA};
        for (int i = 0; i < 6; ++i)
            session.plannedActions.insert(session.matches.at(i).id, staged.at(i));

        FixtureTree tree;
        const QString path = saveSession(tree, session, "crafted.qvsession");
        const CliRun run = runAgentCommand("plan_script",
                                           {{"session_path", path}, {"output_path", tree.path("plan")}, {"format", format}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.object().value("staged_deletions").toInt(), deletions);
        QCOMPARE(run.object().value("staged_syncs").toInt(), syncs);
        QCOMPARE(run.object().value("reclaimable_bytes").toInteger(), reclaimable);

        const QString text = QString::fromUtf8(fileBytes(tree.path("plan")));
        // The header of the script must give the same two numbers as the JSON, so a reader of
        // either sees what will really be done.
        QVERIFY(text.contains(QStringLiteral("\n# Staged Deletions: %1\n# Staged Synchronizations: %2\n")
                                  .arg(deletions)
                                  .arg(syncs)));
        // Only commands at the start of a line, after their four spaces, are counted. The same
        // words inside a comment do not add to the number.
        QCOMPARE(text.count(QLatin1Char('\n') + deleteCommand), deletions);
        // A match that is left out leaves one comment line behind, so the omission can be seen in
        // the script itself.
        QCOMPARE(text.count(QStringLiteral("\n# Skipped match ")), leftOut);
        // The skipped paths may appear in comments, where they do nothing, but not in a line that
        // the shell would run.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char('#')))
                QVERIFY2(!line.contains(QLatin1String("/etc")) && !line.contains(QLatin1String("/elsewhere")),
                         qPrintable(line));
        }
    }

    void planScriptReclaimableStopsAtTheLargestSize()
    {
        // A session file may carry sizes up to the 64-bit maximum; two such
        // deletions must not wrap round to a negative amount.
        FixtureTree tree;
        SavedAnalysisSession session = planSession();
        // Index 0 has no action and index 1 has NoAction, so keep_a turns both into deletions of
        // B. Their sizes together exceed the 64-bit range, and the sum must stop at the maximum.
        session.matches[0].folderB.totalByteSize = std::numeric_limits<qint64>::max();
        session.matches[1].folderB.totalByteSize = std::numeric_limits<qint64>::max();
        const QString path = saveSession(tree, session, "huge.qvsession");
        const CliRun run = runAgentCommand("plan_script", {{"session_path", path}, {"output_path", tree.path("plan.sh")},
                                                           {"auto_decide_duplicates", "keep_a"}}, {"--dry-run"});
        QCOMPARE(run.exitCode, 0);
        // The deletion staged on set 5 and the one without a match are not counted, which leaves
        // the two decided by the rule.
        QCOMPARE(run.object().value("staged_deletions").toInt(), 2);
        QCOMPARE(run.object().value("reclaimable_bytes").toInteger(), std::numeric_limits<qint64>::max());
    }

    void reportExportDryRunThenNestedWrite()
    {
        FixtureTree tree;
        const QString session = saveSession(tree, planSession(), "run.qvsession");
        // Neither "new" nor "deeper" exists, so the real run has to create both folders.
        const QString target = tree.path("new/deeper/report.md");

        // The cursor is not for this command and must not matter.
        const CliRun dry = runAgentCommand("report_export", {{"session_path", session}, {"output_path", "new/deeper/report.md"}},
                                           {"--dry-run", "--cursor", "x"}, tree.root());
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.object().value("dry_run").toBool(false), true);
        // The dry run got a relative path and still reports the full one, the same as the real
        // run's target.
        QCOMPARE(dry.object().value("output_path").toString(), target);
        QCOMPARE(dry.object().value("matches_count").toInt(), 5);
        // Nothing was written, so this must be a real 0; the default of -1 would reveal an absent
        // field.
        QCOMPARE(dry.object().value("bytes_written").toInteger(-1), 0);
        const qint64 wouldWrite = dry.object().value("would_write_bytes").toInteger(-1);
        QVERIFY(wouldWrite > 0);
        // The check is on the topmost folder, so creating only part of the path in a dry run would
        // be noticed as well.
        QVERIFY(!QFileInfo::exists(tree.path("new")));

        const CliRun real = runAgentCommand("report_export", {{"session_path", session}, {"output_path", target}});
        QCOMPARE(real.exitCode, 0);
        QCOMPARE(real.object().value("dry_run").toBool(true), false);
        QVERIFY(!real.object().contains("would_write_bytes"));
        // The size announced by the dry run must be exact. That works only if the report for a
        // given session has the same length in both runs.
        QCOMPARE(real.object().value("bytes_written").toInteger(), wouldWrite);
        const QByteArray report = fileBytes(target);
        QCOMPARE(qint64(report.size()), wouldWrite);
        QVERIFY(report.startsWith("# Quorvel Report\n\n"));
        // The report lists each of the five stored matches, including those without an action and
        // the one with relative paths.
        QVERIFY(report.contains("## Detailed Matches (5)"));
    }

    // An output that exists and is not a regular file is never replaced by
    // one, in a dry run neither: run as root onto a device node, a write
    // would take the device's place.
    void nonRegularOutputIsRefused_data()
    {
        // The "kind" column selects what is created under the name "special". With throughLink,
        // the command is given a symbolic link to it instead.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind"); // "device", "fifo" or "folder"
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("dryRun");

        QTest::newRow("report onto a device") << "report_export" << "device" << false << false;
        QTest::newRow("report onto a device, dry run") << "report_export" << "device" << false << true;
        QTest::newRow("report onto a folder") << "report_export" << "folder" << false << false;
        QTest::newRow("script onto a FIFO") << "plan_script" << "fifo" << false << false;
        QTest::newRow("script onto a FIFO, dry run") << "plan_script" << "fifo" << false << true;
        QTest::newRow("script onto a folder") << "plan_script" << "folder" << false << false;
        // Looking only at the link would not show that a device lies behind it, so the target has
        // to be examined as well.
        QTest::newRow("script through a link to a device") << "plan_script" << "device" << true << false;
    }

    void nonRegularOutputIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(bool, dryRun);

        FixtureTree tree;
        const QString session = saveSession(tree, planSession(), "run.qvsession");
        const QByteArray special = QFile::encodeName(tree.path("special"));
        // The type is remembered so that the end of the test can check that the same kind of
        // object is still there. The folder case keeps this initial value.
        mode_t type = S_IFDIR;
        if (kind == QLatin1String("device")) {
            // The numbers of the null device, so that a write would do no harm.
            if (::mknod(special.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
            type = S_IFCHR;
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(special.constData(), 0600), 0);
            type = S_IFIFO;
        } else {
            tree.addFolder("special");
        }
        QString output = "special";
        if (throughLink) {
            output = "link";
            // The link's target is relative and is resolved from the folder that holds the link,
            // so it leads to the object just created.
            QVERIFY(QFile::link("special", tree.path(output)));
        }
        // Hidden and System make the listing include dot files, devices and FIFOs. A temporary
        // file left beside the target would therefore show up in the comparison after the run.
        const QStringList before = QDir(tree.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                               | QDir::NoDotAndDotDot);

        const CliRun run = runAgentCommand(command, {{"session_path", session}, {"output_path", output}},
                                           dryRun ? QStringList{"--dry-run"} : QStringList(), tree.root());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errorCode(), QStringLiteral("UNSAFE_TARGET"));
        // The message names the path the user gave, made absolute. For the link row that is the
        // link, not the device behind it.
        QCOMPARE(run.errorMessage(), "Refusing to write to a non-regular file: " + tree.path(output));
        QVERIFY(!run.error().contains("hint"));
        struct stat attributes;
        // lstat does not follow links, so a device or FIFO that had been replaced by a link or a
        // regular file would be found out here.
        QCOMPARE(::lstat(special.constData(), &attributes), 0);
        QCOMPARE(attributes.st_mode & S_IFMT, type);
        QCOMPARE(QDir(tree.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 before);
        // Writing into the folder under some other name would leave its type unchanged, so its
        // content is checked too.
        if (kind == QLatin1String("folder"))
            QCOMPARE(QDir(tree.path("special")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A previous output sits on a nearly full disk; a write that does not fit
    // fails with the system's reason and leaves it as it was, with no
    // temporary file beside it.
    void fullDiskKeepsThePreviousOutput_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("room"); // "none", "all but the last page", "all"

        const QString report = "Failed to write report: ";
        const QString script = "Failed to write action script: ";
        // The middle case fails after part of the output has already been written, while "none"
        // has no room from the start. Both must leave the same state behind.
        for (const char *room : {"none", "all but the last page", "all"}) {
            QTest::addRow("report, room for %s", room) << "report_export" << report << room;
            QTest::addRow("script, room for %s", room) << "plan_script" << script << room;
        }
    }

    void fullDiskKeepsThePreviousOutput()
    {
        QFETCH(QString, command);
        QFETCH(QString, prefix);
        QFETCH(QString, room);

        SmallFileSystem disk;
        if (!disk.isMounted())
            QSKIP("mounting a tmpfs needs root");
        FixtureTree tree;
        // The session lies in the ordinary temporary folder, so it takes no room on the small
        // disk.
        const QString session = saveSession(tree, largeSession(), "run.qvsession");
        const QString output = disk.path("result.txt");
        const QByteArray previous = "the previous output\n";
        {
            // The braces end the life of the QFile, which writes out its buffer and closes it
            // before the free room is measured.
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(previous) == previous.size());
        }
        QJsonObject args{{"session_path", session}, {"output_path", output}};
        // The rule decides the open exact duplicates, which makes the script long enough to take
        // more than one page, as the check below demands.
        if (command == QLatin1String("plan_script"))
            args.insert("auto_decide_duplicates", "keep_a");

        // The dry run tells how much room the output needs. The previous output is already on the
        // disk and must survive this run too.
        const CliRun dry = runAgentCommand(command, args, {"--dry-run"});
        QCOMPARE(dry.exitCode, 0);
        const qint64 size = dry.object().value("would_write_bytes").toInteger();
        // With one page or less, "all but the last page" would mean no room and would repeat the
        // "none" case.
        QVERIFY2(size > SmallFileSystem::kPage, qPrintable(QString::number(size)));
        const qint64 pages = SmallFileSystem::roundUpToPages(size);
        const bool fits = room == QLatin1String("all");
        // Room is given in whole pages. With pages of 4096 bytes, an output of 10000 bytes needs
        // 12288, so the middle case leaves 8192. The previous output keeps its own page
        // throughout, which means that the full new file must fit beside it.
        QVERIFY(disk.leaveRoom(room == QLatin1String("none") ? 0 : fits ? pages : pages - SmallFileSystem::kPage));

        const CliRun run = runAgentCommand(command, args);
        if (fits) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.object().value("bytes_written").toInteger(), size);
            // In this row the room is just enough, so a write that needed more than the output's
            // own pages would fail here.
            QCOMPARE(QFileInfo(output).size(), size);
        } else {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.errorCode(), QStringLiteral("WRITE_FAILED"));
            // The error ends with the system's own text for a full disk, taken from the same
            // function and not spelled out here.
            QCOMPARE(run.errorMessage(), prefix + qt_error_string(ENOSPC));
            QCOMPARE(fileBytes(output), previous);
        }
        // filler-0 is what takes up the rest of the disk. Only the output may be beside it, after
        // a successful write as well as after a failed one.
        QCOMPARE(QDir(disk.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"filler-0", "result.txt"}));
    }

    void planScriptCountsAndWrites_data()
    {
        QTest::addColumn<QString>("rule"); // empty: argument absent
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("deletions");
        QTest::addColumn<int>("syncs");
        QTest::addColumn<qint64>("reclaimable");
        QTest::addColumn<QStringList>("removed"); // paths the script deletes

        // The session's first two exact duplicates are open (sets 1 and 2), the
        // third is synchronised; the diverged one is never decided by the rule.
        QTest::newRow("stored actions only") << QString() << QString() << 0 << 1 << qint64(0) << QStringList();
        // The rule "none" must give the same result as leaving the argument out. Set 5's staged
        // deletion is left out because of its relative paths, so no deletions remain.
        QTest::newRow("rule none") << "none" << "bash_rsync" << 0 << 1 << qint64(0) << QStringList();
        // Keeping B deletes A's folders, so A's sizes count: 1001 + 1002 = 2003 bytes. The absent
        // format must lead to bash.
        QTest::newRow("keep_b deletes A copies")
            << "keep_b" << QString() << 2 << 1 << qint64(1001 + 1002)
            << QStringList{"rm -rf \"/backups/A/set1\"", "rm -rf \"/backups/A/set2\""};
        // Keeping A deletes B's folders instead, and the sum is 2001 + 2002 = 4003 bytes.
        QTest::newRow("keep_a deletes B copies")
            << "keep_a" << "bash_rsync" << 2 << 1 << qint64(2001 + 2002)
            << QStringList{"rm -rf \"/backups/B/set1\"", "rm -rf \"/backups/B/set2\""};
        // The figures are those of the bash row for the same rule; only the commands and their
        // quoting differ.
        QTest::newRow("keep_b in PowerShell")
            << "keep_b" << "powershell_robocopy" << 2 << 1 << qint64(1001 + 1002)
            << QStringList{"Remove-Item -LiteralPath '/backups/A/set1' -Recurse -Force",
                           "Remove-Item -LiteralPath '/backups/A/set2' -Recurse -Force"};
    }

    void planScriptCountsAndWrites()
    {
        QFETCH(QString, rule);
        QFETCH(QString, format);
        QFETCH(int, deletions);
        QFETCH(int, syncs);
        QFETCH(qint64, reclaimable);
        QFETCH(QStringList, removed);

        FixtureTree tree;
        const QString session = saveSession(tree, planSession(), "run.qvsession");
        // The content is kept for comparison, because the rule decides matches during the run and
        // those decisions must not find their way into the file.
        const QByteArray sessionBefore = fileBytes(session);
        QJsonObject args{{"session_path", session}, {"output_path", tree.path("plans/x/cleanup.sh")}};
        if (!rule.isEmpty())
            args.insert("auto_decide_duplicates", rule);
        if (!format.isEmpty())
            args.insert("format", format);

        // The dry run has to come first: once the real run has created "plans", its absence could
        // no longer be checked.
        const CliRun dry = runAgentCommand("plan_script", args, {"--dry-run"});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY(!QFileInfo::exists(tree.path("plans")));
        const CliRun real = runAgentCommand("plan_script", args);
        QCOMPARE(real.exitCode, 0);

        // Both runs must report the same format, path and counts. They differ only in the fields
        // about bytes, which are checked below.
        for (const CliRun *run : {&dry, &real}) {
            QCOMPARE(run->object().value("format").toString(), format.isEmpty() ? QStringLiteral("bash_rsync") : format);
            QCOMPARE(run->object().value("output_path").toString(), tree.path("plans/x/cleanup.sh"));
            QCOMPARE(run->object().value("staged_deletions").toInt(), deletions);
            QCOMPARE(run->object().value("staged_syncs").toInt(), syncs);
            QCOMPARE(run->object().value("reclaimable_bytes").toInteger(), reclaimable);
        }
        QCOMPARE(dry.object().value("bytes_written").toInteger(-1), 0);
        const QByteArray script = fileBytes(tree.path("plans/x/cleanup.sh"));
        // The reported size is compared with the real file, and the next line holds the dry run's
        // forecast against the same number.
        QCOMPARE(real.object().value("bytes_written").toInteger(), qint64(script.size()));
        QCOMPARE(dry.object().value("would_write_bytes").toInteger(), qint64(script.size()));
        QVERIFY(!real.object().contains("would_write_bytes"));

        const QString text = QString::fromUtf8(script);
        // The PowerShell script starts with the UTF-8 byte order mark, by which Windows PowerShell
        // recognises the encoding. It is checked on the raw bytes, before decoding can affect it.
        if (format == QLatin1String("powershell_robocopy"))
            QVERIFY(script.startsWith("\xEF\xBB\xBF# ===") && text.contains("# Quorvel Staged Actions Plan (PowerShell)"));
        else
            QVERIFY(text.startsWith("#!/usr/bin/env bash\n"));
        for (const QString &line : removed)
            QVERIFY2(text.contains(line), qPrintable(line));
        // This counts the command words anywhere in the text, comments included, so a comment that
        // mentioned one of them would make the count too high.
        const int deleteCommands = text.count(format == QLatin1String("powershell_robocopy") ? "Remove-Item" : "rm -rf");
        QCOMPARE(deleteCommands, deletions);
        QCOMPARE(fileBytes(session), sessionBefore); // the rule never changes the session
        // The script is written without the owner's execute permission and so cannot be started by
        // its path alone.
        QVERIFY(!(QFileInfo(tree.path("plans/x/cleanup.sh")).permissions() & QFileDevice::ExeOwner));
    }

    void outputOntoTheSessionIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("outputPath"); // relative to the fixture
        QTest::addColumn<bool>("dryRun");

        // All rows name the session file itself in some way. Comparing the two texts would catch
        // only the identical ones, not the other spelling or the link.
        QTest::newRow("report, same text") << "report_export" << "run.qvsession" << false;
        QTest::newRow("report, other spelling") << "report_export" << "./sub/../run.qvsession" << false;
        QTest::newRow("report, dry run") << "report_export" << "run.qvsession" << true;
        QTest::newRow("plan, through a link") << "plan_script" << "link.qvsession" << false;
        QTest::newRow("plan, dry run") << "plan_script" << "run.qvsession" << true;
    }

    void outputOntoTheSessionIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, outputPath);
        QFETCH(bool, dryRun);

        FixtureTree tree;
        // The folder must exist for "./sub/../run.qvsession" to lead to the session on disk.
        tree.addFolder("sub");
        const QString session = saveSession(tree, planSession(), "run.qvsession");
        QVERIFY(QFile::link(session, tree.path("link.qvsession")));
        const QByteArray before = fileBytes(session);

        const CliRun run = runAgentCommand(command, {{"session_path", "run.qvsession"}, {"output_path", outputPath}},
                                           dryRun ? QStringList{"--dry-run"} : QStringList(), tree.root());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errorCode(), QStringLiteral("UNSAFE_TARGET"));
        // The path in the message is absolute and tidied, but the link is not resolved: for that
        // row it names link.qvsession.
        QCOMPARE(run.errorMessage(), "Refusing to overwrite the session file: " + QDir::cleanPath(tree.path(outputPath)));
        QCOMPARE(fileBytes(session), before);
        // Replacing the link with a regular file would leave the session's bytes intact and pass
        // the check above, so the link is examined too.
        QVERIFY(QFileInfo(tree.path("link.qvsession")).isSymLink());
    }

    void sessionDelete_data()
    {
        QTest::addColumn<QString>("target"); // relative to the fixture
        QTest::addColumn<QJsonObject>("extraArgs");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code"); // empty on success
        QTest::addColumn<bool>("removed");

        // Without confirmation the command refuses with exit code 5, and the file stays.
        QTest::newRow("unconfirmed") << "old.qvsession" << QJsonObject() << QStringList() << 5
                                     << "CONFIRMATION_REQUIRED" << false;
        // A dry run needs no confirmation, as it deletes nothing. The next row asks for the same
        // through an argument instead of the flag.
        QTest::newRow("dry-run flag") << "old.qvsession" << QJsonObject() << QStringList{"--dry-run"} << 0 << QString()
                                      << false;
        QTest::newRow("dry_run argument") << "old.qvsession" << QJsonObject{{"dry_run", true}} << QStringList() << 0
                                          << QString() << false;
        QTest::newRow("confirmed by flag") << "old.qvsession" << QJsonObject() << QStringList{"--yes"} << 0 << QString()
                                           << true;
        // The extension is compared without regard to case, and the "yes" argument is worth as
        // much as the --yes flag.
        QTest::newRow("confirmed by argument, upper-case extension")
            << "OLD.QVSESSION" << QJsonObject{{"yes", true}} << QStringList() << 0 << QString() << true;
        QTest::newRow("other extension, confirmed") << "notes.json" << QJsonObject() << QStringList{"--yes"} << 2
                                                    << "UNSAFE_TARGET" << false;
        // Both rules are broken here, and the missing confirmation is reported. It is checked
        // before the extension.
        QTest::newRow("other extension, unconfirmed")
            << "notes.json" << QJsonObject() << QStringList() << 5 << "CONFIRMATION_REQUIRED" << false;
        // The name has the right extension but belongs to a folder, which counts as no session
        // file, so even a confirmed run leaves it alone.
        QTest::newRow("directory with the extension")
            << "folder.qvsession" << QJsonObject() << QStringList{"--yes"} << 4 << "SESSION_NOT_FOUND" << false;
    }

    void sessionDelete()
    {
        QFETCH(QString, target);
        QFETCH(QJsonObject, extraArgs);
        QFETCH(QStringList, flags);
        QFETCH(int, exitCode);
        QFETCH(QString, code);
        QFETCH(bool, removed);

        FixtureTree tree;
        // The size of 321 bytes is what freed_bytes and would_free_bytes must report below. The
        // next file differs only in case, so the fixture needs a file system that tells the two
        // names apart.
        tree.addFile("old.qvsession", 321);
        tree.addFile("OLD.QVSESSION", 321);
        tree.addFile("notes.json", 321);
        tree.addFolder("folder.qvsession");

        QJsonObject args = extraArgs;
        args.insert("session_path", target);
        const CliRun run = runAgentCommand("session_delete", args, flags, tree.root());
        QCOMPARE(run.exitCode, exitCode);
        // A successful run has no error code, which matches the empty code in its row.
        QCOMPARE(run.errorCode(), code);
        QCOMPARE(QFileInfo::exists(tree.path(target)), !removed);
        if (code == QLatin1String("UNSAFE_TARGET")) {
            QCOMPARE(run.errorMessage(), "Refusing to delete non-session file: " + target);
            QCOMPARE(run.error().value("hint").toString(), QStringLiteral("session_delete only accepts .qvsession files."));
        }
        // The remaining checks read the result of a successful run, which a refused one does not
        // have.
        if (!code.isEmpty())
            return;

        // Among the successful rows, a file that is still there means a dry run, so the table
        // needs no column for it.
        const bool dryRun = !removed;
        QCOMPARE(run.object().value("session_path").toString(), tree.path(target));
        // The default is the opposite of what is expected, here and for "deleted", so an absent
        // field fails in both cases.
        QCOMPARE(run.object().value("dry_run").toBool(!dryRun), dryRun);
        QCOMPARE(run.object().value("deleted").toBool(dryRun), removed);
        QCOMPARE(run.object().value("freed_bytes").toInteger(-1), removed ? 321 : 0);
        // The two would_ fields belong to a dry run and must be absent after a real deletion.
        QCOMPARE(run.object().contains("would_delete"), dryRun);
        QCOMPARE(run.object().contains("would_free_bytes"), dryRun);
        if (dryRun) {
            QCOMPARE(run.object().value("would_delete").toBool(false), true);
            QCOMPARE(run.object().value("would_free_bytes").toInteger(), 321);
        }
    }

    void sessionDeleteThatCannotRemove()
    {
        FixtureTree tree;
        tree.addFile("kept.qvsession", 77);
        // Taking away write permission would not stop root from deleting the file, but the
        // immutable attribute does. Setting it takes special rights and a file system that
        // supports it.
        if (!setImmutable(tree.path("kept.qvsession"), true))
            QSKIP("the immutable attribute cannot be set here");
        const CliRun run = runAgentCommand("session_delete", {{"session_path", "kept.qvsession"}}, {"--yes"}, tree.root());
        // The attribute is cleared straight after the run, before the other checks. A failed check
        // leaves the function at once, and a file that is still immutable could not be removed
        // together with the temporary folder.
        QVERIFY(setImmutable(tree.path("kept.qvsession"), false));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errorCode(), QStringLiteral("DELETE_FAILED"));
        // Unlike the other session messages, this one names the absolute path.
        QCOMPARE(run.errorMessage(), "Failed to remove session file: " + tree.path("kept.qvsession"));
        QVERIFY(!run.error().contains("hint"));
        // The size shows that the failed deletion did not empty the file either.
        QCOMPARE(fileBytes(tree.path("kept.qvsession")).size(), 77);
    }
};

// As these tests need no window, the main function sets up only a QCoreApplication. The .moc file
// below supplies the meta-object code through which the test slots are found.
QTEST_GUILESS_MAIN(tst_SessionCommands)
#include "tst_sessioncommands.moc"
