// Feeds arbitrary bytes to the MCP server's line handling, and arbitrary
// JSON objects to argument validation, the field filter and command
// execution. The handlers linked here only record their calls.

#include "commandregistry.h"
#include "mcpserver.h"
#include "recordinghandlers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace qv::agent;

namespace {

// Whatever reached a handler must have passed its schema, and a destructive
// command must have been confirmed or be a dry run.
void checkRecordedCalls(const CommandRegistry &registry)
{
    for (const fuzzing::RecordedCall &call : fuzzing::recordedCalls()) {
        const CommandSpec *spec = registry.find(call.command);
        if (!spec || !CommandRegistry::validateArgs(spec->inputSchema, call.args).isEmpty())
            __builtin_trap();
        if (spec->risk == CommandRisk::Destructive && !call.dryRun && !call.confirmed)
            __builtin_trap();
    }
    fuzzing::resetRecordedCalls();
}

QStringList fieldsFrom(const QJsonObject &object, const QByteArray &bytes)
{
    QStringList fields = object.keys();
    for (const QJsonValue &value : object.value(QLatin1StringView("fields")).toArray())
        fields.append(value.toString());
    fields += QString::fromUtf8(bytes.left(256)).split(QLatin1Char(','));
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const CommandRegistry registry;
    static const McpServer server(registry, {});

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    for (const QByteArray &line : bytes.split('\n')) {
        const std::optional<QJsonObject> response = server.handleRawLine(line);
        if (response)
            (void)QJsonDocument(*response).toJson(QJsonDocument::Compact);
    }
    checkRecordedCalls(registry);

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();

    for (const CommandSpec &spec : registry.commands()) {
        (void)CommandRegistry::validateArgs(spec.inputSchema, object);
        ExecutionOptions options;
        options.fields = fieldsFrom(object, bytes);
        options.dryRun = size % 2 == 0;
        options.confirmed = size % 3 == 0;
        const CommandResult result = registry.execute(spec.name, object, options);
        (void)result.toJson();
    }
    checkRecordedCalls(registry);

    // The object as a schema for itself, and as a result to be filtered.
    (void)CommandRegistry::validateArgs(object, object);
    for (const QJsonValue &value : object)
        if (value.isObject())
            (void)CommandRegistry::validateArgs(value.toObject(), object);
    (void)CommandRegistry::applyFieldFilter(object, fieldsFrom(object, bytes));
    (void)server.handleMessage(object);
    checkRecordedCalls(registry);
    return 0;
}
