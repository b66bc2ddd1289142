// Black-box runs of agent commands through quorvel-cli: paging, the field
// filter, dry runs and confirmation, and progress lines, on session files and
// folder trees made in temporary folders.

#include "clirunner.h"
#include "fixturetree.h"

#include "savedanalysissession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

namespace {

// Compared word for word with the hint of the error answer, so it must change together with that
// text.
const QString kPagingHint = QStringLiteral("Use positive --limit and non-negative integer --cursor.");

// A session with `count` matches whose A folders are /a/0, /a/1, ...
QString writeSession(const QTemporaryDir &dir, const QString &name, int count)
{
    // Each match carries its index in its paths and names, which lets the paging test tell exactly
    // which matches came back. Even indexes are exact duplicates with similarity 1.0, odd ones
    // diverged with 0.5.
    SavedAnalysisSession session;
    session.mode = AnalysisMode::SingleVolume;
    session.folderAPath = QStringLiteral("/a");
    for (int i = 0; i < count; ++i) {
        FolderMatch match;
        match.category = i % 2 ? MatchCategory::Diverged : MatchCategory::ExactDuplicate;
        match.scope = MatchScope::InternalA;
        match.similarityScore = i % 2 ? 0.5 : 1.0;
        match.folderA.path = QStringLiteral("/a/%1").arg(i);
        match.folderA.name = QString::number(i);
        match.folderB.path = QStringLiteral("/b/%1").arg(i);
        match.folderB.name = QString::number(i);
        session.matches.append(match);
    }
    const QString path = dir.filePath(name);
    QString error;
    // A failed write only warns here, as this helper returns a path and not a verdict;
    // initTestCase then fails because the file does not exist.
    if (!session.saveToFile(path, &error))
        qWarning("cannot write the session fixture: %s", qPrintable(error));
    return path;
}

// Compact, so the arguments pass to the command line as one short string after --json.
QString argsJson(const QJsonObject &args)
{
    return QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
}

} // namespace

class tst_AgentRun : public QObject {
    Q_OBJECT
private:
    // The folder and both session files are shared by all tests and only read by them; a test that
    // deletes a file makes its own tree.
    QTemporaryDir m_dir;
    QString m_session120;
    QString m_session1000;

private slots:
    void initTestCase()
    {
        // A failed check here keeps the other tests from running against missing fixtures.
        QVERIFY(m_dir.isValid());
        m_session120 = writeSession(m_dir, QStringLiteral("s120.qvsession"), 120);
        m_session1000 = writeSession(m_dir, QStringLiteral("s1000.qvsession"), 1000);
        QVERIFY(QFile::exists(m_session120));
        QVERIFY(QFile::exists(m_session1000));
    }

    void paging_data()
    {
        // "first" is the index of the first match expected on the page, and "large" picks the
        // session with 1000 matches instead of 120.
        QTest::addColumn<bool>("large");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("returned");
        QTest::addColumn<QJsonValue>("nextCursor");

        // The last page must carry next_cursor as an explicit null. A missing key would read as
        // undefined, which is not equal to null, and fail the comparison.
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("default page") << false << QStringList() << 0 << 50 << QJsonValue("50");
        QTest::newRow("following the cursor") << false << QStringList{"--cursor", "50"} << 50 << 50 << QJsonValue("100");
        QTest::newRow("last page") << false << QStringList{"--cursor", "100"} << 100 << 20 << null;
        // 70 + 50 is exactly 120, so a full page can still be the last one and must not offer a
        // cursor to an empty page.
        QTest::newRow("page ends at the end") << false << QStringList{"--cursor", "70"} << 70 << 50 << null;
        // No match is returned, so the 0 for "first" is never compared with anything.
        QTest::newRow("past the end") << false << QStringList{"--cursor", "500"} << 0 << 0 << null;
        QTest::newRow("second limit counts") << false << QStringList{"--limit", "5", "--limit", "7"} << 0 << 7 << QJsonValue("7");
        // The page stops at 500 although 600 were asked for and 1000 exist, and the cursor
        // continues from 500, not 600.
        QTest::newRow("limit 600 capped") << true << QStringList{"--limit", "600"} << 0 << 500 << QJsonValue("500");
        // From offset 600 only 400 matches remain, fewer than the cap, so this is the last page.
        QTest::newRow("limit 1000 capped") << true << QStringList{"--limit", "1000", "--cursor", "600"} << 600 << 400 << null;
        // 499 + 500 is 999, which leaves one match and therefore still a cursor.
        QTest::newRow("limit 500") << true << QStringList{"--limit", "500", "--cursor", "499"} << 499 << 500 << QJsonValue("999");
    }

