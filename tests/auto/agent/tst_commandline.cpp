// Black-box tests of quorvel-cli's command line: discovery, usage errors,
// argument validation and confirmation, run through the built program.

#include "clirunner.h"
#include "commandschemas.h"
#include "fixturetree.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

namespace {

// The tests compare standard error with this text byte for byte, including the blank line at its
// end. A change to the program's usage text, even in spacing, has to be repeated here or the help
// rows and the "no arguments" row fail.
const QByteArray kUsage =
    "Usage:\n"
    "  quorvel-cli agent summary\n"
    "  quorvel-cli agent list\n"
    "  quorvel-cli agent schema <command>\n"
    "  quorvel-cli agent run <command> [--json '<args>'|-] [--fields a,b] [--limit N] [--cursor C] [--dry-run] [--yes]\n"
    "  quorvel-cli mcp\n"
    "  quorvel-cli --version\n"
    "\n";

// Hints are compared as whole strings. This one belongs to every "Unknown option" row, so a flag
// added to the program's list must be added here too.
const QString kFlagsHint = QStringLiteral("Supported flags: --json, --fields, --limit, --cursor, --dry-run, --yes.");
// Expected both when the text does not parse and when it parses to something other than an object;
// the message tells the two cases apart.
const QString kJsonHint = QStringLiteral("Pass a JSON object, e.g. --json '{\"path\":\"/Volumes/DriveA\"}'");
const QString kListHint = QStringLiteral("Run 'quorvel-cli agent list' to see available commands.");

// Standard output holds exactly one compact JSON line.
void verifySingleLine(const CliRun &run)
{
    // The second argument prints the captured output when the check fails. A failed check returns
    // from this helper only, so the calling test carries on with its own comparisons.
    QVERIFY2(run.out.endsWith('\n'), run.out.constData());
    // Together with the check above, a count of one means that the newline at the end is the only
    // one, so pretty-printed JSON or a second message fails.
    QCOMPARE(run.out.count('\n'), 1);
    // Parsing and writing back must reproduce the same bytes. Output such as {"a": 1} comes back
    // as {"a":1} and fails, and since QJsonObject writes its keys sorted, unsorted keys fail as
    // well. Text that does not parse gives a null document, which writes out as nothing and so
    // cannot match it.
    QCOMPARE(QJsonDocument::fromJson(run.out).toJson(QJsonDocument::Compact) + '\n', run.out);
}

} // namespace

