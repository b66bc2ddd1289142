// quorvel-cli: JSON agent commands on the command line, and an MCP server.

#include "commandregistry.h"
#include "mcpserver.h"
#include "resultpaging.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <cstdio>

using namespace qv::agent;

namespace {

// Shown through writeProgressStderr(), because callers parse stdout as JSON and plain text there
// would break them.
const QString kUsageText = QStringLiteral(
    "Usage:\n"
    "  quorvel-cli agent summary\n"
    "  quorvel-cli agent list\n"
    "  quorvel-cli agent schema <command>\n"
    "  quorvel-cli agent run <command> [--json '<args>'|-] [--fields a,b] [--limit N] [--cursor C] "
    "[--dry-run] [--yes]\n"
    "  quorvel-cli mcp\n"
    "  quorvel-cli --version\n");

// Compact JSON escapes line breaks inside strings, so a document is exactly one line and a reader
// can split the output on newlines. The flush hands the line to a pipe at once instead of leaving
// it in the buffer.
void writeCompactJson(const QJsonDocument &document)
{
    QByteArray bytes = document.toJson(QJsonDocument::Compact);
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeProgressStderr(const QString &line)
{
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Builds the error through CommandResult::failure(), so that mistakes on the command line have the
// same JSON shape as failures from a command. The returned number is meant to be passed back up as
// the exit status of main().
int emitError(ExitCode exitCode, const QString &code, const QString &message, const QString &hint)
{
    const CommandResult result = CommandResult::failure(exitCode, code, message, hint);
    writeCompactJson(QJsonDocument(result.toJson()));
    return static_cast<int>(exitCode);
}

int usageError(const QString &message, const QString &hint = {})
{
    return emitError(ExitCode::InvalidUsage, QStringLiteral("INVALID_USAGE"), message, hint);
}

// Expects args to start with "run" and the command name; handleAgentCommand() has checked that
// both are there. The name itself is not looked up until execute(), so a bad switch or bad JSON is
// reported before an unknown command.
int runCommand(const CommandRegistry &registry, const QStringList &args)
{
    const QString name = args.at(1);
    ExecutionOptions options;
    options.progress = writeProgressStderr;
    // True for this path because main() returns as soon as the answer is written.
    options.processEndsAfterCommand = true;
    // Kept apart from the text so that an empty --json value still goes to the parser instead of
    // counting as not given.
    bool jsonGiven = false;
    QString jsonText;

    // A switch that needs a value takes the next argument whatever it looks like, so --json --yes
    // treats "--yes" as the JSON text. The ++i steps over that value; without it the loop would
    // read the value as a switch. When a switch is repeated, the last value wins.
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString &flag = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (flag == QLatin1StringView("--json")) {
            if (!hasValue)
                return usageError(QStringLiteral("--json requires an argument or '-' for stdin."));
            jsonGiven = true;
            jsonText = args.at(++i);
        } else if (flag == QLatin1StringView("--fields")) {
            if (!hasValue)
                return usageError(QStringLiteral("--fields requires a comma-separated list of field names."));
            // Empty parts are dropped here, and applyFieldFilter() trims spaces, so "a,, b"
            // selects a and b. A lone comma gives an empty list, which means no filter.
            options.fields = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (flag == QLatin1StringView("--limit")) {
            if (!hasValue)
                return usageError(QStringLiteral("--limit requires a positive integer."));
            const std::optional<int> limit = parseDecimalInt(args.at(++i));
            // Zero and negative numbers are refused, which keeps the -1 in ExecutionOptions free
            // to mean that no limit was given.
            if (!limit || *limit < 1)
                return usageError(QStringLiteral("--limit must be a positive integer."));
            options.limit = *limit;
        } else if (flag == QLatin1StringView("--cursor")) {
            if (!hasValue)
                return usageError(QStringLiteral("--cursor requires a value."));
            options.cursor = args.at(++i);
        } else if (flag == QLatin1StringView("--dry-run")) {
            options.dryRun = true;
        } else if (flag == QLatin1StringView("--yes")) {
            options.confirmed = true;
        } else {
            return usageError(QStringLiteral("Unknown option '%1'.").arg(flag),
                              QStringLiteral("Supported flags: --json, --fields, --limit, --cursor, "
                                             "--dry-run, --yes."));
        }
    }

    // Without --json the command gets an empty object, and a command with required arguments then
    // answers with the INVALID_ARGUMENTS error.
    QJsonObject arguments;
    if (jsonGiven) {
        QByteArray bytes;
        if (jsonText == QLatin1StringView("-")) {
            QFile input;
            // DontCloseHandle leaves the process's stdin open when the QFile goes out of scope.
            // The readAll() below waits for the end of input, so the sender has to close its side.
            if (!input.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
                return emitError(ExitCode::RuntimeError, QStringLiteral("STDIN_READ_FAILED"),
                                 QStringLiteral("Failed to read JSON arguments from stdin."), QString());
            }
            bytes = input.readAll();
        } else {
            bytes = jsonText.toUtf8();
        }
        const QString jsonHint = QStringLiteral("Pass a JSON object, e.g. --json '{\"path\":\"/Volumes/DriveA\"}'");
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            return emitError(ExitCode::InvalidUsage, QStringLiteral("INVALID_JSON"),
                             QStringLiteral("Invalid JSON in --json: %1").arg(parseError.errorString()),
                             jsonHint);
        }
        // Text such as [1] is well-formed JSON but has no named members to check against a schema,
        // so it is refused with the same code as a parse error.
        if (!document.isObject()) {
            return emitError(ExitCode::InvalidUsage, QStringLiteral("INVALID_JSON"),
                             QStringLiteral("--json payload must be a JSON object."), jsonHint);
        }
        arguments = document.object();
    }

    // Success and failure take the same way out: one JSON line on stdout, with the exit status
    // taken from the result.
    const CommandResult result = registry.execute(name, arguments, options);
    writeCompactJson(QJsonDocument(result.toJson()));
    return static_cast<int>(result.exitCode);
}

// Receives the arguments after "agent", so the size tests count the subcommand itself: 1 means no
// further words, and schema needs 2. For run the minimum is 2, since runCommand() reads the
// switches that follow.
int handleAgentCommand(const QStringList &args)
{
    const CommandRegistry &registry = CommandRegistry::defaultRegistry();
    if (args.isEmpty()) {
        return usageError(QStringLiteral("Missing 'agent' subcommand."),
                          QStringLiteral("Use: agent summary | list | schema <cmd> | run <cmd> [--json '<args>']"));
    }
    const QString &subcommand = args.first();
    if (subcommand == QLatin1StringView("summary")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("'agent summary' accepts no positional arguments."));
        writeCompactJson(QJsonDocument(registry.buildSummary()));
        return static_cast<int>(ExitCode::Success);
    }
    if (subcommand == QLatin1StringView("list")) {
        if (args.size() != 1)
            return usageError(QStringLiteral("'agent list' accepts no positional arguments."));
        writeCompactJson(QJsonDocument(registry.buildList()));
        return static_cast<int>(ExitCode::Success);
    }
    if (subcommand == QLatin1StringView("schema")) {
        if (args.size() != 2) {
            return usageError(QStringLiteral("'agent schema' requires exactly one command name."),
                              QStringLiteral("Example: quorvel-cli agent schema scan_compare"));
        }
        // An unknown name gives the same code, message and hint as in execute(), so callers can
        // treat both cases alike.
        const std::optional<QJsonObject> schema = registry.buildSchema(args.at(1));
        if (!schema) {
            return emitError(ExitCode::NotFound, QStringLiteral("COMMAND_NOT_FOUND"),
                             QStringLiteral("Unknown command '%1'.").arg(args.at(1)),
                             QStringLiteral("Run 'quorvel-cli agent list' to see available commands."));
        }
        writeCompactJson(QJsonDocument(*schema));
        return static_cast<int>(ExitCode::Success);
    }
    if (subcommand == QLatin1StringView("run")) {
        if (args.size() < 2) {
            return usageError(QStringLiteral("'agent run' requires a command name."),
                              QStringLiteral("Example: quorvel-cli agent run scan_single --json '{\"path\":\"/tmp\"}'"));
        }
        return runCommand(registry, args);
    }
    return usageError(QStringLiteral("Unknown agent subcommand '%1'.").arg(subcommand),
                      QStringLiteral("Use: summary | list | schema <cmd> | run <cmd>"));
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments exactly as given: the application object would take its
    // own debugger switch (-qmljsdebugger) and its value out of the list.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));

    // A bare call prints the usage on stderr, a JSON error on stdout and ends with status 2.
    // Asking for help prints the same usage but leaves stdout empty and ends with 0.
    if (args.isEmpty()) {
        writeProgressStderr(kUsageText);
        return usageError(QStringLiteral("Missing subcommand."),
                          QStringLiteral("Run 'quorvel-cli agent summary' to discover capabilities."));
    }
    const QString &first = args.first();
    if (first == QLatin1StringView("-h") || first == QLatin1StringView("--help")) {
        writeProgressStderr(kUsageText);
        return static_cast<int>(ExitCode::Success);
    }
    if (first == QLatin1StringView("-v") || first == QLatin1StringView("--version")) {
        // The same name and version texts stand in buildSummary(), and the version is also set on
        // the application above; they have to be changed together. Further words after --version
        // are ignored.
        writeCompactJson(QJsonDocument(QJsonObject{
            {QStringLiteral("agent_api_version"), QStringLiteral("1")},
            {QStringLiteral("name"), QStringLiteral("quorvel")},
            {QStringLiteral("version"), QStringLiteral("2.0.0")},
        }));
        return static_cast<int>(ExitCode::Success);
    }
    if (first == QLatin1StringView("agent"))
        return handleAgentCommand(args.mid(1));
    if (first == QLatin1StringView("mcp")) {
        if (args.size() > 1) {
            return usageError(QStringLiteral("'mcp' takes no positional arguments."),
                              QStringLiteral("Run 'quorvel-cli mcp' for stdio JSON-RPC 2.0 transport."));
        }
        // The server works on the same registry as agent run, so both offer the same commands and
        // schemas. Its return value becomes the exit status.
        const McpServer server(CommandRegistry::defaultRegistry(), writeProgressStderr);
        return server.runStdio();
    }
    return usageError(QStringLiteral("Unknown top-level command '%1'.").arg(first),
                      QStringLiteral("Run 'quorvel-cli agent summary' to inspect available commands."));
}
