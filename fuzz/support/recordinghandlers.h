#pragma once

// Stand-in command handlers for the fuzz targets: each records the command
// name and its arguments and succeeds, without touching the disk.

#include "commandregistry.h"

#include <QJsonObject>
#include <QString>

namespace qv::agent::fuzzing {

struct RecordedCall {
    QString command;
    QJsonObject args;
    bool dryRun = false;
    bool confirmed = false;
};

// The calls since the last reset.
const QList<RecordedCall> &recordedCalls();
void resetRecordedCalls();

} // namespace qv::agent::fuzzing
