#pragma once

// The six agent command handlers. Each receives an argument object that has
// already passed its command's input schema, and options in which the
// dry-run and confirmation switches are merged.

#include "commandregistry.h"

namespace qv::agent {

CommandResult handleScanSingle(const QJsonObject &args, const ExecutionOptions &options);
CommandResult handleScanCompare(const QJsonObject &args, const ExecutionOptions &options);
CommandResult handleSessionInspect(const QJsonObject &args, const ExecutionOptions &options);
CommandResult handleReportExport(const QJsonObject &args, const ExecutionOptions &options);
CommandResult handlePlanScript(const QJsonObject &args, const ExecutionOptions &options);
CommandResult handleSessionDelete(const QJsonObject &args, const ExecutionOptions &options);

} // namespace qv::agent
