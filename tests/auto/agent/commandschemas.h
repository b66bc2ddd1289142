#pragma once

// What the agent tests expect of the command table, written out by hand in
// commandschemas.json, and the parser texts that Qt puts into error messages.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QtTest>

// Each command's schema document by name, plus "SCAN_OUTPUT", the output
// schema that the three match-returning commands share (named by that text).
inline QJsonObject expectedSchemas()
{
    QFile file(QFINDTESTDATA("commandschemas.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The text Qt's JSON parser gives for `text`.
inline QString qtParseError(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.errorString();
}
