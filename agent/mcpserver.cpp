/*
 * Reads one JSON-RPC message per line and writes at most one compact response line for it. A raw
 * line is parsed first, then the envelope is checked and the method name picks the branch; a tool
 * call goes on to the registry, and its outcome is wrapped as a result. Protocol mistakes become
 * error objects, while a command that ran and failed comes back as an ordinary result flagged
 * isError. No state is kept between messages, so tools can be called without an earlier
 * initialize. Messages are handled one at a time, so a long command holds up the lines behind it.
 */
#include "mcpserver.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

namespace qv::agent {

namespace {

// Codes reserved by JSON-RPC 2.0, so clients can tell the failures apart without reading the
// message text.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// Answered when initialize names no version, an empty one or a non-string.
const QString kDefaultProtocolVersion = QStringLiteral("2024-11-05");

// One response line, flushed at once; false when the reader has gone away.
bool writeResponseLine(const QJsonObject &response)
{
    // Compact JSON escapes line breaks inside strings, so the newline appended here is the only
    // one and marks the end of the message.
    QByteArray bytes = QJsonDocument(response).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        return false;
    // A piped stdout is usually fully buffered; without the flush the client could wait for an
    // answer that is still in the buffer.
    return std::fflush(stdout) == 0;
}

} // namespace

// The registry is kept by reference and must outlive the server.
McpServer::McpServer(const CommandRegistry &registry, ProgressCallback progress)
    : registry(registry), progress(std::move(progress))
{
}

int McpServer::runStdio() const
{
#ifdef SIGPIPE
    // A client that closes its end must not kill the server; the failed
    // write ends the loop instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // getline drops the newline but keeps a carriage return, which handleRawLine trims away.
    std::string line;
    while (std::getline(std::cin, line)) {
        // An empty optional means there is nothing to send, for a blank line or a notification,
        // and the loop simply reads on.
        const std::optional<QJsonObject> response =
            handleRawLine(QByteArray(line.data(), qsizetype(line.size())));
        if (response && !writeResponseLine(*response))
            break;
    }
    return 0;
}

std::optional<QJsonObject> McpServer::handleRawLine(const QByteArray &line) const
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed, &parseError);
    // The id cannot be read from text that did not parse, so the reply carries a null id.
    if (parseError.error != QJsonParseError::NoError) {
        return makeErrorResponse(QJsonValue::Null, kParseError,
                                 QStringLiteral("Parse error: %1").arg(parseError.errorString()));
    }
    if (!document.isObject()) {
        return makeErrorResponse(QJsonValue::Null, kParseError,
                                 QStringLiteral("Parse error: expected a JSON object."));
    }
    return handleMessage(document.object());
}

std::optional<QJsonObject> McpServer::handleMessage(const QJsonObject &message) const
{
    // A missing id becomes null for the error reply below. An explicit null id still counts as a
    // request and is answered, because the notification check looks for the key and not its value.
    const QJsonValue id = message.contains(QLatin1StringView("id"))
                              ? message.value(QLatin1StringView("id"))
                              : QJsonValue(QJsonValue::Null);
    const QJsonValue jsonrpc = message.value(QLatin1StringView("jsonrpc"));
    const QJsonValue method = message.value(QLatin1StringView("method"));
    // This check precedes the notification check, so a malformed message without an id still gets
    // an error reply.
    if (!jsonrpc.isString() || jsonrpc.toString() != QLatin1StringView("2.0") || !method.isString())
        return makeErrorResponse(id, kInvalidRequest, QStringLiteral("Invalid JSON-RPC 2.0 request."));

    // Notifications are never answered, and never acted on.
    if (!message.contains(QLatin1StringView("id")))
        return std::nullopt;

    // Missing or non-object params become an empty object, so the branches below can look up keys
    // without checking first.
    const QJsonObject params = message.value(QLatin1StringView("params")).toObject();
    const QString name = method.toString();

    if (name == QLatin1StringView("ping"))
        return makeResultResponse(id, QJsonObject());

    if (name == QLatin1StringView("initialize")) {
        const QJsonValue requested = params.value(QLatin1StringView("protocolVersion"));
        // The client's version string is echoed back as sent, without comparing it with a list.
        const QString version = requested.isString() && !requested.toString().isEmpty()
                                    ? requested.toString()
                                    : kDefaultProtocolVersion;
        const QJsonObject result{
            {QStringLiteral("protocolVersion"), version},
            {QStringLiteral("capabilities"),
             QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}},
            {QStringLiteral("serverInfo"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("quorvel")},
                         {QStringLiteral("version"), QStringLiteral("2.0.0")}}},
        };
        return makeResultResponse(id, result);
    }

    if (name == QLatin1StringView("tools/list"))
        return makeResultResponse(id, QJsonObject{{QStringLiteral("tools"), buildToolsList()}});

    if (name == QLatin1StringView("tools/call"))
        return handleToolsCall(id, params);

    return makeErrorResponse(id, kMethodNotFound, QStringLiteral("Method not found: %1").arg(name));
}

