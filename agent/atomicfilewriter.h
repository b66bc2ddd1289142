#pragma once

#include <QByteArray>
#include <QString>

namespace qv::agent {

// Replaces the file at `path` with `bytes` in one atomic step, creating any
// missing parent folders first. On failure the old file (if any) is left as it
// was and `error`, when given, receives the save file's error text.
bool writeUtf8Atomic(const QString &path, const QByteArray &bytes, QString *error);

} // namespace qv::agent