// Every test runs the program through runCli and judges it by exit code, standard output and
// standard error. Qt Test pairs a slot with the slot of the same name ending in _data and calls it
// once for each row defined there. The expected exit codes are 0 for version, help and discovery,
// 2 for usage, JSON and argument errors, 4 for an unknown command and 5 for a missing
// confirmation. Errors arrive as a JSON object on standard output, so standard error stays empty
// except where the usage text is printed.
class tst_CommandLine : public QObject {
    Q_OBJECT
private slots:
    // The version goes to standard output as JSON, while help goes to standard error and leaves
    // standard output empty. Both exit with 0.
    void versionAndHelp_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QByteArray version = "{\"agent_api_version\":\"1\",\"name\":\"quorvel\",\"version\":\"2.0.0\"}\n";
        QTest::newRow("--version") << QStringList{"--version"} << version << QByteArray();
        // The first argument decides: what follows it, here an option that would be an error
        // elsewhere, is not reported.
        QTest::newRow("-v with more") << QStringList{"-v", "agent", "--bogus"} << version << QByteArray();
        QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << kUsage;
        QTest::newRow("-h with more") << QStringList{"-h", "mcp", "x"} << QByteArray() << kUsage;
    }

    void versionAndHelp()
    {
        QFETCH(QStringList, args);
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, 0);
        // QTEST reads the expected value from the named column of the current row, which is why
        // "out" and "err" are not fetched above.
        QTEST(run.out, "out");
        QTEST(run.err, "err");
    }

    void summaryIsExact()
    {
        const CliRun run = runCli({"agent", "summary"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        // A comparison of raw bytes also fixes the order of keys, the order of the command names
        // and the closing newline, which a comparison of parsed objects would partly miss.
        QCOMPARE(run.out,
                 QByteArray("{\"agent_api_version\":\"1\",\"commands\":[\"scan_single\",\"scan_compare\","
                            "\"session_inspect\",\"report_export\",\"plan_script\",\"session_delete\"],"
                            "\"docs\":\"quorvel-cli agent list | schema <cmd> | run <cmd> --json '{}'\","
                            "\"name\":\"quorvel\",\"purpose\":\"Compare backup folders and external drives to "
                            "find duplicate directory trees, supersets, and diverged folders.\","
                            "\"version\":\"2.0.0\"}\n"));
    }

    void listShowsTheSixCommands()
    {
        const CliRun run = runCli({"agent", "list"});
        QCOMPARE(run.exitCode, 0);
        verifySingleLine(run);
        QVERIFY(run.document().isArray());
        const QJsonObject schemas = expectedSchemas();
        // The listing must keep this order, the same as in the summary; it is not alphabetical.
        const QStringList order{"scan_single", "scan_compare", "session_inspect",
                                "report_export", "plan_script", "session_delete"};
        const QJsonArray list = run.document().array();
        // Must come before the loop: a mismatch ends the test here, so list.at(i) below stays
        // within range.
        QCOMPARE(list.size(), order.size());
        for (int i = 0; i < order.size(); ++i) {
            const QJsonObject expected = schemas.value(order.at(i)).toObject();
            // Built with exactly three keys and compared as a whole object, so an entry that also
            // carried, say, its input schema would fail.
            const QJsonObject entry{{"name", expected.value("name")},
                                    {"summary", expected.value("summary")},
                                    {"risk", expected.value("risk")}};
            QCOMPARE(list.at(i).toObject(), entry);
        }
    }

    void schemaOfEachCommand_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *name : {"scan_single", "scan_compare", "session_inspect", "report_export",
                                 "plan_script", "session_delete"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void schemaOfEachCommand()
    {
        QFETCH(QString, command);
        const QJsonObject schemas = expectedSchemas();
        QJsonObject expected = schemas.value(command).toObject();
        // A command absent from the expected schemas yields an empty object. Stopping here shows
        // that the expectation is missing, before the program's output is looked at.
        QVERIFY(!expected.isEmpty());
        // A string in this place stands for the output schema kept once under "SCAN_OUTPUT". It is
        // replaced by that schema because the program is expected to print the full schema and not
        // the reference.
        if (expected.value("output_schema").isString())
            expected.insert("output_schema", schemas.value("SCAN_OUTPUT"));

        const CliRun run = runCli({"agent", "schema", command});
        QCOMPARE(run.exitCode, 0);
        verifySingleLine(run);
        const QJsonObject actual = run.object();
        // Comparing the key lists first catches an extra key, which the loop over the expected
        // keys alone would pass over. keys() is sorted, so both lists line up.
        QCOMPARE(actual.keys(), expected.keys());
        for (const QString &key : expected.keys())
            QCOMPARE(actual.value(key), expected.value(key));
    }

    // The "input" column is fed to standard input. An empty "hint" means the error must have no
    // hint key at all, and "usage" tells whether the usage text is expected on standard error.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("usage");

        const QString usageCode = QStringLiteral("INVALID_USAGE");
        // Common start of the option and JSON rows. It names an existing command, so the error in
        // each such row comes from what is appended.
        const QStringList run{"agent", "run", "scan_single"};
        // The one row that expects the usage text as well as the JSON error; the other usage
        // errors leave standard error empty.
        QTest::newRow("no arguments") << QStringList() << QByteArray() << 2 << usageCode
            << "Missing subcommand." << "Run 'quorvel-cli agent summary' to discover capabilities." << true;
        QTest::newRow("capital Agent") << QStringList{"Agent", "list"} << QByteArray() << 2 << usageCode
            << "Unknown top-level command 'Agent'." << "Run 'quorvel-cli agent summary' to inspect available commands." << false;
        // A valid request waits on standard input, yet the single line of output must be the usage
        // error: the arguments are checked before the request is answered.
        QTest::newRow("mcp with a flag") << QStringList{"mcp", "--yes"}
            << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n") << 2 << usageCode
            << "'mcp' takes no positional arguments." << "Run 'quorvel-cli mcp' for stdio JSON-RPC 2.0 transport." << false;
        QTest::newRow("agent alone") << QStringList{"agent"} << QByteArray() << 2 << usageCode
            << "Missing 'agent' subcommand." << "Use: agent summary | list | schema <cmd> | run <cmd> [--json '<args>']" << false;
        QTest::newRow("summary with more") << QStringList{"agent", "summary", "x"} << QByteArray() << 2 << usageCode
            << "'agent summary' accepts no positional arguments." << QString() << false;
        // The options of "agent run" have no meaning here; --json counts as a surplus argument.
        QTest::newRow("list with a flag") << QStringList{"agent", "list", "--json"} << QByteArray() << 2 << usageCode
            << "'agent list' accepts no positional arguments." << QString() << false;
        QTest::newRow("schema without name") << QStringList{"agent", "schema"} << QByteArray() << 2 << usageCode
            << "'agent schema' requires exactly one command name." << "Example: quorvel-cli agent schema scan_compare" << false;
        QTest::newRow("schema with two names") << QStringList{"agent", "schema", "scan_single", "scan_compare"} << QByteArray()
            << 2 << usageCode << "'agent schema' requires exactly one command name." << "Example: quorvel-cli agent schema scan_compare" << false;
        // Names are matched with case, so "Scan_single" is unknown. That exits with 4, unlike the
        // malformed lines around it, which exit with 2.
        QTest::newRow("schema of unknown") << QStringList{"agent", "schema", "Scan_single"} << QByteArray() << 4
            << "COMMAND_NOT_FOUND" << "Unknown command 'Scan_single'." << kListHint << false;
        QTest::newRow("run without name") << QStringList{"agent", "run"} << QByteArray() << 2 << usageCode
            << "'agent run' requires a command name." << "Example: quorvel-cli agent run scan_single --json '{\"path\":\"/tmp\"}'" << false;
        QTest::newRow("unknown subcommand") << QStringList{"agent", "frob"} << QByteArray() << 2 << usageCode
            << "Unknown agent subcommand 'frob'." << "Use: summary | list | schema <cmd> | run <cmd>" << false;
        QTest::newRow("--json last") << run + QStringList{"--json"} << QByteArray() << 2 << usageCode
            << "--json requires an argument or '-' for stdin." << QString() << false;
        QTest::newRow("--fields last") << run + QStringList{"--fields"} << QByteArray() << 2 << usageCode
            << "--fields requires a comma-separated list of field names." << QString() << false;
        QTest::newRow("--limit last") << run + QStringList{"--limit"} << QByteArray() << 2 << usageCode
            << "--limit requires a positive integer." << QString() << false;
        // --yes takes no value, so parsing moves on to --cursor, which then finds nothing after
        // it.
        QTest::newRow("--cursor last") << run + QStringList{"--yes", "--cursor"} << QByteArray() << 2 << usageCode
            << "--cursor requires a value." << QString() << false;
        // Covers zero, a negative, trailing text, an empty value, a fraction and 2147483648, which
        // is one more than a signed 32-bit integer can hold.
        const char *badLimits[] = {"0", "-5", "10x", "2147483648", "", "1.5"};
        for (const char *limit : badLimits) {
            // addRow formats its name in printf style, so each value gets a row of its own, for
            // example --limit '10x'.
            QTest::addRow("--limit '%s'", limit) << run + QStringList{"--limit", limit} << QByteArray() << 2 << usageCode
                << "--limit must be a positive integer." << QString() << false;
        }
        // A valid earlier value does not settle the matter: 5 is accepted, then the 0 is checked
        // and refused.
        QTest::newRow("second --limit counts") << run + QStringList{"--limit", "5", "--limit", "0"} << QByteArray() << 2
            << usageCode << "--limit must be a positive integer." << QString() << false;
        QTest::newRow("stray word") << run + QStringList{"--dry-run", "extra"} << QByteArray() << 2 << usageCode
            << "Unknown option 'extra'." << kFlagsHint << false;
        QTest::newRow("unknown flag") << run + QStringList{"--verbose"} << QByteArray() << 2 << usageCode
            << "Unknown option '--verbose'." << kFlagsHint << false;
        // Only one error is reported. Parsing stops at "x", so --bogus is not mentioned.
        QTest::newRow("first error ends parsing") << run + QStringList{"--limit", "x", "--bogus"} << QByteArray() << 2
            << usageCode << "--limit must be a positive integer." << QString() << false;
        // Options are parsed before the command is looked up, so this exits with 2 for the option
        // and not with 4 for "nosuch".
        QTest::newRow("unknown command, bad flag") << QStringList{"agent", "run", "nosuch", "--bogus"} << QByteArray() << 2
            << usageCode << "Unknown option '--bogus'." << kFlagsHint << false;
        // The JSON text is also parsed before the lookup. qtParseError supplies the end of the
        // message, so the parser's wording is not spelled out here.
        QTest::newRow("unknown command, bad JSON") << QStringList{"agent", "run", "nosuch", "--json", "{"} << QByteArray() << 2
            << "INVALID_JSON" << "Invalid JSON in --json: " + qtParseError("{") << kJsonHint << false;
        // --json takes the next argument as its value whatever it looks like, so "--yes" is parsed
        // as JSON and does not act as a confirmation.
        QTest::newRow("--json followed by --yes") << run + QStringList{"--json", "--yes"} << QByteArray() << 2
            << "INVALID_JSON" << "Invalid JSON in --json: " + qtParseError("--yes") << kJsonHint << false;
        QTest::newRow("empty JSON text") << run + QStringList{"--json", ""} << QByteArray() << 2
            << "INVALID_JSON" << "Invalid JSON in --json: " + qtParseError("") << kJsonHint << false;
        // This text is valid JSON, so the parser has no complaint; the separate rule that the top
        // level must be an object refuses it.
        QTest::newRow("JSON array") << run + QStringList{"--json", "[{\"path\":\"/tmp\"}]"} << QByteArray() << 2
            << "INVALID_JSON" << "--json payload must be a JSON object." << kJsonHint << false;
        // "-" makes standard input the source of the JSON. The message still speaks of --json, as
        // it does for text given on the command line.
        QTest::newRow("array from stdin") << run + QStringList{"--json", "-"} << QByteArray("[]") << 2
            << "INVALID_JSON" << "--json payload must be a JSON object." << kJsonHint << false;
        QTest::newRow("bad JSON from stdin") << run + QStringList{"--json", "-"} << QByteArray("{\"path\":") << 2
            << "INVALID_JSON" << "Invalid JSON in --json: " + qtParseError("{\"path\":") << kJsonHint << false;
        // Counterpart of the two "nosuch" rows above: with options and JSON in order, the lookup
        // is reached and gives exit code 4.
        QTest::newRow("unknown command, clean line") << QStringList{"agent", "run", "nosuch", "--limit", "5", "--json", "{}"}
            << QByteArray() << 4 << "COMMAND_NOT_FOUND" << "Unknown command 'nosuch'." << kListHint << false;
        // Qt's own debugger switch is an argument like any other here.
        QTest::newRow("debugger switch as a flag") << QStringList{"agent", "run", "nosuch", "--qmljsdebugger=port:1"}
            << QByteArray() << 2 << usageCode << "Unknown option '--qmljsdebugger=port:1'." << kFlagsHint << false;
        // --cursor must consume the switch as its value, leaving --bogus as the first unknown
        // option. Were the switch removed from the arguments beforehand, --cursor would swallow
        // --bogus and this error would not appear.
        QTest::newRow("debugger switch as a value") << QStringList{"agent", "run", "nosuch", "--cursor", "-qmljsdebugger", "--bogus"}
            << QByteArray() << 2 << usageCode << "Unknown option '--bogus'." << kFlagsHint << false;
        QTest::newRow("mcp with a debugger switch") << QStringList{"mcp", "-qmljsdebugger=port:1"}
            << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n") << 2 << usageCode
            << "'mcp' takes no positional arguments." << "Run 'quorvel-cli mcp' for stdio JSON-RPC 2.0 transport." << false;
        QTest::newRow("command name case") << QStringList{"agent", "run", "SCAN_SINGLE"} << QByteArray() << 4
            << "COMMAND_NOT_FOUND" << "Unknown command 'SCAN_SINGLE'." << kListHint << false;
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, hint);
        QFETCH(bool, usage);
        const CliRun run = runCli(args, input);
        QTEST(run.exitCode, "exitCode");
        verifySingleLine(run);
        const QJsonObject error = run.object().value("error").toObject();
        // "error" must be the only key at the top level, so a failed run cannot also carry a
        // result.
        QCOMPARE(run.object().keys(), QStringList{"error"});
        QTEST(error.value("code").toString(), "code");
        QTEST(error.value("message").toString(), "message");
        // A missing key reads as an empty string, so the comparison below could not tell an absent
        // hint from an empty one. This check does.
        QCOMPARE(error.contains("hint"), !hint.isEmpty());
        QCOMPARE(error.value("hint").toString(), hint);
        QCOMPARE(run.err, usage ? kUsage : QByteArray());
    }

    // Each run reports one message, so rows with two faults in their JSON fix which is found
    // first: a missing required argument, then the remaining arguments in key order.
    void validationMessages_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");

        QTest::newRow("missing path") << "scan_single" << QByteArray("{}") << "Missing required argument 'path'.";
        // Null counts as absent for a required argument. For the optional min_files, in the
        // "integer null" row, it is a wrong type instead.
        QTest::newRow("null path") << "scan_single" << QByteArray(R"({"path":null})") << "Missing required argument 'path'.";
        QTest::newRow("required before unknown") << "scan_single" << QByteArray(R"({"aaa":1})") << "Missing required argument 'path'.";
        QTest::newRow("second required") << "scan_compare" << QByteArray(R"({"path_a":"/x"})") << "Missing required argument 'path_b'.";
        // "zeta" is written first, but keys are checked in sorted order, so "alpha" is the one
        // reported.
        QTest::newRow("unknown sorts first") << "scan_single" << QByteArray(R"({"path":"/x","zeta":1,"alpha":2})")
                                             << "Unknown argument 'alpha'.";
        // Both values are wrong; "ignore_hidden" sorts before "min_files", so its type error hides
        // the range error of the 0.
        QTest::newRow("first invalid by key") << "scan_single" << QByteArray(R"({"path":"/x","min_files":0,"ignore_hidden":1})")
                                              << "Argument 'ignore_hidden' must be a boolean.";
        // 2.5 is a JSON number, but it must be refused and not rounded to 2 or 3.
        QTest::newRow("integer 2.5") << "scan_single" << QByteArray(R"({"path":"/x","min_files":2.5})")
                                     << "Argument 'min_files' must be an integer.";
        QTest::newRow("integer as text") << "scan_single" << QByteArray(R"({"path":"/x","min_files":"2"})")
                                         << "Argument 'min_files' must be an integer.";
        QTest::newRow("integer null") << "scan_single" << QByteArray(R"({"path":"/x","min_files":null})")
                                      << "Argument 'min_files' must be an integer.";
        QTest::newRow("min_files 0") << "scan_single" << QByteArray(R"({"path":"/x","min_files":0})")
                                     << "Argument 'min_files' must be >= 1.";
        // The lower bound differs by argument: a size may be 0, whereas min_files starts at 1.
        QTest::newRow("negative size") << "scan_compare" << QByteArray(R"({"path_a":"/x","path_b":"/y","min_size_bytes":-1})")
                                       << "Argument 'min_size_bytes' must be >= 0.";
        // This row and the next step outside the range of 0.1 to 1 on either side; the message
        // names the bound that was crossed.
        QTest::newRow("similarity 0.05") << "scan_single" << QByteArray(R"({"path":"/x","similarity_threshold":0.05})")
                                         << "Argument 'similarity_threshold' must be >= 0.1.";
        QTest::newRow("similarity 1.5") << "scan_single" << QByteArray(R"({"path":"/x","similarity_threshold":1.5})")
                                        << "Argument 'similarity_threshold' must be <= 1.";
        QTest::newRow("similarity text") << "scan_single" << QByteArray(R"({"path":"/x","similarity_threshold":"0.5"})")
                                         << "Argument 'similarity_threshold' must be a number.";
        QTest::newRow("boolean as text") << "scan_compare" << QByteArray(R"({"path_a":"/x","path_b":"/y","include_intra_volume":"true"})")
                                         << "Argument 'include_intra_volume' must be a boolean.";
        QTest::newRow("path number") << "scan_single" << QByteArray(R"({"path":5})") << "Argument 'path' must be a string.";
        // Listed values are matched with case, and the message repeats the value as it was given.
        QTest::newRow("category case") << "session_inspect" << QByteArray(R"({"session_path":"/s","category":"Diverged"})")
                                       << "Argument 'category' has invalid value 'Diverged'.";
        QTest::newRow("short format") << "plan_script" << QByteArray(R"({"session_path":"/s","output_path":"/o","format":"powershell"})")
                                      << "Argument 'format' has invalid value 'powershell'.";
        QTest::newRow("auto rule") << "plan_script" << QByteArray(R"({"session_path":"/s","output_path":"/o","auto_decide_duplicates":"keep"})")
                                   << "Argument 'auto_decide_duplicates' has invalid value 'keep'.";
        // Arguments are checked against the chosen command's own schema: scan_single knows
        // min_files, session_inspect does not.
        QTest::newRow("settings on inspect") << "session_inspect" << QByteArray(R"({"session_path":"/s","min_files":2})")
                                             << "Unknown argument 'min_files'.";
        // "yes" is an argument of session_delete; report_export and plan_script must refuse it
        // even though they write to an output path.
        QTest::newRow("yes on report") << "report_export" << QByteArray(R"({"session_path":"/s","output_path":"/o","yes":true})")
                                       << "Unknown argument 'yes'.";
        QTest::newRow("yes on plan") << "plan_script" << QByteArray(R"({"session_path":"/s","output_path":"/o","yes":true})")
                                     << "Unknown argument 'yes'.";
        QTest::newRow("dry_run on scan") << "scan_compare" << QByteArray(R"({"path_a":"/x","path_b":"/y","dry_run":true})")
                                         << "Unknown argument 'dry_run'.";
        // Paging is set by the --cursor and --limit options. The same names inside the JSON are
        // unknown arguments.
        QTest::newRow("cursor argument") << "scan_single" << QByteArray(R"({"path":"/x","cursor":"50"})")
                                         << "Unknown argument 'cursor'.";
        QTest::newRow("limit argument") << "session_inspect" << QByteArray(R"({"session_path":"/s","limit":5})")
                                        << "Unknown argument 'limit'.";
        // Types are checked before confirmation, so the text "true" is an error with exit code 2;
        // it neither confirms the deletion nor leads to exit code 5.
        QTest::newRow("yes as text before confirmation") << "session_delete" << QByteArray(R"({"session_path":"/s.qvsession","yes":"true"})")
                                                         << "Argument 'yes' must be a boolean.";
    }

    void validationMessages()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, json);
        const CliRun run = runCli({"agent", "run", command, "--json", QString::fromUtf8(json)});
        QCOMPARE(run.exitCode, 2);
        verifySingleLine(run);
        const QJsonObject error = run.object().value("error").toObject();
        QCOMPARE(error.value("code").toString(), QStringLiteral("INVALID_ARGUMENTS"));
        QTEST(error.value("message").toString(), "message");
        // The hint names the command that was run, so it differs between rows, while the error
        // code is the same for all of them.
        QCOMPARE(error.value("hint").toString(),
                 QStringLiteral("Run 'quorvel-cli agent schema %1' to inspect required arguments.").arg(command));
        QCOMPARE(run.err, QByteArray());
    }

    void argumentsFromStandardInput()
    {
        // Reaching the type error shows that the JSON was read from standard input: had "-" itself
        // been parsed, the result would be a JSON error. The final newline must do no harm.
        const CliRun run = runCli({"agent", "run", "scan_single", "--json", "-"}, "{\"path\": 5}\n");
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.object().value("error").toObject().value("message").toString(),
                 QStringLiteral("Argument 'path' must be a string."));
    }

    // "extra" is raw JSON text placed after the session path, which is why it starts with a comma.
    // The rows show that an explicit false for "yes" or "dry_run" counts the same as leaving it
    // out.
    void destructiveCommandNeedsConfirmation_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("extra");
        QTest::newRow("nothing") << QStringList() << QString();
        QTest::newRow("yes false") << QStringList() << QStringLiteral(",\"yes\":false");
        QTest::newRow("dry_run false") << QStringList() << QStringLiteral(",\"dry_run\":false");
        // Options that have nothing to do with confirmation must not be taken for it.
        QTest::newRow("other flags") << QStringList{"--limit", "3", "--fields", "deleted"} << QString();
    }

    void destructiveCommandNeedsConfirmation()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, extra);
        FixtureTree tree;
        // A real file is needed so that the last check can tell whether it was deleted.
        const QString session = tree.addFile("old.qvsession", 2, "{}");

        // Giving both values to a single arg() call replaces them in one pass, so a "%2" inside
        // the path would not be taken for a placeholder. The "yes false" row becomes
        // {"session_path":"...","yes":false}.
        const QString json = QStringLiteral("{\"session_path\":\"%1\"%2}").arg(session, extra);
        const CliRun run = runCli(QStringList{"agent", "run", "session_delete", "--json", json} + flags);
        QCOMPARE(run.exitCode, 5);
        verifySingleLine(run);
        const QJsonObject error = run.object().value("error").toObject();
        QCOMPARE(error.value("code").toString(), QStringLiteral("CONFIRMATION_REQUIRED"));
        QCOMPARE(error.value("message").toString(),
                 QStringLiteral("Command 'session_delete' is destructive and requires explicit confirmation."));
        QCOMPARE(error.value("hint").toString(),
                 QStringLiteral("Re-run with --yes (or \"yes\":true) to confirm, or pass --dry-run to preview."));
        // The exit code and message alone would not show that the refusal came before the
        // deletion; the file must still be there.
        QVERIFY(QFile::exists(session));
    }
};

// Supplies a main() without a GUI application. The moc file included after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
