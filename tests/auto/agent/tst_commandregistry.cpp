/*
 * Exercises the command registry through direct calls: risks and results turned into text and
 * JSON, results cut down to chosen fields, argument objects checked against schemas, and commands
 * looked up by name. The data functions hold JSON as byte arrays, and the test bodies parse both
 * sides, so results are compared as objects, without regard to spacing or key order. Schemas come
 * from the shared default registry or are written inline in a row. The test class keeps no state
 * between its methods, so each can run alone.
 */
#include "commandregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace qv::agent;

namespace {

// A text that does not parse gives an empty object, the same value as "{}". The warning is what
// tells a broken literal from an intended empty object.
QJsonObject object(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("bad test JSON: %s", text.constData());
    return document.object();
}

// An unknown command gives an empty schema. Since an empty schema accepts every argument, a caller
// has to check for emptiness before it validates, as acceptedArguments() does.
QJsonObject inputSchema(const char *command)
{
    // The view does not copy the characters, so the pointer must stay valid until find() returns.
    const CommandSpec *spec = CommandRegistry::defaultRegistry().find(QLatin1StringView(command));
    return spec ? spec->inputSchema : QJsonObject();
}

// Input of every fieldFilter row. The matches list mixes complete entries with a bare number and
// an object without an id, and "a" holds both a literal "b.c" key and a nested b with c inside, so
// a row can show which of them a path reaches.
const QByteArray kResult = R"({
    "mode": "singleVolume",
    "path": "/r",
    "summary": {"diverged": 1, "exact_duplicates": 2},
    "matches": [{"id": "m1", "category": "diverged", "similarity": 0.5},
                {"id": "m2", "category": "exactDuplicate"},
                7,
                {"category": "diverged"}],
    "a": {"b.c": 1, "b": {"c": 2}},
    "nothing": null
})";

} // namespace

class tst_CommandRegistry : public QObject {
    Q_OBJECT
private slots:
    void recordsAndTexts()
    {
        QCOMPARE(commandRiskToString(CommandRisk::Read), QStringLiteral("read"));
        QCOMPARE(commandRiskToString(CommandRisk::Write), QStringLiteral("write"));
        QCOMPARE(commandRiskToString(CommandRisk::Destructive), QStringLiteral("destructive"));
        // A value outside the enum falls back to "read" instead of an empty text.
        QCOMPARE(commandRiskToString(static_cast<CommandRisk>(7)), QStringLiteral("read"));

        // The hint is empty here, and the JSON below must then lack the "hint" key altogether. The
        // exit code is stored in the result and again in its error, so both copies are checked.
        const CommandResult failed = CommandResult::failure(ExitCode::NotFound, "PATH_NOT_FOUND", "gone", "");
        QVERIFY(!failed.ok);
        QCOMPARE(failed.exitCode, ExitCode::NotFound);
        QCOMPARE(failed.error.exitCode, ExitCode::NotFound);
        QCOMPARE(failed.toJson(), object(R"({"error":{"code":"PATH_NOT_FOUND","message":"gone"}})"));
        const CommandResult hinted = CommandResult::failure(ExitCode::RuntimeError, "X", "m", "h");
        QCOMPARE(hinted.toJson(), object(R"({"error":{"code":"X","message":"m","hint":"h"}})"));

        const CommandResult ok = CommandResult::success(object(R"({"a":1})"));
        QVERIFY(ok.ok);
        QCOMPARE(ok.exitCode, ExitCode::Success);
        QCOMPARE(ok.toJson(), object(R"({"a":1})"));
        // Compares plain numbers, so renumbering the enum fails here even if the names stay.
        QCOMPARE(int(ExitCode::ConfirmationRequired), 5);
        QCOMPARE(int(ExitCode::NotFound), 4);
        QCOMPARE(CommandError().exitCode, ExitCode::RuntimeError);
    }

    void fieldFilter_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("expected");