QJsonObject McpServer::handleToolsCall(const QJsonValue &id, const QJsonObject &params) const
{
    const QJsonValue nameValue = params.value(QLatin1StringView("name"));
    const QString name = nameValue.toString();
    if (!nameValue.isString() || name.isEmpty())
        return makeErrorResponse(id, kInvalidParams, QStringLiteral("Missing required param 'name'."));
    // Looking the name up first makes an unknown tool a protocol error instead of a failed command
    // result.
    if (!registry.find(name))
        return makeErrorResponse(id, kInvalidParams, QStringLiteral("Unknown tool '%1'.").arg(name));

    const QJsonValue arguments = params.value(QLatin1StringView("arguments"));
    // Absent and null both run the tool with an empty object. A string or an array is refused,
    // since toObject() would silently turn it into no arguments.
    if (!arguments.isUndefined() && !arguments.isNull() && !arguments.isObject())
        return makeErrorResponse(id, kInvalidParams, QStringLiteral("Param 'arguments' must be an object."));

    ExecutionOptions options;
    options.progress = progress;
    const CommandResult outcome = registry.execute(name, arguments.toObject(), options);
    const QJsonObject output = outcome.toJson();

    QJsonObject result;
    result.insert(QLatin1StringView("content"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("type"), QStringLiteral("text")},
                      {QStringLiteral("text"),
                       QString::fromUtf8(QJsonDocument(output).toJson(QJsonDocument::Compact))},
                  }});
    result.insert(QLatin1StringView("isError"), !outcome.ok);
    // Both outcomes carry their JSON as text; only a success repeats it in structured form, the
    // part that the announced outputSchema describes.
    if (outcome.ok)
        result.insert(QLatin1StringView("structuredContent"), output);
    return makeResultResponse(id, result);
}

QJsonArray McpServer::buildToolsList() const
{
    QJsonArray tools;
    for (const CommandSpec &spec : registry.commands()) {
        // A Read command gives true, false, true for the first three hints and a Destructive one
        // false, true, false. Any other risk gives false for all three.
        const QJsonObject annotations{
            {QStringLiteral("readOnlyHint"), spec.risk == CommandRisk::Read},
            {QStringLiteral("destructiveHint"), spec.risk == CommandRisk::Destructive},
            {QStringLiteral("idempotentHint"), spec.risk == CommandRisk::Read},
            {QStringLiteral("openWorldHint"), false},
        };
        tools.append(QJsonObject{
            {QStringLiteral("name"), spec.name},
            {QStringLiteral("description"), spec.summary},
            {QStringLiteral("inputSchema"), spec.inputSchema},
            {QStringLiteral("outputSchema"), spec.outputSchema},
            {QStringLiteral("annotations"), annotations},
        });
    }
    return tools;
}

QJsonObject McpServer::makeResultResponse(const QJsonValue &id, const QJsonValue &result)
{
    // Inserting an undefined value into a QJsonObject drops the key, so an undefined id is turned
    // into null to keep the member in the response.
    return QJsonObject{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id},
        {QStringLiteral("result"), result},
    };
}

QJsonObject McpServer::makeErrorResponse(const QJsonValue &id, int code, const QString &message)
{
    return QJsonObject{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id},
        {QStringLiteral("error"),
         QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}},
    };
}

} // namespace qv::agent
