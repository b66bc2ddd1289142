// Placeholder handlers that answer with a runtime error until the real ones
// are written; this file is removed when they arrive.

#include "commandhandlers.h"

namespace qv::agent {

namespace {

CommandResult notAvailable(const char *name)
{
    return CommandResult::failure(ExitCode::RuntimeError, QStringLiteral("NOT_IMPLEMENTED"),
                                  QStringLiteral("Command '%1' is not available in this build.")
                                      .arg(QLatin1StringView(name)));
}

} // namespace

CommandResult handleScanSingle(const QJsonObject &, const ExecutionOptions &)
{
    return notAvailable("scan_single");
}

CommandResult handleScanCompare(const QJsonObject &, const ExecutionOptions &)
{
    return notAvailable("scan_compare");
}

} // namespace qv::agent
