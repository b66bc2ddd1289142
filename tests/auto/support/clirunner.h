#pragma once

// Runs the built quorvel-cli as a child process and collects what it prints.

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

    // The one JSON document on standard output (without its line feed).
    QJsonDocument document() const { return QJsonDocument::fromJson(out); }
    QJsonObject object() const { return document().object(); }
};

inline QString cliPath()
{
    return qEnvironmentVariable("QV_BINARY_DIR") + QStringLiteral("/agent/quorvel-cli");
}

// Starts quorvel-cli with `args`, feeds `input` to its standard input (then
// closes it) and waits for it to end.
inline CliRun runCli(const QStringList &args, const QByteArray &input = {},
                     const QString &workingDirectory = {})
{
    CliRun run;
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(cliPath(), args);
    if (!process.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(cliPath()));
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
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
