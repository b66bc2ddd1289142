/*
 * Implements the command handlers so that each call is only noted and answered with success. Every
 * handler passes its fixed command name to one helper, which appends the arguments and the dry-run
 * and confirmed flags to a single shared list. A fuzz target runs commands, reads the list and
 * then resets it; without the reset, calls from earlier inputs would be checked again.
 */
#include "recordinghandlers.h"

#include "commandhandlers.h"

namespace qv::agent {

namespace fuzzing {

namespace {

QList<RecordedCall> &calls()
{
    static QList<RecordedCall> list;
    return list;
}

CommandResult record(const char *command, const QJsonObject &args, const ExecutionOptions &options)
{
    calls().append(RecordedCall{QLatin1StringView(command), args, options.dryRun, options.confirmed});
    return CommandResult::success(QJsonObject{{QStringLiteral("recorded"), QLatin1StringView(command)},
                                              {QStringLiteral("args"), args}});
}

} // namespace

// The reference is to the live list, so a later call or a reset changes what the holder sees.
const QList<RecordedCall> &recordedCalls()
{
    return calls();
}

void resetRecordedCalls()
{
    calls().clear();
}

} // namespace fuzzing

CommandResult handleScanSingle(const QJsonObject &args, const ExecutionOptions &options)
{
    return fuzzing::record("scan_single", args, options);
}

CommandResult handleScanCompare(const QJsonObject &args, const ExecutionOptions &options)
{
    return fuzzing::record("scan_compare", args, options);
}

CommandResult handleSessionInspect(const QJsonObject &args, const ExecutionOptions &options)
{
    return fuzzing::record("session_inspect", args, options);
}

CommandResult handleReportExport(const QJsonObject &args, const ExecutionOptions &options)
{
    return fuzzing::record("report_export", args, options);
}

CommandResult handlePlanScript(const QJsonObject &args, const ExecutionOptions &options)
{
    return fuzzing::record("plan_script", args, options);
}

CommandResult handleSessionDelete(const QJsonObject &args, const ExecutionOptions &options)
{
    return fuzzing::record("session_delete", args, options);
}

} // namespace qv::agent
