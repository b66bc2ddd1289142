// Feeds arbitrary bytes to the session reader, as a session file picked by
// the user or named in an agent command would be. Whatever reads must write
// back to bytes that read again to the same document, and the report and
// script generators must take it.

#include "reportgenerator.h"
#include "savedanalysissession.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The written document without an empty "plannedActions" object: a map that
// holds only NoAction entries is written as one and read back as no map.
QJsonObject comparable(const QByteArray &written)
{
    QJsonObject root = QJsonDocument::fromJson(written).object();
    if (root.value(QLatin1String("plannedActions")).toObject().isEmpty())
        root.remove(QLatin1String("plannedActions"));
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<qv::SavedAnalysisSession> session = qv::SavedAnalysisSession::fromJson(bytes, &error);
    if (!session) {
        if (error.isEmpty())
            std::abort(); // a failure always says why
        return 0;
    }

    const QByteArray written = session->toJson();
    const std::optional<qv::SavedAnalysisSession> again = qv::SavedAnalysisSession::fromJson(written, &error);
    if (!again || again->matches.size() != session->matches.size()
        || again->scannedNodesA.size() != session->scannedNodesA.size()
        || again->scannedNodesB.size() != session->scannedNodesB.size()
        || again->summary.has_value() != session->summary.has_value())
        std::abort();
    if (comparable(again->toJson()) != comparable(written))
        std::abort();

    const qv::AnalysisSummary summary = session->summary.value_or(qv::AnalysisSummary{});
    const QString report = qv::ReportGenerator::generateMarkdownReport(session->mode, session->folderAPath,
                                                                       session->folderBPath, summary, session->matches);
    const QString bash = qv::ReportGenerator::generateStagedActionsScript(
        session->mode, session->folderAPath, session->folderBPath, session->matches, session->plannedActions,
        qv::ScriptFormat::BashRsync);
    const QString powerShell = qv::ReportGenerator::generateStagedActionsScript(
        session->mode, session->folderAPath, session->folderBPath, session->matches, session->plannedActions,
        qv::ScriptFormat::PowerShellRobocopy);
    if (report.isEmpty() || bash.isEmpty() || powerShell.isEmpty())
        std::abort();
    return 0;
}
