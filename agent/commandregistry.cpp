/*
 * Runs agent commands by name and describes them as JSON for discovery. A run is looked up in
 * m_commands, checked against the command's input schema, given its merged switches, held back if
 * it is destructive and unconfirmed, and then passed to its handler; a successful result may be
 * cut down to the requested fields on the way out. The constructor fills the table and the
 * lookups, runs and descriptions just read it. Failures travel as CommandResult values that carry
 * both the JSON error and the exit status.
 */
#include "commandregistry.h"

#include <QJsonValue>

#include <cmath>

namespace qv::agent {

QString commandRiskToString(CommandRisk risk)
{
    // There is no default label, so a compiler can warn when a new risk is added without a name
    // here. Read leaves the switch and shares the final return with values outside the enum.
    switch (risk) {
    case CommandRisk::Write:
        return QStringLiteral("write");
    case CommandRisk::Destructive:
        return QStringLiteral("destructive");
    case CommandRisk::Read:
        break;
    }
    return QStringLiteral("read");
}

QJsonObject CommandError::toJson() const
{
    QJsonObject inner;
    inner.insert(QLatin1StringView("code"), code);
    inner.insert(QLatin1StringView("message"), message);
    if (!hint.isEmpty())
        inner.insert(QLatin1StringView("hint"), hint);
    QJsonObject outer;
    outer.insert(QLatin1StringView("error"), inner);
    return outer;
}

CommandResult CommandResult::success(const QJsonObject &data)
{
    CommandResult result;
    result.ok = true;
    result.exitCode = ExitCode::Success;
    result.data = data;
    return result;
}

CommandResult CommandResult::failure(ExitCode exitCode, const QString &code, const QString &message,
                                     const QString &hint)
{
    CommandResult result;
    result.ok = false;
    result.exitCode = exitCode;
    result.error.code = code;
    result.error.message = message;
    result.error.hint = hint;
    // The status is held in the result and in its error, so code that is handed just the error
    // still knows it.
    result.error.exitCode = exitCode;
    return result;
}

QJsonObject CommandResult::toJson() const
{
    return ok ? data : error.toJson();
}

CommandRegistry::CommandRegistry()
{
    registerDefaultCommands();
}

const CommandRegistry &CommandRegistry::defaultRegistry()
{
    // A function-local static is initialised once even if several threads arrive together. Being
    // const, its table does not change later, so pointers from find() stay valid.
    static const CommandRegistry registry;
    return registry;
}

// Matches exactly and case-sensitively, in registration order, so the first of two equal names
// would win. The pointer refers into m_commands and is null for an unknown name, which execute()
// and buildSchema() test before using it.
const CommandSpec *CommandRegistry::find(const QString &name) const
{
    for (const CommandSpec &spec : m_commands) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

// The handler is reached only after the name, the arguments and the confirmation have passed, so
// it can rely on the types and ranges of its schema. The refusals have different exit statuses: 4
// for an unknown name, 2 for bad arguments, 5 for a missing confirmation.
CommandResult CommandRegistry::execute(const QString &name, const QJsonObject &args,
                                       const ExecutionOptions &options) const
{
    const CommandSpec *spec = find(name);
    if (!spec) {
        return CommandResult::failure(
            ExitCode::NotFound, QStringLiteral("COMMAND_NOT_FOUND"),
            QStringLiteral("Unknown command '%1'.").arg(name),
            QStringLiteral("Run 'quorvel-cli agent list' to see available commands."));
    }

    const QString invalid = validateArgs(spec->inputSchema, args);
    if (!invalid.isEmpty()) {
        return CommandResult::failure(
            ExitCode::InvalidUsage, QStringLiteral("INVALID_ARGUMENTS"), invalid,
            QStringLiteral("Run 'quorvel-cli agent schema %1' to inspect required arguments.")
                .arg(name));
    }

    // The argument switches can only turn the command-line switches on.
    ExecutionOptions merged = options;
    // With --dry-run on the command line and "dry_run":false in the arguments, dryRun stays true.
    // A closed schema that does not declare the key has already refused it above.
    if (args.value(QLatin1StringView("dry_run")) == QJsonValue(true))
        merged.dryRun = true;
    if (args.value(QLatin1StringView("yes")) == QJsonValue(true))
        merged.confirmed = true;

    // Either switch opens the gate, so a preview needs no confirmation. Write commands are not
    // held back here.
    if (spec->risk == CommandRisk::Destructive && !merged.dryRun && !merged.confirmed) {
        return CommandResult::failure(
            ExitCode::ConfirmationRequired, QStringLiteral("CONFIRMATION_REQUIRED"),
            QStringLiteral("Command '%1' is destructive and requires explicit confirmation.").arg(name),
            QStringLiteral("Re-run with --yes (or \"yes\":true) to confirm, or pass --dry-run to preview."));
    }

    CommandResult result = spec->handler(args, merged);
    // Errors keep their full shape whatever fields were asked for. Limit and cursor are not
    // applied here; they reach the handler inside merged.
    if (result.ok && !merged.fields.isEmpty())
        result.data = applyFieldFilter(result.data, merged.fields);
    return result;
}

// Checks the required names first, then the given arguments, and stops at the first problem. It
// works on the top level of the schema: nested objects are not descended into, and a property with
// another type or none is accepted as it is.
QString CommandRegistry::validateArgs(const QJsonObject &inputSchema, const QJsonObject &args)
{
    const QJsonObject properties = inputSchema.value(QLatin1StringView("properties")).toObject();
    const QJsonArray required = inputSchema.value(QLatin1StringView("required")).toArray();
    const QJsonValue additional = inputSchema.value(QLatin1StringView("additionalProperties"));
    // A schema that leaves this key out, or gives it a value that is not a boolean, lets unknown
    // arguments through.
    const bool additionalAllowed = additional.isBool() ? additional.toBool() : true;

    // An explicit null counts as missing. For an optional argument null is not skipped: it meets
    // the type test below, so null for a string property is refused.
    for (const QJsonValue &entry : required) {
        const QString name = entry.toString();
        if (!args.contains(name) || args.value(name).isNull())
            return QStringLiteral("Missing required argument '%1'.").arg(name);
    }

    // QJsonObject keeps its members in ascending key order.
    for (auto it = args.constBegin(); it != args.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (!properties.contains(key)) {
            if (additionalAllowed)
                continue;
            return QStringLiteral("Unknown argument '%1'.").arg(key);
        }
        const QJsonObject property = properties.value(key).toObject();
        const QString type = property.value(QLatin1StringView("type")).toString();
        // The minimum is tested first; integer bounds print as ints, number
        // bounds in the shortest general form (0.1, 1).
        const auto boundFailure = [&](bool integerBounds) -> QString {
            const auto boundText = [integerBounds](const QJsonValue &bound) {
                return integerBounds ? QString::number(bound.toInt()) : QString::number(bound.toDouble(), 'g', 6);
            };
            const double number = value.toDouble();
            const QJsonValue minimum = property.value(QLatin1StringView("minimum"));
            const QJsonValue maximum = property.value(QLatin1StringView("maximum"));
            // Bounds are inclusive: with minimum 1, the value 0 is refused and 1 passes. The
            // contains() test matters because an absent bound would otherwise read as 0.
            if (property.contains(QLatin1StringView("minimum")) && number < minimum.toDouble())
                return QStringLiteral("Argument '%1' must be >= %2.").arg(key, boundText(minimum));
            if (property.contains(QLatin1StringView("maximum")) && number > maximum.toDouble())
                return QStringLiteral("Argument '%1' must be <= %2.").arg(key, boundText(maximum));
            return {};
        };

        if (type == QLatin1StringView("integer")) {
            // JSON has a single number type, so 3.0 passes as an integer, while 2.5 fails because
            // its floor is 2.
            if (!value.isDouble() || std::floor(value.toDouble()) != value.toDouble())
                return QStringLiteral("Argument '%1' must be an integer.").arg(key);
            if (const QString failure = boundFailure(true); !failure.isEmpty())
                return failure;
        } else if (type == QLatin1StringView("number")) {
            if (!value.isDouble())
                return QStringLiteral("Argument '%1' must be a number.").arg(key);
            if (const QString failure = boundFailure(false); !failure.isEmpty())
                return failure;
        } else if (type == QLatin1StringView("boolean")) {
            if (!value.isBool())
                return QStringLiteral("Argument '%1' must be a boolean.").arg(key);
        } else if (type == QLatin1StringView("string")) {
            if (!value.isString())
                return QStringLiteral("Argument '%1' must be a string.").arg(key);
            if (property.contains(QLatin1StringView("enum"))) {
                const QString text = value.toString();
                const QJsonArray allowed = property.value(QLatin1StringView("enum")).toArray();
                bool found = false;
                for (const QJsonValue &candidate : allowed) {
                    if (candidate.toString() == text) {
                        found = true;
                        break;
                    }
                }
                if (!found)
                    return QStringLiteral("Argument '%1' has invalid value '%2'.").arg(key, text);
            }
        }
    }
    return {};
}

// Sorts the wanted names into whole members and parent.child pairs, then copies what matches into
// a new object. Names that match nothing are left out without an error, so a list of blank or
// unknown names gives an empty object, whereas an empty list returns the result unchanged.
QJsonObject CommandRegistry::applyFieldFilter(const QJsonObject &result, const QStringList &fields)
{
    if (fields.isEmpty())
        return result;

    QStringList topLevel;
    QStringList parents;
    // Kept in step with parents: children[i] holds the keys wanted under parents[i]. The fields
    // a.x, b and a.y give topLevel [b], parents [a] and children [[x, y]].
    QList<QStringList> children;
    for (const QString &field : fields) {
        const QString name = field.trimmed();
        if (name.isEmpty())
            continue;
        // The search starts at index 1 and the next test refuses a final dot, so .ab and ab. stay
        // whole names. Just the first dot found splits: a.b.c gives parent a and child b.c, which
        // is then looked up as one literal key.
        const qsizetype dot = name.size() > 2 ? name.indexOf(QLatin1Char('.'), 1) : -1;
        if (dot > 0 && dot < name.size() - 1) {
            const QString parent = name.left(dot);
            qsizetype index = parents.indexOf(parent);
            if (index < 0) {
                parents.append(parent);
                children.append(QStringList());
                index = parents.size() - 1;
            }
            children[index].append(name.mid(dot + 1));
        } else {
            topLevel.append(name);
        }
    }

    const auto reduceObject = [](const QJsonObject &object, const QStringList &keys) {
        QJsonObject reduced;
        for (const QString &key : keys) {
            if (object.contains(key))
                reduced.insert(key, object.value(key));
        }
        return reduced;
    };

    QJsonObject output;
    for (const QString &name : std::as_const(topLevel)) {
        if (result.contains(name))
            output.insert(name, result.value(name));
    }
    // This runs after the whole names, so asking for both a and a.x leaves the reduced a, which
    // replaces the full copy.
    for (qsizetype i = 0; i < parents.size(); ++i) {
        const QString &parent = parents.at(i);
        if (!result.contains(parent))
            continue;
        const QJsonValue value = result.value(parent);
        if (value.isArray()) {
            QJsonArray reduced;
            // Elements that are not objects are dropped, while an object with none of the wanted
            // keys stays as {}. A parent that is neither an array nor an object is left out of the
            // output.
            for (const QJsonValue &element : value.toArray()) {
                if (element.isObject())
                    reduced.append(reduceObject(element.toObject(), children.at(i)));
            }
            output.insert(parent, reduced);
        } else if (value.isObject()) {
            output.insert(parent, reduceObject(value.toObject(), children.at(i)));
        }
    }
    return output;
}

QJsonObject CommandRegistry::buildSummary() const
{
    QJsonArray names;
    for (const CommandSpec &spec : m_commands)
        names.append(spec.name);
    QJsonObject summary;
    summary.insert(QLatin1StringView("name"), QStringLiteral("quorvel"));
    summary.insert(QLatin1StringView("version"), QStringLiteral("2.0.0"));
    summary.insert(QLatin1StringView("agent_api_version"), QStringLiteral("1"));
    summary.insert(QLatin1StringView("purpose"),
                   QStringLiteral("Compare backup folders and external drives to find duplicate "
                                  "directory trees, supersets, and diverged folders."));
    summary.insert(QLatin1StringView("commands"), names);
    summary.insert(QLatin1StringView("docs"),
                   QStringLiteral("quorvel-cli agent list | schema <cmd> | run <cmd> --json '{}'"));
    return summary;
}

QJsonArray CommandRegistry::buildList() const
{
    QJsonArray list;
    for (const CommandSpec &spec : m_commands) {
        QJsonObject entry;
        entry.insert(QLatin1StringView("name"), spec.name);
        entry.insert(QLatin1StringView("summary"), spec.summary);
        entry.insert(QLatin1StringView("risk"), commandRiskToString(spec.risk));
        list.append(entry);
    }
    return list;
}

std::optional<QJsonObject> CommandRegistry::buildSchema(const QString &name) const
{
    const CommandSpec *spec = find(name);
    if (!spec)
        return std::nullopt;
    QJsonObject schema;
    schema.insert(QLatin1StringView("name"), spec->name);
    schema.insert(QLatin1StringView("summary"), spec->summary);
    schema.insert(QLatin1StringView("risk"), commandRiskToString(spec->risk));
    schema.insert(QLatin1StringView("input_schema"), spec->inputSchema);
    schema.insert(QLatin1StringView("output_schema"), spec->outputSchema);
    schema.insert(QLatin1StringView("example"), spec->example);
    return schema;
}

} // namespace qv::agent
