#pragma once

// Offers the registry's commands as Model Context Protocol tools: JSON-RPC 2.0,
// one message per line on standard input and standard output.

#include "commandregistry.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace qv::agent {

class McpServer {
public:
    McpServer(const CommandRegistry &registry, ProgressCallback progress);

    // Answers line after line until standard input ends, or until standard
    // output can no longer be written; returns 0.
    int runStdio() const;

    std::optional<QJsonObject> handleRawLine(const QByteArray &line) const;
    std::optional<QJsonObject> handleMessage(const QJsonObject &message) const;
    QJsonArray buildToolsList() const;

    static QJsonObject makeResultResponse(const QJsonValue &id, const QJsonValue &result);
    static QJsonObject makeErrorResponse(const QJsonValue &id, int code, const QString &message);

private:
    QJsonObject handleToolsCall(const QJsonValue &id, const QJsonObject &params) const;

    const CommandRegistry &registry;
    ProgressCallback progress;
};

} // namespace qv::agent