        // An empty list means no filtering. A list that holds nothing but blanks, as in "one blank
        // name" below, does filter and leaves an empty object.
        QTest::newRow("no fields") << QStringList() << kResult;
        QTest::newRow("top level") << QStringList{"mode", "path", "missing"}
                                   << QByteArray(R"({"mode":"singleVolume","path":"/r"})");
        QTest::newRow("trimmed names") << QStringList{" mode ", "", "  "} << QByteArray(R"({"mode":"singleVolume"})");
        QTest::newRow("one blank name") << QStringList{" "} << QByteArray("{}");
        QTest::newRow("null copied") << QStringList{"nothing"} << QByteArray(R"({"nothing":null})");
        // Four entries go in and three come out: the number 7 is dropped, while the object without
        // an id stays as {}.
        QTest::newRow("mode and matches.id") << QStringList{"mode", "matches.id"}
            << QByteArray(R"({"mode":"singleVolume","matches":[{"id":"m1"},{"id":"m2"},{}]})");
        // Once a child of "matches" is asked for, the reduced list wins over the full one,
        // although "matches" is named too. Entry m2 has no similarity, so it keeps its id alone.
        QTest::newRow("reduced replaces full") << QStringList{"matches", "matches.id", "matches.similarity"}
            << QByteArray(R"({"matches":[{"id":"m1","similarity":0.5},{"id":"m2"},{}]})");
        QTest::newRow("child of object") << QStringList{"summary.diverged", "summary.none"}
            << QByteArray(R"({"summary":{"diverged":1}})");
        QTest::newRow("child of a string") << QStringList{"mode.x"} << QByteArray("{}");
        // A child path into a string selects nothing, but it must not suppress the string when
        // that is also asked for by name.
        QTest::newRow("child of a string kept whole") << QStringList{"mode.x", "mode"}
            << QByteArray(R"({"mode":"singleVolume"})");
        QTest::newRow("child of null") << QStringList{"nothing.x"} << QByteArray("{}");
        // The path is split at the first dot: parent "a", child "b.c". That picks the literal key
        // with value 1, not the nested value 2.
        QTest::newRow("dotted child key") << QStringList{"a.b.c"} << QByteArray(R"({"a":{"b.c":1}})");
        // An empty parent or an empty child makes the name void, so "mode." does not count as
        // "mode".
        QTest::newRow("dots at the ends") << QStringList{".mode", "mode.", "path"} << QByteArray(R"({"path":"/r"})");
        QTest::newRow("unknown parent") << QStringList{"zzz.id"} << QByteArray("{}");
    }

    void fieldFilter()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, expected);
        QCOMPARE(CommandRegistry::applyFieldFilter(object(kResult), fields), object(expected));
    }

    // Argument objects that the six input schemas accept.
    void acceptedArguments_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("args");
        // JSON has a single number type, so 2.0 passes as an integer.
        QTest::newRow("integer 2.0") << "scan_single" << QByteArray(R"({"path":"/x","min_files":2.0})");
        QTest::newRow("size 0") << "scan_single" << QByteArray(R"({"path":"/x","min_size_bytes":0})");
        // 1e19 is beyond a signed 64-bit integer and 1e10 beyond a 32-bit one. The schema check
        // accepts both, so whoever converts the values has to limit them.
        QTest::newRow("size huge") << "scan_single" << QByteArray(R"({"path":"/x","min_size_bytes":1e19,"min_files":1e10})");
        QTest::newRow("similarity bounds") << "scan_single" << QByteArray(R"({"path":"/x","similarity_threshold":0.1})");
        QTest::newRow("similarity 1") << "scan_compare" << QByteArray(R"({"path_a":"","path_b":"b","similarity_threshold":1})");
        QTest::newRow("all settings") << "scan_compare"
            << QByteArray(R"({"path_a":"a","path_b":"b","include_intra_volume":true,"ignore_hidden":false,"sample_hashing":true,"min_files":3})");
        QTest::newRow("category") << "session_inspect" << QByteArray(R"({"session_path":"s","category":"diverged"})");
        QTest::newRow("report dry run") << "report_export" << QByteArray(R"({"session_path":"s","output_path":"o","dry_run":false})");
        QTest::newRow("plan full") << "plan_script"
            << QByteArray(R"({"session_path":"s","output_path":"o","format":"powershell_robocopy","auto_decide_duplicates":"keep_b","dry_run":true})");
        QTest::newRow("delete confirmed") << "session_delete" << QByteArray(R"({"session_path":"s","yes":true,"dry_run":false})");
    }

    void acceptedArguments()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, args);
        // The temporary from toLatin1() lives until the end of this statement, which is long
        // enough for the lookup.
        const QJsonObject schema = inputSchema(command.toLatin1().constData());
        // Without this check a misspelled command would pass, because an empty schema rejects
        // nothing.
        QVERIFY(!schema.isEmpty());
        // An empty string is the validator's answer for valid arguments.
        QCOMPARE(CommandRegistry::validateArgs(schema, object(args)), QString());
    }

    // The checker against schemas other than the table's own.
    void otherSchemas_data()
    {
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<QString>("message");

        // Has no "additionalProperties" key, which is why the "extra allowed" row can pass an
        // unlisted name.
        const QByteArray bounded = R"({"properties":{"n":{"type":"integer","minimum":1,"maximum":10},
                                                     "x":{"type":"number","maximum":2.5}}})";
        QTest::newRow("integer maximum") << bounded << QByteArray(R"({"n":11})") << "Argument 'n' must be <= 10.";
        QTest::newRow("integer minimum first") << bounded << QByteArray(R"({"n":0})") << "Argument 'n' must be >= 1.";
        QTest::newRow("number maximum") << bounded << QByteArray(R"({"x":3})") << "Argument 'x' must be <= 2.5.";
        QTest::newRow("extra allowed without the key") << bounded << QByteArray(R"({"other":[1]})") << QString();
        // The text "no" does not forbid extras; the boolean false in the next row does.
        QTest::newRow("non-boolean additional") << QByteArray(R"({"additionalProperties":"no"})")
                                                << QByteArray(R"({"a":1})") << QString();
        QTest::newRow("extra forbidden") << QByteArray(R"({"additionalProperties":false})")
                                         << QByteArray(R"({"a":1})") << "Unknown argument 'a'.";
        // An entry with the type "array", an entry that is no object and an entry without a type
        // set no condition on the value. Their names still count as known, so they are not
        // rejected as extras.
        QTest::newRow("untyped entry") << QByteArray(R"({"properties":{"a":{"type":"array"},"b":"junk","c":{}},"additionalProperties":false})")
                                       << QByteArray(R"({"a":"no","b":1,"c":null})") << QString();
        // A null that is present is checked against the type; it is not treated as an absent
        // argument.
        QTest::newRow("typed null") << QByteArray(R"({"properties":{"s":{"type":"string"}}})")
                                    << QByteArray(R"({"s":null})") << "Argument 's' must be a string.";
        QTest::newRow("integer bound printed as int") << QByteArray(R"({"properties":{"n":{"type":"integer","minimum":1.5}}})")
                                                      << QByteArray(R"({"n":1})") << "Argument 'n' must be >= 0.";
        // The name must come out as written. Two chained arg() calls would put the bound into the
        // "%2" of the name as well and print 'n5'.
        QTest::newRow("placeholder in a key") << QByteArray(R"({"properties":{"n%2":{"type":"integer","minimum":5}}})")
                                              << QByteArray(R"({"n%2":1})") << "Argument 'n%2' must be >= 5.";
        // Both names are missing, and the first in the schema's own order is reported, not the
        // first in the alphabet.
        QTest::newRow("required order") << QByteArray(R"({"required":["b","a"]})") << QByteArray("{}")
                                        << "Missing required argument 'b'.";
        QTest::newRow("no schema at all") << QByteArray("{}") << QByteArray(R"({"anything":true})") << QString();
    }

    void otherSchemas()
    {
        QFETCH(QByteArray, schema);
        QFETCH(QByteArray, args);
        QTEST(CommandRegistry::validateArgs(object(schema), object(args)), "message");
    }

    void findIsExact()
    {
        const CommandRegistry &registry = CommandRegistry::defaultRegistry();
        // Compares addresses: each call must return the same instance, not an equal copy.
        QCOMPARE(&registry, &CommandRegistry::defaultRegistry());
        QVERIFY(registry.find("plan_script"));
        QCOMPARE(registry.find("plan_script")->risk, CommandRisk::Write);
        QVERIFY(!registry.find("Plan_script"));
        QVERIFY(!registry.find("plan_script "));
        // "scan" is the beginning of two command names, but a beginning does not match.
        QVERIFY(!registry.buildSchema("scan"));
        for (const CommandSpec &spec : registry.commands())
            QVERIFY(spec.handler);
    }
};

QTEST_GUILESS_MAIN(tst_CommandRegistry)
#include "tst_commandregistry.moc"
