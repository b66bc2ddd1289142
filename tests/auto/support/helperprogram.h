#pragma once

// Runs a test program again as a helper process, as an ordinary user when
// the tests run as root, so that folder permissions apply to what it does.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

// Runs `command` (its program given by absolute path) and gives its standard
// output, or nothing when it did not end with 0. Started by fork and exec
// rather than QProcess: ThreadSanitizer, which watches these tests, cannot
// follow how QProcess starts a child.
inline std::optional<QByteArray> runProgram(const QStringList &command)
{
    std::vector<QByteArray> arguments;
    for (const QString &argument : command)
        arguments.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        out.append(buffer, qsizetype(got));
    }
    ::close(output[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// This test program again with `arguments`: given up to the user 65534 by
// setpriv when the tests run as root, as it is otherwise.
inline QStringList unprivilegedHelperCommand(const QStringList &arguments)
{
    const QStringList command = QStringList{QCoreApplication::applicationFilePath()} + arguments;
    if (::geteuid() != 0)
        return command;
    return QStringList{QStandardPaths::findExecutable(QStringLiteral("setpriv")), "--reuid=65534", "--regid=65534",
                       "--clear-groups"}
        + command;
}
