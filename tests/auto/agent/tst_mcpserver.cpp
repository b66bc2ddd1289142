// Transcript tests of `quorvel-cli mcp`: lines in, response lines out.

#include "clirunner.h"
#include "commandschemas.h"
#include "fifoguard.h"
#include "fixturetree.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

namespace {

// Unlike a failed comparison, a parse error is silent here and gives an empty object.
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Splits the server's output into one object per line. A line that is no JSON object still takes a
// place in the list, so the size checks and comparisons in the tests notice it.
QList<QJsonObject> responses(const CliRun &run)
{
    QList<QJsonObject> list;
    QByteArray out = run.out;
    // Removes a single line feed, the one that ends the last response. A further blank line would
    // remain and count as an unreadable entry.
    if (out.endsWith('\n'))
        out.chop(1);
    // Splitting an empty array gives one empty piece, so silence would otherwise look like one
    // response.
    if (out.isEmpty())
        return list;
    for (const QByteArray &line : out.split('\n')) {
        // Writing the parsed document out again must give the same bytes. QJsonObject keeps its
        // keys sorted, so this also compares the key order. A difference prints a warning and does
        // not fail the test.
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Each response is one compact line with its keys in order.
        if (document.toJson(QJsonDocument::Compact) != line)
            qWarning("not a compact JSON line: %s", line.constData());
        list.append(document.isObject() ? document.object() : QJsonObject{{"unreadable", QString::fromUtf8(line)}});
    }
    return list;
}

// The whole transcript is handed over before any answer is read, so a test cannot react to a
// response. Tests that need several requests in one session put them into one transcript.
CliRun runMcp(const QByteArray &transcript)
{
    return runCli({"mcp"}, transcript);
}

// Takes the id as a QJsonValue so that numbers, strings and null all fit. Tests compare the
// complete object, so a stray "result" beside the error would fail as well.
QJsonObject errorResponse(const QJsonValue &id, int code, const QString &message)
{
    return QJsonObject{{"jsonrpc", "2.0"}, {"id", id},
                       {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

} // namespace

// Two kinds of failure are kept apart here. A faulty request comes back as a JSON-RPC "error"
// object, while a command that was reached and failed comes back as a normal "result" with
// "isError" set. Most tests build a transcript, run it through runMcp() and look at the list from
// responses(); readerGoneEndsTheLoop() drives the process itself because it has to control where
// the output goes.
class tst_McpServer : public QObject {
    Q_OBJECT
private slots:
    void initialize_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("version");
        // A version sent by the client is returned as it is. In the other rows it is absent, empty
        // or not a string, and the server names its own default.
        QTest::newRow("client version") << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{}}})")
                                        << "2025-06-18";
        QTest::newRow("no params") << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})") << "2024-11-05";
        QTest::newRow("empty version") << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":""}})")
                                       << "2024-11-05";
        QTest::newRow("version not text") << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":3}})")
                                          << "2024-11-05";
    }

    void initialize()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, version);
        const CliRun run = runMcp(line + '\n');
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.crashed);
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 1);
        const QJsonObject result{
            {"protocolVersion", version},
            {"capabilities", QJsonObject{{"tools", QJsonObject{{"listChanged", false}}}}},
            {"serverInfo", QJsonObject{{"name", "quorvel"}, {"version", "2.0.0"}}}};
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(list.first(), (QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"result", result}}));
    }

    void toolsList()
    {
        // The cursor is accepted and has no effect: the result must hold "tools" and nothing else,
        // so there is no sign of a next page.
        const CliRun run = runMcp(R"({"jsonrpc":"2.0","id":"t","method":"tools/list","params":{"cursor":"x"}})" "\n");
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().value("id").toString(), QStringLiteral("t"));
        const QJsonObject result = list.first().value("result").toObject();
        QCOMPARE(result.keys(), QStringList{"tools"});
        const QJsonArray tools = result.value("tools").toArray();

        const QJsonObject schemas = expectedSchemas();
        // The order has to be spelled out, because the expected schemas are a JSON object, whose
        // keys are sorted and say nothing about the order of the tools.
        const QStringList order{"scan_single", "scan_compare", "session_inspect",
                                "report_export", "plan_script", "session_delete"};
        // A failed comparison leaves the method, so the loop below runs with matching sizes.
        QCOMPARE(tools.size(), order.size());
        for (int i = 0; i < order.size(); ++i) {
            const QJsonObject expected = schemas.value(order.at(i)).toObject();
            QJsonValue output = expected.value("output_schema");
            // A string in place of an output schema refers to the shared scan schema, which is
            // stored once under its own key.
            if (output.isString())
                output = schemas.value("SCAN_OUTPUT");
            // The hints follow from the risk alone: "read" gives read-only and idempotent,
            // "destructive" gives the destructive hint, and "write" leaves all of them false.
            const QString risk = expected.value("risk").toString();
            const QJsonObject annotations{{"readOnlyHint", risk == "read"},
                                          {"destructiveHint", risk == "destructive"},
                                          {"idempotentHint", risk == "read"},
                                          {"openWorldHint", false}};
            const QJsonObject tool{{"name", order.at(i)},
                                   {"description", expected.value("summary")},
                                   {"inputSchema", expected.value("input_schema")},
                                   {"outputSchema", output},
                                   {"annotations", annotations}};
            QCOMPARE(tools.at(i).toObject(), tool);
        }
    }

    void protocolErrors_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QJsonObject>("expected");

        // Used as the id wherever the request's own id is absent or could not be read.
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("not JSON") << QByteArray("hello") << errorResponse(null, -32700, "Parse error: " + qtParseError("hello"));
        // The text contains an id of 1, but the object is cut off. Nothing of an unparsed line is
        // used, so the reply carries null.
        QTest::newRow("cut object") << QByteArray(R"({"jsonrpc":"2.0","id":1)") << errorResponse(null, -32700, "Parse error: " + qtParseError(R"({"jsonrpc":"2.0","id":1)"));
        // An array is valid JSON, yet it gets the parse error code with a fixed text, because a
        // request has to be an object.
        QTest::newRow("empty array") << QByteArray("[]") << errorResponse(null, -32700, "Parse error: expected a JSON object.");
        // Batches are not unpacked: the array gets one error, and the ping inside it gets no
        // answer of its own.
        QTest::newRow("batch") << QByteArray(R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])")
                               << errorResponse(null, -32700, "Parse error: expected a JSON object.");
        // The id is read before the request is judged, so even an invalid request gets its own id
        // back.
        QTest::newRow("no jsonrpc") << QByteArray(R"({"id":3,"method":"ping"})") << errorResponse(3, -32600, "Invalid JSON-RPC 2.0 request.");
        // The number 2.0 does not stand in for the string "2.0". Without an id a valid request
        // would be a notification and stay unanswered, but an invalid one is answered with a null
        // id.
        QTest::newRow("jsonrpc number, no id") << QByteArray(R"({"jsonrpc":2.0,"method":"ping"})")
                                               << errorResponse(null, -32600, "Invalid JSON-RPC 2.0 request.");
        QTest::newRow("wrong version") << QByteArray(R"({"jsonrpc":"1.0","id":"v","method":"ping"})")
                                       << errorResponse("v", -32600, "Invalid JSON-RPC 2.0 request.");
        QTest::newRow("no method") << QByteArray(R"({"jsonrpc":"2.0","id":4})") << errorResponse(4, -32600, "Invalid JSON-RPC 2.0 request.");
        QTest::newRow("method number") << QByteArray(R"({"jsonrpc":"2.0","id":5,"method":5})") << errorResponse(5, -32600, "Invalid JSON-RPC 2.0 request.");
        QTest::newRow("unknown method") << QByteArray(R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})")
                                        << errorResponse(7, -32601, "Method not found: resources/list");
        // Method names are case-sensitive, as are tool names in the "unknown tool" row.
        QTest::newRow("method case") << QByteArray(R"({"jsonrpc":"2.0","id":8,"method":"Ping"})")
                                     << errorResponse(8, -32601, "Method not found: Ping");
        // Missing params, an empty name and a name that is no string share one message, so a
        // client cannot tell them apart.
        QTest::newRow("call without params") << QByteArray(R"({"jsonrpc":"2.0","id":9,"method":"tools/call"})")
                                             << errorResponse(9, -32602, "Missing required param 'name'.");
        QTest::newRow("call with empty name") << QByteArray(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":""}})")
                                              << errorResponse(9, -32602, "Missing required param 'name'.");
        QTest::newRow("call with number name") << QByteArray(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":1}})")
                                               << errorResponse(9, -32602, "Missing required param 'name'.");
        QTest::newRow("unknown tool") << QByteArray(R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"scan_Single"}})")
                                      << errorResponse(10, -32602, "Unknown tool 'scan_Single'.");
        // A value of the wrong kind is a fault of the request and is reported before the command
        // runs. Null is the exception and counts as no arguments; see the rows of
        // commandFailuresAreToolErrors_data().
        QTest::newRow("arguments text") << QByteArray(R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"scan_single","arguments":"/tmp"}})")
                                        << errorResponse(11, -32602, "Param 'arguments' must be an object.");
        QTest::newRow("arguments array") << QByteArray(R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"scan_single","arguments":[]}})")
                                         << errorResponse(12, -32602, "Param 'arguments' must be an object.");
    }

    void protocolErrors()
    {
        QFETCH(QByteArray, line);
        QFETCH(QJsonObject, expected);
        const CliRun run = runMcp(line + '\n');
        // Protocol errors are told to the client in the response and do not show in the exit code.
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first(), expected);
    }

    // The ids are raw JSON text, because the test splices them into the request as they stand.
    void idsComeBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("string") << QByteArray(R"("req-1")");
        QTest::newRow("integer") << QByteArray("42");
        QTest::newRow("fraction") << QByteArray("1.5");
        // An id that is present and null still asks for an answer. A request with no id at all is
        // a notification and gets none.
        QTest::newRow("null") << QByteArray("null");
        // JSON-RPC provides for strings, numbers and null as ids. The server does not enforce that
        // and returns other values too.
        QTest::newRow("object") << QByteArray(R"({"k":[1,2]})");
    }

    void idsComeBackUnchanged()
    {
        QFETCH(QByteArray, id);
        const CliRun run = runMcp(R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}\n");
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 1);
        // Built with the same splice as the request, so both ids pass through the same parser and
        // a fraction such as 1.5 compares equal.
        const QJsonObject expected = object(R"({"jsonrpc":"2.0","result":{},"id":)" + id + "}");
        QCOMPARE(list.first(), expected);
    }

    // Each "error" text is the exact content of the tool result, with its keys in alphabetical
    // order as QJsonObject writes them.
    void commandFailuresAreToolErrors_data()
    {
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("missing path") << QByteArray(R"({"name":"scan_single","arguments":{}})")
            << QByteArray(R"({"error":{"code":"INVALID_ARGUMENTS","hint":"Run 'quorvel-cli agent schema scan_single' to inspect required arguments.","message":"Missing required argument 'path'."}})");
        // Null arguments act like an empty object. The call gets as far as the schema check, which
        // names the first missing argument, instead of failing with -32602.
        QTest::newRow("null arguments run the command") << QByteArray(R"({"name":"scan_compare","arguments":null})")
            << QByteArray(R"({"error":{"code":"INVALID_ARGUMENTS","hint":"Run 'quorvel-cli agent schema scan_compare' to inspect required arguments.","message":"Missing required argument 'path_a'."}})");
        // The tool's schema does not know "cursor", so it is refused like any other unknown name.
        QTest::newRow("no paging over MCP") << QByteArray(R"({"name":"session_inspect","arguments":{"session_path":"/s","cursor":"50"}})")
            << QByteArray(R"({"error":{"code":"INVALID_ARGUMENTS","hint":"Run 'quorvel-cli agent schema session_inspect' to inspect required arguments.","message":"Unknown argument 'cursor'."}})");
        // The answer is about the missing confirmation and not about the path, so the confirmation
        // is asked for first.
        QTest::newRow("unconfirmed delete") << QByteArray(R"({"name":"session_delete","arguments":{"session_path":"/nowhere/x.qvsession"}})")
            << QByteArray("{\"error\":{\"code\":\"CONFIRMATION_REQUIRED\",\"hint\":\"Re-run with --yes (or "
                          "\\\"yes\\\":true) to confirm, or pass --dry-run to preview.\",\"message\":\"Command "
                          "'session_delete' is destructive and requires explicit confirmation.\"}}");
    }

    void commandFailuresAreToolErrors()
    {
        QFETCH(QByteArray, params);
        QFETCH(QByteArray, error);
        const CliRun run = runMcp(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + params + "}\n");
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().value("id").toInt(), 1);
        // For the protocol the call succeeded. The failure must show inside the result alone.
        QVERIFY(!list.first().contains("error"));
        const QJsonObject result = list.first().value("result").toObject();
        // keys() is sorted and complete, so an additional member in the result would fail here.
        QCOMPARE(result.keys(), (QStringList{"content", "isError"}));
        QCOMPARE(result.value("isError"), QJsonValue(true));
        const QJsonArray content = result.value("content").toArray();
        QCOMPARE(content.size(), 1);
        QCOMPARE(content.at(0).toObject().keys(), (QStringList{"text", "type"}));
        QCOMPARE(content.at(0).toObject().value("type").toString(), QStringLiteral("text"));
        // Compared as bytes, not as parsed objects, so spacing and key order of the embedded JSON
        // count too.
        QCOMPARE(content.at(0).toObject().value("text").toString().toUtf8(), error);
    }

    // Blank lines and notifications get nothing back; a notification is not
    // acted on, not even a confirmed delete.
    // Sessions that are no regular files, or far too large, are tool errors
    // that name the path; the server neither waits nor runs out of memory on
    // them, and answers the request after them.
    void badSessionPathsLeaveTheServerServing()
    {
        FixtureTree tree;
        const QString fifo = tree.path("fifo.qvsession");
        QVERIFY(makeFifo(fifo));
        // 2 << 30 is 2147483648, so the file is one byte over the 2 GiB limit. The cast comes
        // first because the shift would overflow a 32-bit int.
        const QString huge = tree.addFile("huge.qvsession", (qint64(2) << 30) + 1); // sparse
        // An ordinary small file, so that call 4 fails because of its output path and not because
        // of its session.
        const QString session = tree.addFile("good.qvsession", 2, "{}");

        // Builds one request line. The compact form contains no line breaks, which matters because
        // a line feed ends a request.
        const auto call = [](int id, const QString &tool, const QJsonObject &arguments) {
            return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                                             {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}})
                       .toJson(QJsonDocument::Compact)
                + '\n';
        };
        // Reading /dev/zero would never reach an end, and opening a FIFO that has no writer
        // blocks. Each path therefore has to be refused by its kind before its content is read.
        // The ping comes last to show that the server is still working.
        const QByteArray transcript = call(1, "session_inspect", {{"session_path", "/dev/zero"}})
            + call(2, "session_inspect", {{"session_path", fifo}})
            + call(3, "report_export", {{"session_path", huge}, {"output_path", tree.path("report.md")}})
            + call(4, "plan_script", {{"session_path", session}, {"output_path", fifo}})
            + R"({"jsonrpc":"2.0","id":5,"method":"ping"})" "\n";
        const CliRun run = runMcp(transcript);
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> list = responses(run);
        // Has to hold before the entries are accessed by index below.
        QCOMPARE(list.size(), 5);

        // In the order of the calls: entry 0 belongs to the request with id 1, and so on. The
        // closing ping is no tool call and is checked separately.
        const QList<QPair<QString, QString>> expected{
            {"INVALID_SESSION", "Could not parse session file: Not a regular file: /dev/zero"},
            {"INVALID_SESSION", "Could not parse session file: Not a regular file: " + fifo},
            {"INVALID_SESSION", "Could not parse session file: Session file larger than 2 GiB: " + huge},
            {"UNSAFE_TARGET", "Refusing to write to a non-regular file: " + fifo},
        };
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(list.at(i).value("id").toInt(), i + 1);
            const QJsonObject result = list.at(i).value("result").toObject();
            QCOMPARE(result.value("isError"), QJsonValue(true));
            // The tool's error is JSON stored as text inside the JSON response, so it has to be
            // parsed a second time.
            const QJsonObject error = object(result.value("content").toArray().at(0).toObject().value("text")
                                                 .toString().toUtf8()).value("error").toObject();
            QCOMPARE(error.value("code").toString(), expected.at(i).first);
            QCOMPARE(error.value("message").toString(), expected.at(i).second);
        }
        QCOMPARE(list.at(4), object(R"({"jsonrpc":"2.0","id":5,"result":{}})"));
        // Call 3 failed on its input, so it must not have created its output file.
        QVERIFY(!QFileInfo::exists(tree.path("report.md")));
    }

    // Two pings enclose the lines that must stay silent. Exactly two responses, with ids 1 and 2,
    // show that nothing in between was answered and that nothing stopped the loop.
    void silentLines()
    {
        FixtureTree tree;
        const QString session = tree.addFile("keep.qvsession", 2, "{}");

        // With "yes" set, the same call as a request with an id would be confirmed. The absent id
        // is what keeps the file from being deleted.
        const QJsonObject arguments{{"session_path", session}, {"yes", true}};
        const QByteArray deleteNotification = QJsonDocument(QJsonObject{
            {"jsonrpc", "2.0"}, {"method", "tools/call"},
            {"params", QJsonObject{{"name", "session_delete"}, {"arguments", arguments}}}}).toJson(QJsonDocument::Compact);
        // The lines hold nothing, blanks and a tab, or a lone carriage return. Each counts as
        // blank once the white space is removed and is not a parse error. The unknown method
        // without an id is passed over as well.
        const QByteArray transcript =
            "\n"
            "   \t \n"
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
            R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n"
            + deleteNotification + "\n"
            R"({"jsonrpc":"2.0","method":"no/such/method"})" "\n"
            "\r\n"
            R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n";
        const CliRun run = runMcp(transcript);
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0), object(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
        QCOMPARE(list.at(1), object(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
        QVERIFY(QFile::exists(session));
        // Ignored lines leave no message on the error output either.
        QCOMPARE(run.err, QByteArray());
    }

    void lineEnds()
    {
        // Covers blanks around a request, a carriage return before the line feed, and a last line
        // that is ended by the end of input alone. The faulty lines in the middle check that an
        // error does not end the session.
        const QByteArray transcript =
            "  " R"({"jsonrpc":"2.0","id":1,"method":"ping"})" " \r\n"
            R"({"jsonrpc":"2.0","id":2,"method":"nope"})" "\n"
            "[1,2]\n"
            R"({"jsonrpc":"2.0","id":3,"method":"ping"})";  // no line feed at the end
        const CliRun run = runMcp(transcript);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.crashed);
        const QList<QJsonObject> list = responses(run);
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0), object(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
        QCOMPARE(list.at(1).value("error").toObject().value("code").toInt(), -32601);
        QCOMPARE(list.at(2).value("error").toObject().value("code").toInt(), -32700);
        QCOMPARE(list.at(3), object(R"({"jsonrpc":"2.0","id":3,"result":{}})"));
        // The last request had no line feed, but its response must still be a complete line.
        QVERIFY(run.out.endsWith("}\n"));
    }

    void emptyInputEndsAtOnce()
    {
        // The end of input is a normal way to stop: exit code 0 and no greeting or other output.
        const CliRun run = runMcp(QByteArray());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.crashed);
        QCOMPARE(run.out, QByteArray());
    }

    // A client that stops reading must not kill the server with a signal:
    // the failed write ends the loop, and the server exits with 0 even
    // though its input is still open.
    void readerGoneEndsTheLoop()
    {
        // The server's output goes to a reader that exits at once.
        QProcess server;
        QProcess reader;
        // QProcess sets up the pipe when the processes start, so the connection has to be made
        // before both start() calls.
        server.setStandardOutputProcess(&reader);
        reader.start(QStringLiteral("true"), QStringList());
        server.start(cliPath(), {"mcp"});
        QVERIFY(server.waitForStarted(10000));
        // From here on the pipe has no reader. Waiting first keeps a response from being taken by
        // a reader that is still running.
        QVERIFY(reader.waitForFinished(10000));

        const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n";
        // The state is updated while waiting for the write, so the loop ends early once the server
        // has gone.
        for (int i = 0; i < 3 && server.state() == QProcess::Running; ++i) {
            server.write(ping);
            server.waitForBytesWritten(5000);
        }
        // The write channel is deliberately still open at this point, so an exit cannot be
        // explained by the end of input.
        const bool finished = server.waitForFinished(20000);
        // A hanging server is killed before the verdict, because a failed check leaves the method
        // at once. The earlier value is kept in "finished", since after the kill the process has
        // ended in either case.
        if (!finished) {
            server.kill();
            server.waitForFinished();
        }
        QVERIFY2(finished, "the server kept reading after its output was gone");
        // NormalExit rules out an end by signal, such as the SIGPIPE that a write to a closed pipe
        // raises by default.
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_McpServer)
#include "tst_mcpserver.moc"
