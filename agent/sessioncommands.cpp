// The four commands that work on a saved session file without scanning:
// session_inspect, report_export, plan_script and session_delete.

#include "commandhandlers.h"
#include "commandregistry.h"
#include "resultpaging.h"

#include "atomicfilewriter.h"
#include "reportgenerator.h"
#include "savedanalysissession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <variant>

namespace qv::agent {

namespace {

const QString kSessionExtension = QStringLiteral(".qvsession");

// A loaded session, or the failure that stopped loading it.
using LoadOutcome = std::variant<SavedAnalysisSession, CommandResult>;

// Loads the session named by `sessionPath`; only session_inspect attaches
// hints to the two failures.
LoadOutcome loadSession(const QString &sessionPath, bool withHints)
{
    if (!QFileInfo::exists(sessionPath)) {
        return CommandResult::failure(
            ExitCode::NotFound, QStringLiteral("SESSION_NOT_FOUND"),
            QStringLiteral("Session file not found: %1").arg(sessionPath),
            withHints ? QStringLiteral("Pass a valid path to an existing .qvsession file.") : QString());
    }
    QString error;
    std::optional<SavedAnalysisSession> session = SavedAnalysisSession::loadFromFile(sessionPath, &error);
    if (!session) {
        return CommandResult::failure(
            ExitCode::InvalidUsage, QStringLiteral("INVALID_SESSION"),
            QStringLiteral("Could not parse session file: %1").arg(error),
            withHints ? QStringLiteral("Verify the file is a valid Quorvel JSON session.") : QString());
    }
    return std::move(*session);
}

// Writing a report or script over the session it was made from would destroy
// the saved analysis, so such a target is refused before anything is written.
std::optional<CommandResult> refuseSessionAsTarget(const QString &sessionPath, const QString &outputPath)
{
    const QString session = QFileInfo(sessionPath).canonicalFilePath();
    const QString output = QFileInfo(outputPath).canonicalFilePath();
    if (session.isEmpty() || session != output)
        return std::nullopt;
    return CommandResult::failure(ExitCode::InvalidUsage, QStringLiteral("UNSAFE_TARGET"),
                                  QStringLiteral("Refusing to overwrite the session file: %1").arg(outputPath),
                                  {});
}

// Replaces the file at `path` with `bytes`, creating any missing parent
// folders first; a failed write leaves an existing file as it was.
bool writeUtf8Atomic(const QString &path, const QByteArray &bytes, QString *error)
{
    // A folder that cannot be made shows up as a failure of the write itself.
    const QString parent = QFileInfo(path).absolutePath();
    if (!parent.isEmpty())
        QDir().mkpath(parent);
    return writeFileAtomically(path, bytes, error);
}

// An existing output that is not a regular file (a device, a FIFO, a socket
// or a folder, links followed) is refused before anything is written, in a
// dry run too: a write there would replace it with a regular file.
std::optional<CommandResult> refuseNonRegularTarget(const QString &outputPath)
{
    if (isReplaceableTarget(outputPath))
        return std::nullopt;
    return CommandResult::failure(ExitCode::InvalidUsage, QStringLiteral("UNSAFE_TARGET"),
                                  QStringLiteral("Refusing to write to a non-regular file: %1").arg(outputPath), {});
}

// The inputs of the two commands that write a file made from a session.
struct WriteInputs {
    QString outputPath;
    SavedAnalysisSession session;
};

// Loads the session and checks the target; both are examined before anything
// is generated or written.
std::variant<WriteInputs, CommandResult> loadForWriting(const QJsonObject &args)
{
    const QString sessionPath = args.value(QStringLiteral("session_path")).toString();
    const QString outputPath = QFileInfo(args.value(QStringLiteral("output_path")).toString()).absoluteFilePath();
    LoadOutcome loaded = loadSession(sessionPath, false);
    if (auto *failure = std::get_if<CommandResult>(&loaded))
        return *failure;
    if (auto refusal = refuseSessionAsTarget(sessionPath, outputPath))
        return *refusal;
    if (auto refusal = refuseNonRegularTarget(outputPath))
        return *refusal;
    return WriteInputs{outputPath, std::move(std::get<SavedAnalysisSession>(loaded))};
}

// Completes `result` (which already holds the command's own keys) with the
// written or would-be-written byte count, writing the file unless this is a
// dry run. `failureText` is the message template of a failed write.
CommandResult finishWrite(QJsonObject result, const QString &outputPath, const QByteArray &bytes, bool dryRun,
                          const QString &failureText)
{
    result.insert(QStringLiteral("dry_run"), dryRun);
    result.insert(QStringLiteral("output_path"), outputPath);
    if (dryRun) {
        result.insert(QStringLiteral("bytes_written"), 0);
        result.insert(QStringLiteral("would_write_bytes"), qint64(bytes.size()));
        return CommandResult::success(result);
    }
    QString error;
    if (!writeUtf8Atomic(outputPath, bytes, &error)) {
        return CommandResult::failure(ExitCode::RuntimeError, QStringLiteral("WRITE_FAILED"),
                                      failureText.arg(error), {});
    }
    result.insert(QStringLiteral("bytes_written"), qint64(bytes.size()));
    return CommandResult::success(result);
}

AnalysisSummary summaryInUse(const SavedAnalysisSession &session)
{
    return session.summary.value_or(AnalysisSummary{});
}

} // namespace

CommandResult handleSessionInspect(const QJsonObject &args, const ExecutionOptions &options)
{
    const PageWindow window = resolvePagination(options);
    if (!window.ok) {
        return CommandResult::failure(ExitCode::InvalidUsage, QStringLiteral("INVALID_PAGINATION"), window.error,
                                      QStringLiteral("Use positive --limit and non-negative integer --cursor."));
    }

    const QString sessionPath = args.value(QStringLiteral("session_path")).toString();
    LoadOutcome loaded = loadSession(sessionPath, true);
    if (auto *failure = std::get_if<CommandResult>(&loaded))
        return *failure;
    const SavedAnalysisSession &session = std::get<SavedAnalysisSession>(loaded);

    const QString category = args.value(QStringLiteral("category")).toString();
    QList<FolderMatch> matches;
    if (category.isEmpty()) {
        matches = session.matches;
    } else {
        const std::optional<MatchCategory> wanted = matchCategoryFromText(category);
        for (const FolderMatch &match : session.matches) {
            if (wanted && match.category == *wanted)
                matches.append(match);
        }
    }

    QJsonObject result;
    result.insert(QStringLiteral("session_path"), QFileInfo(sessionPath).absoluteFilePath());
    result.insert(QStringLiteral("version"), session.version);
    result.insert(QStringLiteral("created_at"), session.createdAt.toUTC().toString(Qt::ISODate));
    result.insert(QStringLiteral("mode"), session.mode == AnalysisMode::SingleVolume
                                              ? QStringLiteral("singleVolume")
                                              : QStringLiteral("dualVolume"));
    result.insert(QStringLiteral("folder_a"), session.folderAPath);
    result.insert(QStringLiteral("folder_b"), session.folderBPath);
    result.insert(QStringLiteral("planned_actions_count"), qint64(session.plannedActions.size()));
    result.insert(QStringLiteral("summary"), summaryToCompactJson(summaryInUse(session)));
    appendPaginatedMatches(result, matches, window);
    return CommandResult::success(result);
}

CommandResult handleReportExport(const QJsonObject &args, const ExecutionOptions &options)
{
    auto loaded = loadForWriting(args);
    if (auto *failure = std::get_if<CommandResult>(&loaded))
        return *failure;
    const auto &[outputPath, session] = std::get<WriteInputs>(loaded);

    const QByteArray bytes = ReportGenerator::generateMarkdownReport(session.mode, session.folderAPath,
                                                                     session.folderBPath, summaryInUse(session),
                                                                     session.matches)
                                 .toUtf8();
    QJsonObject result;
    result.insert(QStringLiteral("matches_count"), qint64(session.matches.size()));
    return finishWrite(result, outputPath, bytes, options.dryRun, QStringLiteral("Failed to write report: %1"));
}

CommandResult handlePlanScript(const QJsonObject &args, const ExecutionOptions &options)
{
    auto loaded = loadForWriting(args);
    if (auto *failure = std::get_if<CommandResult>(&loaded))
        return *failure;
    const auto &[outputPath, session] = std::get<WriteInputs>(loaded);

    const QString formatText = args.value(QStringLiteral("format")).toString(QStringLiteral("bash_rsync"));
    const ScriptFormat format = formatText == QLatin1String("powershell_robocopy") ? ScriptFormat::PowerShellRobocopy
                                                                                    : ScriptFormat::BashRsync;

    // The default rule works on a copy: the session itself is never changed.
    QHash<QUuid, FolderActionChoice> actions = session.plannedActions;
    const QString rule = args.value(QStringLiteral("auto_decide_duplicates")).toString(QStringLiteral("none"));
    std::optional<FolderActionChoice> choice;
    if (rule == QLatin1String("keep_a"))
        choice = FolderActionChoice::KeepADeleteB;
    else if (rule == QLatin1String("keep_b"))
        choice = FolderActionChoice::KeepBDeleteA;
    if (choice) {
        for (const FolderMatch &match : session.matches) {
            if (match.category == MatchCategory::ExactDuplicate
                && actions.value(match.id, FolderActionChoice::NoAction) == FolderActionChoice::NoAction) {
                actions.insert(match.id, *choice);
            }
        }
    }

    // The counts are the script's own: what it leaves out is not counted.
    const StagedActionsScript script = ReportGenerator::buildStagedActionsScript(
        session.mode, session.folderAPath, session.folderBPath, session.matches, actions, format);
    const QByteArray bytes = ReportGenerator::scriptFileBytes(script.text, format);

    QJsonObject result;
    result.insert(QStringLiteral("format"), formatText);
    result.insert(QStringLiteral("staged_deletions"), script.deletions);
    result.insert(QStringLiteral("staged_syncs"), script.synchronizations);
    result.insert(QStringLiteral("reclaimable_bytes"), script.reclaimedBytes);
    return finishWrite(result, outputPath, bytes, options.dryRun, QStringLiteral("Failed to write action script: %1"));
}

CommandResult handleSessionDelete(const QJsonObject &args, const ExecutionOptions &options)
{
    const QString sessionPath = args.value(QStringLiteral("session_path")).toString();
    if (!sessionPath.endsWith(kSessionExtension, Qt::CaseInsensitive)) {
        return CommandResult::failure(ExitCode::InvalidUsage, QStringLiteral("UNSAFE_TARGET"),
                                      QStringLiteral("Refusing to delete non-session file: %1").arg(sessionPath),
                                      QStringLiteral("session_delete only accepts .qvsession files."));
    }
    const QFileInfo info(sessionPath);
    if (!info.exists() || !info.isFile()) {
        return CommandResult::failure(ExitCode::NotFound, QStringLiteral("SESSION_NOT_FOUND"),
                                      QStringLiteral("Session file not found: %1").arg(sessionPath), {});
    }
    const qint64 size = info.size();
    const QString absolutePath = info.absoluteFilePath();

    QJsonObject result;
    result.insert(QStringLiteral("dry_run"), options.dryRun);
    result.insert(QStringLiteral("session_path"), absolutePath);
    if (options.dryRun) {
        result.insert(QStringLiteral("deleted"), false);
        result.insert(QStringLiteral("would_delete"), true);
        result.insert(QStringLiteral("freed_bytes"), 0);
        result.insert(QStringLiteral("would_free_bytes"), size);
        return CommandResult::success(result);
    }
    if (!QFile::remove(absolutePath)) {
        return CommandResult::failure(ExitCode::RuntimeError, QStringLiteral("DELETE_FAILED"),
                                      QStringLiteral("Failed to remove session file: %1").arg(absolutePath), {});
    }
    result.insert(QStringLiteral("deleted"), true);
    result.insert(QStringLiteral("freed_bytes"), size);
    return CommandResult::success(result);
}

} // namespace qv::agent
