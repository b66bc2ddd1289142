#pragma once

// The one writer of every file the programs produce (sessions, reports,
// scripts): a file is either replaced whole or left exactly as it was.

#include <QByteArray>
#include <QString>

namespace qv {

// True when `path` names nothing yet or a regular file (links followed): the
// only targets a write may replace. A device, a FIFO, a socket or a folder is
// never swapped for a regular file.
bool isReplaceableTarget(const QString &path);

// The refusal of a target that is not replaceable, naming it.
QString notRegularFileText(const QString &path);

// Replaces the file at `path` with `bytes` in one rename. Every write, the
// flush to the disk and the rename are checked; on any failure the temporary
// file is removed, the file that was there stays untouched, and `error`, when
// given, receives the system's reason. Missing parent folders are not made.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

} // namespace qv
