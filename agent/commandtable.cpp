// The six agent commands: names, risks, summaries, schemas, examples and
// handlers. Agents discover the commands only through this table.

#include "commandhandlers.h"
#include "commandregistry.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv::agent {

namespace {

// An empty allowed list writes no enum key, and validateArgs() then takes any string; otherwise
// the argument must equal one of the listed values exactly.
QJsonObject schemaPropString(const QString &description, const QStringList &allowed = {})
{
    QJsonObject property;
    property.insert(QLatin1StringView("type"), QStringLiteral("string"));
    property.insert(QLatin1StringView("description"), description);
    if (!allowed.isEmpty())
        property.insert(QLatin1StringView("enum"), QJsonArray::fromStringList(allowed));
    return property;
}

QJsonObject schemaPropBool(const QString &description)
{
    QJsonObject property;
    property.insert(QLatin1StringView("type"), QStringLiteral("boolean"));
    property.insert(QLatin1StringView("description"), description);
    return property;
}

// The minimum is enforced by validateArgs() and is itself allowed: min_files, declared with 1,
// refuses 0 and accepts 1.
QJsonObject schemaPropInt(const QString &description, int minimum)
{
    QJsonObject property;
    property.insert(QLatin1StringView("type"), QStringLiteral("integer"));
    property.insert(QLatin1StringView("description"), description);
    property.insert(QLatin1StringView("minimum"), minimum);
    return property;
}

// The last flag decides how unlisted names are treated. The command inputs below pass false, so a
// misspelt argument such as min_file is refused instead of ignored; the output schemas pass true,
// which leaves room for further members.
QJsonObject makeObjectSchema(const QJsonObject &properties, const QStringList &required,
                             bool additionalProperties)
{
    QJsonObject schema;
    schema.insert(QLatin1StringView("type"), QStringLiteral("object"));
    schema.insert(QLatin1StringView("properties"), properties);
    schema.insert(QLatin1StringView("required"), QJsonArray::fromStringList(required));
    schema.insert(QLatin1StringView("additionalProperties"), additionalProperties);
    return schema;
}

// Gives a property with a type and no description, which is enough for output members: execute()
// does not check results against the output schema.
QJsonObject bareType(const char *type)
{
    QJsonObject property;
    property.insert(QLatin1StringView("type"), QLatin1StringView(type));
    return property;
}

// The settings that both scan commands accept, returned by value so that each block can add its
// own paths to its own copy. None of them is required. The defaults named in the descriptions are
// text for the agent: validateArgs() does not fill them in, so a handler sees just what the caller
// sent.
QJsonObject commonScanSettingsProps()
{
    // Written out member by member because the helpers above have no number form. Both ends are
    // allowed: 0.1 and 1 pass, 0.05 is refused with "must be >= 0.1." and 1.5 with "must be <= 1."
    QJsonObject similarity;
    similarity.insert(QLatin1StringView("type"), QStringLiteral("number"));
    similarity.insert(QLatin1StringView("description"),
                      QStringLiteral("Minimum similarity ratio for partial matches (default 0.5)."));
    similarity.insert(QLatin1StringView("minimum"), 0.1);
    similarity.insert(QLatin1StringView("maximum"), 1.0);

    QJsonObject properties;
    properties.insert(QLatin1StringView("min_files"),
                      schemaPropInt(QStringLiteral("Minimum descendant files per folder (default 2)."), 1));
    properties.insert(QLatin1StringView("min_size_bytes"),
                      schemaPropInt(QStringLiteral("Minimum folder size in bytes (default 1024)."), 0));
    properties.insert(QLatin1StringView("similarity_threshold"), similarity);
    properties.insert(QLatin1StringView("ignore_hidden"),
                      schemaPropBool(QStringLiteral("Ignore hidden and OS noise files (default true).")));
    properties.insert(QLatin1StringView("sample_hashing"),
                      schemaPropBool(QStringLiteral("Enable sampled file hashing (default false).")));
    return properties;
}

// Shared by scan_single, scan_compare and session_inspect, so a change here alters the published
// result of all three.
QJsonObject scanOutputSchema()
{
    // The cursor may be a string or null, yet its key is listed as required, so it is promised in
    // either case. A type list like this suits output only: validateArgs() reads type as a single
    // string, gets an empty one from a list and would skip the type check.
    QJsonObject nextCursor;
    nextCursor.insert(QLatin1StringView("type"),
                      QJsonArray{QStringLiteral("string"), QStringLiteral("null")});
    QJsonObject properties;
    properties.insert(QLatin1StringView("mode"), bareType("string"));
    properties.insert(QLatin1StringView("summary"), bareType("object"));
    properties.insert(QLatin1StringView("matches"), bareType("array"));
    properties.insert(QLatin1StringView("total_matches"), bareType("integer"));
    properties.insert(QLatin1StringView("returned_matches"), bareType("integer"));
    properties.insert(QLatin1StringView("next_cursor"), nextCursor);
    return makeObjectSchema(properties,
                            {QStringLiteral("mode"), QStringLiteral("summary"), QStringLiteral("matches"),
                             QStringLiteral("total_matches"), QStringLiteral("returned_matches"),
                             QStringLiteral("next_cursor")},
                            true);
}

// An output schema whose members are bare {"type": ...} entries, all required.
QJsonObject flatOutputSchema(const QList<std::pair<const char *, const char *>> &members)
{
    QJsonObject properties;
    QStringList required;
    // The pair {"deleted", "boolean"} becomes a property deleted with type boolean and also an
    // entry in required, so a member cannot be described here without being promised.
    for (const auto &[name, type] : members) {
        properties.insert(QLatin1StringView(name), bareType(type));
        required.append(QLatin1StringView(name));
    }
    return makeObjectSchema(properties, required, true);
}

// The base is taken by value, so the caller's object is left as it was. A key present in both
// objects ends up with the value from extra.
QJsonObject withMembers(QJsonObject base, const QJsonObject &extra)
{
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

// Called from the constructor, once per registry; it appends without looking for earlier entries,
// so a second call would list the commands twice. The order of the blocks is the order that
// buildSummary() and buildList() report. The CommandSpec values are given by position and must
// follow the order of the struct's members.
void CommandRegistry::registerDefaultCommands()
{
    // These spellings are part of the input contract and are compared exactly, so exactduplicate
    // is refused. They serve the category filter of session_inspect below.
    const QStringList categories{QStringLiteral("exactDuplicate"), QStringLiteral("sourceBIsSuperset"),
                                 QStringLiteral("sourceAIsSuperset"), QStringLiteral("diverged")};

    {
        QJsonObject properties = commonScanSettingsProps();
        properties.insert(QLatin1StringView("path"),
                          schemaPropString(QStringLiteral("Absolute or relative directory path to scan.")));
        // The input declares neither dry_run nor yes, so sending either inside the JSON is refused
        // as an unknown argument. The --dry-run and --yes switches do not pass through the schema
        // and still reach the handler's options.
        m_commands.append(CommandSpec{
            QStringLiteral("scan_single"),
            QStringLiteral("Find duplicate folder trees inside a single volume or directory."),
            CommandRisk::Read,
            makeObjectSchema(properties, {QStringLiteral("path")}, false),
            scanOutputSchema(),
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/Volumes/BackupA")}},
            &handleScanSingle,
        });
    }
    {
        // The scan settings are the same as for scan_single, so both commands accept them under
        // the same names and limits. Unlike the two paths, include_intra_volume may be left out.
        QJsonObject properties = withMembers(commonScanSettingsProps(), QJsonObject{
            {QStringLiteral("path_a"),
             schemaPropString(QStringLiteral("First backup folder or drive path (Source A)."))},
            {QStringLiteral("path_b"),
             schemaPropString(QStringLiteral("Second backup folder or drive path (Source B)."))},
            {QStringLiteral("include_intra_volume"),
             schemaPropBool(QStringLiteral("Also detect duplicates within A and within B (default false)."))},
        });
        // The schema makes sure that both paths are present and are strings, no more. Whether the
        // folders exist or are the same one is not tested before the handler is called.
        m_commands.append(CommandSpec{
            QStringLiteral("scan_compare"),
            QStringLiteral("Compare two backup folders or drives for duplicates, supersets, and divergence."),
            CommandRisk::Read,
            makeObjectSchema(properties, {QStringLiteral("path_a"), QStringLiteral("path_b")}, false),
            scanOutputSchema(),
            QJsonObject{{QStringLiteral("path_a"), QStringLiteral("/Volumes/DriveA")},
                        {QStringLiteral("path_b"), QStringLiteral("/Volumes/DriveB")}},
            &handleScanCompare,
        });
    }
    {
        // The scan settings are not merged in here, so min_files or similarity_threshold sent to
        // this command is refused as unknown.
        const QJsonObject properties{
            {QStringLiteral("session_path"),
             schemaPropString(QStringLiteral("Path to a saved .qvsession JSON file."))},
            {QStringLiteral("category"), schemaPropString(QStringLiteral("Optional category filter."), categories)},
        };
        m_commands.append(CommandSpec{
            QStringLiteral("session_inspect"),
            QStringLiteral("Summarize matches from a saved .qvsession session without re-scanning."),
            CommandRisk::Read,
            makeObjectSchema(properties, {QStringLiteral("session_path")}, false),
            scanOutputSchema(),
            QJsonObject{{QStringLiteral("session_path"), QStringLiteral("/tmp/run.qvsession")}},
            &handleSessionInspect,
        });
    }
    {
        // dry_run has to be declared to work as an argument: the schema is closed, so an
        // undeclared key would be refused before execute() merges the switches.
        const QJsonObject properties{
            {QStringLiteral("session_path"),
             schemaPropString(QStringLiteral("Path to a saved .qvsession session file."))},
            {QStringLiteral("output_path"),
             schemaPropString(QStringLiteral("Destination path for the Markdown report (.md)."))},
            {QStringLiteral("dry_run"), schemaPropBool(QStringLiteral("Preview without writing any file."))},
        };
        // The Write risk is reported to agents but adds no gate in execute(): without a dry run
        // the handler is called straight away. The example sets dry_run to true, so an agent that
        // copies it unchanged asks for a preview.
        m_commands.append(CommandSpec{
            QStringLiteral("report_export"),
            QStringLiteral("Write a Markdown analysis report from a saved session (supports --dry-run)."),
            CommandRisk::Write,
            makeObjectSchema(properties, {QStringLiteral("session_path"), QStringLiteral("output_path")}, false),
            flatOutputSchema({{"dry_run", "boolean"}, {"output_path", "string"},
                              {"matches_count", "integer"}, {"bytes_written", "integer"}}),
            QJsonObject{{QStringLiteral("session_path"), QStringLiteral("/tmp/run.qvsession")},
                        {QStringLiteral("output_path"), QStringLiteral("/tmp/report.md")},
                        {QStringLiteral("dry_run"), true}},
            &handleReportExport,
        });
    }
    {
        // Both enum arguments are optional, and one that is left out reaches the handler as left
        // out, with no default put in its place. A value outside the list, such as "bash", is
        // refused before the handler is called.
        const QJsonObject properties{
            {QStringLiteral("session_path"),
             schemaPropString(QStringLiteral("Path to a saved .qvsession session file."))},
            {QStringLiteral("output_path"),
             schemaPropString(QStringLiteral("Destination path for the generated script."))},
            {QStringLiteral("format"),
             schemaPropString(QStringLiteral("Target shell script format (default bash_rsync)."),
                              {QStringLiteral("bash_rsync"), QStringLiteral("powershell_robocopy")})},
            {QStringLiteral("auto_decide_duplicates"),
             schemaPropString(QStringLiteral("Optional default rule for unstaged exact duplicates."),
                              {QStringLiteral("none"), QStringLiteral("keep_a"), QStringLiteral("keep_b")})},
            {QStringLiteral("dry_run"),
             schemaPropBool(QStringLiteral("Preview staged counts without writing any file."))},
        };
        // The risk is Write, not Destructive, so this command runs without --yes. Its input schema
        // has no yes member either, and "yes":true in the JSON is refused.
        m_commands.append(CommandSpec{
            QStringLiteral("plan_script"),
            QStringLiteral("Generate a reviewable rsync/robocopy cleanup script without executing deletes."),
            CommandRisk::Write,
            makeObjectSchema(properties, {QStringLiteral("session_path"), QStringLiteral("output_path")}, false),
            flatOutputSchema({{"dry_run", "boolean"}, {"output_path", "string"}, {"format", "string"},
                              {"staged_deletions", "integer"}, {"staged_syncs", "integer"},
                              {"reclaimable_bytes", "integer"}, {"bytes_written", "integer"}}),
            QJsonObject{{QStringLiteral("session_path"), QStringLiteral("/tmp/run.qvsession")},
                        {QStringLiteral("output_path"), QStringLiteral("/tmp/cleanup.sh")},
                        {QStringLiteral("format"), QStringLiteral("bash_rsync")},
                        {QStringLiteral("dry_run"), true}},
            &handlePlanScript,
        });
    }
    {
        // yes is declared because the confirmation error from execute() tells the caller to send
        // "yes":true, which the closed schema would otherwise refuse.
        const QJsonObject properties{
            {QStringLiteral("session_path"),
             schemaPropString(QStringLiteral("Path to a .qvsession session file to delete."))},
            {QStringLiteral("dry_run"), schemaPropBool(QStringLiteral("Preview deletion without removing the file."))},
            {QStringLiteral("yes"),
             schemaPropBool(QStringLiteral("Explicit confirmation required for destructive delete."))},
        };
        // The one Destructive entry, and so the one command that execute() holds back. With
        // session_path alone the run ends with exit status 5 and the handler is not called. Adding
        // dry_run or yes, as an argument or as a switch, lets it through; if both are given, the
        // handler receives both flags set.
        m_commands.append(CommandSpec{
            QStringLiteral("session_delete"),
            QStringLiteral("Delete a saved .qvsession session file (requires --yes; supports --dry-run)."),
            CommandRisk::Destructive,
            makeObjectSchema(properties, {QStringLiteral("session_path")}, false),
            flatOutputSchema({{"dry_run", "boolean"}, {"deleted", "boolean"}, {"session_path", "string"},
                              {"freed_bytes", "integer"}}),
            QJsonObject{{QStringLiteral("session_path"), QStringLiteral("/tmp/old.qvsession")},
                        {QStringLiteral("dry_run"), true}},
            &handleSessionDelete,
        });
    }
}

} // namespace qv::agent
