#pragma once

// The table of agent commands shared by the command line and the MCP server,
// with the records that every command handler exchanges with it.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::agent {

// The process exit status; the values are part of the command line's contract.
enum class ExitCode : int {
    Success = 0,
    RuntimeError = 1,
    InvalidUsage = 2,
    NotFound = 4,
    ConfirmationRequired = 5,
};

enum class CommandRisk : int {
    Read = 0,
    Write = 1,
    Destructive = 2,
};

// "read", "write" or "destructive"; any unknown value reads as "read".
QString commandRiskToString(CommandRisk risk);

using ProgressCallback = std::function<void(const QString &line)>;

// The per-invocation switches of one command run.
struct ExecutionOptions {
    bool dryRun = false;
    bool confirmed = false;
    QStringList fields;
    int limit = -1;     // -1: not given
    QString cursor;     // empty: not given
    ProgressCallback progress;
    // The process ends once the command has answered: what a command built
    // up (scans of a million folders and files) is left to the end of the
    // process instead of being freed piece by piece.
    bool processEndsAfterCommand = false;
};

struct CommandError {
    QString code;
    QString message;
    QString hint;
    ExitCode exitCode = ExitCode::RuntimeError;

    // {"error": {"code", "message"[, "hint"]}}; the exit status is not written.
    QJsonObject toJson() const;
};

struct CommandResult {
    bool ok = false;
    ExitCode exitCode = ExitCode::RuntimeError;
    QJsonObject data;
    CommandError error;

    static CommandResult success(const QJsonObject &data);
    static CommandResult failure(ExitCode exitCode, const QString &code, const QString &message,
                                 const QString &hint = {});

    // The data object when ok, else the error object; no envelope.
    QJsonObject toJson() const;
};

using CommandHandler = std::function<CommandResult(const QJsonObject &args,
                                                   const ExecutionOptions &options)>;

struct CommandSpec {
    QString name;
    QString summary;
    CommandRisk risk = CommandRisk::Read;
    QJsonObject inputSchema;
    QJsonObject outputSchema;
    QJsonObject example;
    CommandHandler handler;
};

class CommandRegistry {
public:
    CommandRegistry();

    // The one process-wide registry, built on first use.
    static const CommandRegistry &defaultRegistry();

    const QList<CommandSpec> &commands() const { return m_commands; }
    const CommandSpec *find(const QString &name) const;

    CommandResult execute(const QString &name, const QJsonObject &args,
                          const ExecutionOptions &options) const;

    // The first error message, or an empty string when the arguments are valid.
    static QString validateArgs(const QJsonObject &inputSchema, const QJsonObject &args);
    static QJsonObject applyFieldFilter(const QJsonObject &result, const QStringList &fields);

    QJsonObject buildSummary() const;
    QJsonArray buildList() const;
    std::optional<QJsonObject> buildSchema(const QString &name) const;

private:
    void registerDefaultCommands();

    QList<CommandSpec> m_commands;
};

} // namespace qv::agent