    void paging()
    {
        QFETCH(bool, large);
        QFETCH(QStringList, flags);
        QFETCH(int, first);
        QFETCH(int, returned);
        QFETCH(QJsonValue, nextCursor);
        const QString session = large ? m_session1000 : m_session120;
        // The row's flags are added after the JSON arguments; the session itself is always passed
        // in the arguments.
        const CliRun run = runCli(QStringList{"agent", "run", "session_inspect", "--json",
                                              argsJson({{"session_path", session}})} + flags);
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = run.object();
        // The total counts the whole session, whatever the page holds.
        QCOMPARE(result.value("total_matches").toInteger(), large ? 1000 : 120);
        QCOMPARE(result.value("returned_matches").toInteger(), returned);
        QCOMPARE(result.value("next_cursor"), nextCursor);
        const QJsonArray matches = result.value("matches").toArray();
        QCOMPARE(matches.size(), returned);
        // Checking each path, and not only the number of matches, catches a page that has the
        // right size but starts at the wrong offset.
        for (int i = 0; i < matches.size(); ++i)
            QCOMPARE(matches.at(i).toObject().value("folder_a_path").toString(), QStringLiteral("/a/%1").arg(first + i));
    }

    void pagingErrors_data()
    {
        QTest::addColumn<QString>("cursor");
        // 2147483648 is one more than the largest 32-bit signed integer, and the last value has a
        // leading blank, which must not be trimmed away. Each cursor also serves as the name of
        // its row.
        for (const char *cursor : {"-1", "ten", "1.5", "2147483648", " 5"})
            QTest::newRow(cursor) << QString::fromLatin1(cursor);
    }

    // An unusable cursor is reported before the session is even looked at.
    void pagingErrors()
    {
        QFETCH(QString, cursor);
        // The session file does not exist, so a command that opened it first would answer
        // SESSION_NOT_FOUND with exit code 4, as in failuresAreNotFiltered, instead of 2.
        const CliRun run = runCli({"agent", "run", "session_inspect", "--cursor", cursor, "--json",
                                   argsJson({{"session_path", m_dir.filePath("missing.qvsession")}})});
        QCOMPARE(run.exitCode, 2);
        const QJsonObject error = run.object().value("error").toObject();
        QCOMPARE(error.value("code").toString(), QStringLiteral("INVALID_PAGINATION"));
        QCOMPARE(error.value("message").toString(),
                 QStringLiteral("Invalid cursor '%1': expected a non-negative integer offset.").arg(cursor));
        QCOMPARE(error.value("hint").toString(), kPagingHint);
    }

    void fieldFilter_data()
    {
        // The expected lists are in alphabetical order because QJsonObject::keys() returns them
        // sorted.
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("matchKeys");

        const QStringList allMatchKeys{"category", "common_bytes", "common_files", "folder_a_bytes",
                                       "folder_a_files", "folder_a_path", "folder_b_bytes", "folder_b_files",
                                       "folder_b_path", "id", "modified_files", "only_in_a_files",
                                       "only_in_b_files", "scope", "similarity"};
        QTest::newRow("mode and matches.id") << "mode,matches.id" << QStringList{"matches", "mode"} << QStringList{"id"};
        // Naming single fields of a match narrows the result even though "matches" is also
        // requested as a whole.
        QTest::newRow("full then reduced") << "matches,matches.category,matches.scope,total_matches"
                                           << QStringList{"matches", "total_matches"} << QStringList{"category", "scope"};
        // Nothing is left between the commas, so this counts as no filter and every key comes
        // back.
        QTest::newRow("only commas: no filter") << ",,,"
            << QStringList{"created_at", "folder_a", "folder_b", "matches", "mode", "next_cursor", "planned_actions_count",
                           "returned_matches", "session_path", "summary", "total_matches", "version"}
            << allMatchKeys;
        // A blank, unlike an empty entry, is a field name. It fits no key, so the result is an
        // empty object.
        QTest::newRow("one blank") << " " << QStringList() << QStringList();
        // "mode" holds a string and has no inner fields, so asking for one drops it instead of
        // returning the whole value.
        QTest::newRow("string parent") << "mode.x,next_cursor" << QStringList{"next_cursor"} << QStringList();
    }

