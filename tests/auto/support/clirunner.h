#pragma once

// Runs the built quorvel-cli as a child process, the way an agent does, and
// keeps what it printed.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

struct CliRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QJsonObject json; // standard output parsed, when it is one object

    // The one JSON document on standard output (without its line feed).
    QJsonDocument document() const { return QJsonDocument::fromJson(out); }
    QJsonObject object() const { return json; }

    QJsonObject error() const { return json.value(QStringLiteral("error")).toObject(); }
    QString errorCode() const { return error().value(QStringLiteral("code")).toString(); }
    QString errorMessage() const { return error().value(QStringLiteral("message")).toString(); }
};

inline QString cliPath()
{
    return qEnvironmentVariable("QV_BINARY_DIR") + QStringLiteral("/agent/quorvel-cli");
}

// Starts quorvel-cli with `args`, feeds `input` to its standard input (then
// closes it) and waits for it to end. A program that crashed or hung reports
// exit code -1.
inline CliRun runCliThrough(const QString &program, const QStringList &args, const QByteArray &input = {},
                            const QString &workingDirectory = {})
{
    CliRun run;
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(program));
        return run;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        qWarning("quorvel-cli did not finish");
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.json = QJsonDocument::fromJson(run.out).object();
    return run;
}

inline CliRun runCli(const QStringList &args, const QByteArray &input = {}, const QString &workingDirectory = {})
{
    return runCliThrough(cliPath(), args, input, workingDirectory);
}

inline QStringList agentCommandArguments(const QString &command, const QJsonObject &args, const QStringList &flags)
{
    return QStringList{QStringLiteral("agent"), QStringLiteral("run"), command, QStringLiteral("--json"),
                       QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))}
        + flags;
}

// `agent run <command> --json <args> <flags...>`, from `workingDirectory` when given.
inline CliRun runAgentCommand(const QString &command, const QJsonObject &args, const QStringList &flags = {},
                              const QString &workingDirectory = {})
{
    return runCli(agentCommandArguments(command, args, flags), {}, workingDirectory);
}

// The same as the unprivileged user 65534, through setpriv, so that folder
// permissions apply; only root may do so.
inline CliRun runAgentCommandUnprivileged(const QString &command, const QJsonObject &args)
{
    return runCliThrough(QStringLiteral("setpriv"),
                         QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups"), cliPath()}
                             + agentCommandArguments(command, args, {}));
}