    void fieldFilter()
    {
        QFETCH(QString, fields);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, matchKeys);
        const CliRun run = runCli({"agent", "run", "session_inspect", "--limit", "3", "--fields", fields, "--json",
                                   argsJson({{"session_path", m_session120}})});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = run.object();
        QCOMPARE(result.keys(), keys);
        // Where "matches" was filtered out, the expected match keys are empty and there is nothing
        // to compare.
        if (result.contains("matches")) {
            const QJsonArray matches = result.value("matches").toArray();
            QCOMPARE(matches.size(), 3);
            for (const QJsonValue &match : matches)
                QCOMPARE(match.toObject().keys(), matchKeys);
        }
        if (result.contains("mode"))
            QCOMPARE(result.value("mode").toString(), QStringLiteral("singleVolume"));
    }

    void failuresAreNotFiltered()
    {
        // An error answer has no "mode", so a filter applied to it would leave nothing of the code
        // and the message.
        const CliRun run = runCli({"agent", "run", "session_inspect", "--fields", "mode", "--json",
                                   argsJson({{"session_path", m_dir.filePath("missing.qvsession")}})});
        QCOMPARE(run.exitCode, 4);
        const QJsonObject error = run.object().value("error").toObject();
        QCOMPARE(error.value("code").toString(), QStringLiteral("SESSION_NOT_FOUND"));
        QCOMPARE(error.value("message").toString(),
                 QStringLiteral("Session file not found: %1").arg(m_dir.filePath("missing.qvsession")));
    }

    // How the command line's switches and the arguments combine; the single
    // switches are covered with the session commands.
    void confirmationAndDryRun_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("deleted");

        // The switch confirms the deletion even though the argument says no.
        QTest::newRow("--yes with yes false") << QStringList{"--yes"} << QJsonObject{{"yes", false}} << true;
        // In this row and the next a dry run wins over the confirmation, whether both come as
        // switches or as arguments.
        QTest::newRow("confirmed dry run") << QStringList{"--yes", "--dry-run"} << QJsonObject() << false;
        QTest::newRow("yes and dry_run arguments") << QStringList() << QJsonObject{{"yes", true}, {"dry_run", true}} << false;
    }

    void confirmationAndDryRun()
    {
        QFETCH(QStringList, flags);
        QFETCH(QJsonObject, extra);
        QFETCH(bool, deleted);
        // A new tree for each row, because a row that really deletes takes the file with it.
        FixtureTree tree;
        const QString path = tree.addFile("old.qvsession", 10, "0123456789");

        QJsonObject args = extra;
        args.insert("session_path", path);
        const CliRun run = runCli(QStringList{"agent", "run", "session_delete", "--json", argsJson(args)} + flags);
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result = run.object();
        QCOMPARE(result.value("dry_run").toBool(), !deleted);
        QCOMPARE(result.value("deleted").toBool(), deleted);
        // The file holds the ten characters written above, so a real deletion frees 10 bytes; a
        // dry run reports 0 and adds would_delete instead.
        QCOMPARE(result.value("freed_bytes").toInteger(), deleted ? 10 : 0);
        QCOMPARE(result.contains("would_delete"), !deleted);
        QCOMPARE(QFile::exists(path), !deleted);
    }

    // Progress goes to standard error, the result alone to standard output.
    void progressLines()
    {
        FixtureTree tree;
        tree.addFile("a/one.bin", 2000);
        tree.addFile("a/two.bin", 3000);
        // The path is "." and the process is started in the tree's root, so the output also shows
        // that the command resolves a relative path to the full one.
        const CliRun run = runCli({"agent", "run", "scan_single", "--fields", "mode,path", "--json",
                                   argsJson({{"path", "."}})}, {}, tree.root());
        QCOMPARE(run.exitCode, 0);
        // Both streams are compared as a whole, so a stray line on either one fails the test.
        QCOMPARE(run.err, "Scanning " + tree.root().toUtf8() + "\n");
        QCOMPARE(run.out, "{\"mode\":\"singleVolume\",\"path\":\"" + tree.root().toUtf8() + "\"}\n");
    }

    // Over MCP a paged command answers with its first page of 50, and its
    // structured content is the object of the text content.
    void mcpToolCallSucceeds()
    {
        const QJsonObject request{
            {"jsonrpc", "2.0"}, {"id", 5}, {"method", "tools/call"},
            {"params", QJsonObject{{"name", "session_inspect"},
                                   {"arguments", QJsonObject{{"session_path", m_session120}}}}}};
        // The server reads one message per line, so the request is compact and ends with a
        // newline.
        const CliRun run = runCli({"mcp"}, QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        QCOMPARE(run.exitCode, 0);
        const QJsonObject response = run.object();
        QCOMPARE(response.value("id").toInt(), 5);
        const QJsonObject result = response.value("result").toObject();
        QCOMPARE(result.keys(), (QStringList{"content", "isError", "structuredContent"}));
        QCOMPARE(result.value("isError"), QJsonValue(false));
        const QJsonObject structured = result.value("structuredContent").toObject();
        const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
        // The text is compared twice: parsed, to show it is the same object, and byte for byte, to
        // show it is written in compact form.
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), structured);
        QCOMPARE(QJsonDocument(structured).toJson(QJsonDocument::Compact), text.toUtf8());
        QCOMPARE(structured.value("returned_matches").toInteger(), 50);
        // The cursor is a string here as well, not a number, just as on the command line.
        QCOMPARE(structured.value("next_cursor"), QJsonValue("50"));
        QCOMPARE(structured.value("session_path").toString(), m_session120);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_AgentRun)
#include "tst_agentrun.moc"
