#include "reportgenerator.h"

#include "saturatingmath.h"

#include "platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QtNumeric>

#include <cmath>
#include <limits>

namespace qv {

namespace {

// Every template below is filled in one pass (multi-argument arg), so a path
// or name holding "%1" is never taken for a placeholder.

QString number(qint64 value)
{
    return QString::number(value);
}

QString sizeText(qint64 bytes)
{
    return platform::formatFileSize(bytes);
}

QString categoryLabel(MatchCategory category, AnalysisMode mode)
{
    const bool single = mode == AnalysisMode::SingleVolume;
    switch (category) {
    case MatchCategory::ExactDuplicate:
        return QStringLiteral("Exact Duplicate");
    case MatchCategory::SourceBIsSuperset:
        return single ? QStringLiteral("Folder B More Up-to-Date") : QStringLiteral("Drive B More Up-to-Date");
    case MatchCategory::SourceAIsSuperset:
        return single ? QStringLiteral("Folder A More Up-to-Date") : QStringLiteral("Drive A More Up-to-Date");
    default:
        return QStringLiteral("Diverged / Modified");
    }
}

QString scopeLabel(MatchScope scope)
{
    switch (scope) {
    case MatchScope::InternalB:
        return QStringLiteral("Internal in Source B");
    case MatchScope::InternalA:
        return QStringLiteral("Internal in Source A");
    default:
        return QStringLiteral("Cross-Volume (A \u27F7 B)");
    }
}

QString percentText(double score)
{
    // std::round takes halves away from zero; adding 0.0 turns -0 into 0.
    const double percent = std::round(score * 100.0) + 0.0;
    return QStringLiteral("%1%").arg(QString::number(percent, 'f', 0));
}

QString volumeLine(const QString &label, const QString &path, qint64 bytes, int files)
{
    return QStringLiteral("- **%1**: `%2` (%3, %4 files)").arg(label, path, sizeText(bytes), number(files));
}

} // namespace

QString ReportGenerator::generateMarkdownReport(AnalysisMode mode, const QString &folderAPath,
                                                const QString &folderBPath, const AnalysisSummary &summary,
                                                const QList<FolderMatch> &matches)
{
    const bool single = mode == AnalysisMode::SingleVolume;
    QStringList lines;
    lines << QStringLiteral("# Quorvel Report") << QString();
    lines << QStringLiteral("- **Date**: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    lines << QStringLiteral("- **Mode**: %1")
                 .arg(single ? QStringLiteral("Analyze Single Volume") : QStringLiteral("Compare Two Volumes"));
    if (single) {
        lines << volumeLine(QStringLiteral("Volume / Folder"), folderAPath, summary.bytesScannedA,
                            summary.filesScannedA);
    } else {
        lines << volumeLine(QStringLiteral("Source A"), folderAPath, summary.bytesScannedA, summary.filesScannedA);
        lines << volumeLine(QStringLiteral("Source B"), folderBPath, summary.bytesScannedB, summary.filesScannedB);
    }
    // QString::number ignores the locale: the decimal point is always a full stop.
    lines << QStringLiteral("- **Analysis Duration**: %1s").arg(QString::number(summary.durationSeconds, 'f', 1))
          << QString();

    lines << QStringLiteral("## Summary") << QString();
    lines << QStringLiteral("- **Exact Duplicates**: %1").arg(number(summary.exactDuplicatesCount));
    lines << QStringLiteral("- **Drive B More Up-to-Date (Supersets)**: %1").arg(number(summary.sourceBSupersetCount));
    lines << QStringLiteral("- **Drive A More Up-to-Date (Supersets)**: %1").arg(number(summary.sourceASupersetCount));
    lines << QStringLiteral("- **Diverged / Modified**: %1").arg(number(summary.divergedCount));
    lines << QStringLiteral("- **Potential Reclaimable Storage**: %1").arg(sizeText(summary.potentialReclaimableBytes))
          << QString();

    lines << QStringLiteral("## Detailed Matches (%1)").arg(number(matches.size())) << QString();

    qsizetype index = 0;
    for (const FolderMatch &match : matches) {
        ++index;
        lines << QStringLiteral("### %1. [%2] %3 <-> %4")
                     .arg(number(index), categoryLabel(match.category, mode), match.folderA.name, match.folderB.name)
              << QString();
        lines << QStringLiteral("- **Scope**: %1").arg(scopeLabel(match.scope));
        lines << QStringLiteral("- **Folder A**: `%1`").arg(match.folderA.path);
        lines << QStringLiteral("- **Folder B**: `%1`").arg(match.folderB.path);
        lines << QStringLiteral("- **Similarity**: %1").arg(percentText(match.similarityScore));
        lines << QStringLiteral("- **Common Files**: %1 (%2)")
                     .arg(number(match.commonFilesCount), sizeText(match.commonByteSize));
        if (match.onlyInAFilesCount > 0) {
            lines << QStringLiteral("- **Only in A**: %1 files (%2)")
                         .arg(number(match.onlyInAFilesCount), sizeText(match.onlyInAByteSize));
        }
        if (match.onlyInBFilesCount > 0) {
            lines << QStringLiteral("- **Only in B**: %1 files (%2)")
                         .arg(number(match.onlyInBFilesCount), sizeText(match.onlyInBByteSize));
        }
        if (match.modifiedFilesCount > 0)
            lines << QStringLiteral("- **Modified Files**: %1").arg(number(match.modifiedFilesCount));
        lines << QString();
    }

    // Every line, the last one included, ends with a line feed.
    QString report = lines.join(QLatin1Char('\n'));
    report += QLatin1Char('\n');
    return report;
}

QString escapeBashDoubleQuoted(QString text)
{
    // Backslashes first, so that the backslashes added after are not doubled.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('$'), QLatin1String("\\$"));
    text.replace(QLatin1Char('`'), QLatin1String("\\`"));
    return text;
}

namespace {

QString powerShellSingleQuoted(const QString &path)
{
    QString text = QDir::toNativeSeparators(path);
    QString quoted;
    quoted.reserve(text.size() + 8);
    for (const QChar c : std::as_const(text)) {
        quoted += c;
        // PowerShell ends a single-quoted string at any of these; doubling keeps it literal.
        if (c == u'\'' || c == u'\u2018' || c == u'\u2019' || c == u'\u201A' || c == u'\u201B')
            quoted += c;
    }
    return quoted;
}

QString commentName(QString name)
{
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return name;
}

const QString &equalsRule()
{
    static const QString rule = QStringLiteral("# ") + QString(78, QLatin1Char('='));
    return rule;
}

const QString &hyphenRule()
{
    static const QString rule = QStringLiteral("# ") + QString(78, QLatin1Char('-'));
    return rule;
}

bool isSync(FolderActionChoice action)
{
    return action == FolderActionChoice::SyncAToB || action == FolderActionChoice::SyncBToA;
}

bool isDeletion(FolderActionChoice action)
{
    return action == FolderActionChoice::KeepADeleteB || action == FolderActionChoice::KeepBDeleteA;
}

// An empty or relative path would make rsync read "/" or rm act wherever the
// script happens to run, so such a match never reaches a command.
bool hasAbsoluteFolders(const FolderMatch &match)
{
    return QDir::isAbsolutePath(match.folderA.path) && QDir::isAbsolutePath(match.folderB.path);
}

QStringList deletionBlock(const QString &comment, const QString &target, bool bash)
{
    if (bash) {
        return {comment, QStringLiteral("echo \"--> Deleting duplicate: %1\"").arg(target),
                QStringLiteral("rm -rf \"%1\"").arg(target)};
    }
    return {comment, QStringLiteral("Write-Host '--> Deleting duplicate: %1'").arg(target),
            QStringLiteral("Remove-Item -LiteralPath '%1' -Recurse -Force").arg(target)};
}

QStringList syncBlock(const QString &comment, const QString &from, const QString &to, bool bash)
{
    if (bash) {
        return {comment, QStringLiteral("echo \"--> Syncing: %1 -> %2\"").arg(from, to),
                QStringLiteral("rsync -avh --update \"%1/\" \"%2/\"").arg(from, to)};
    }
    return {comment, QStringLiteral("Write-Host '--> Syncing: %1 -> %2'").arg(from, to),
            QStringLiteral("robocopy '%1' '%2' /E /XO /COPY:DAT /R:2 /W:2 /MT").arg(from, to),
            QStringLiteral("if ($LASTEXITCODE -ge 8) { throw \"Robocopy failed with code $LASTEXITCODE\" }")};
}

// The comment lines are the same in both formats; only the path forms and
// the commands differ.
QStringList actionBlock(const FolderMatch &match, FolderActionChoice action, bool bash)
{
    const QString a = bash ? escapeBashDoubleQuoted(match.folderA.path) : powerShellSingleQuoted(match.folderA.path);
    const QString b = bash ? escapeBashDoubleQuoted(match.folderB.path) : powerShellSingleQuoted(match.folderB.path);
    switch (action) {
    case FolderActionChoice::KeepADeleteB:
        return deletionBlock(QStringLiteral("# Keep A, Delete redundant B: %1 (reclaims %2)")
                                 .arg(commentName(match.folderB.name), sizeText(match.folderB.totalByteSize)),
                             b, bash);
    case FolderActionChoice::KeepBDeleteA:
        return deletionBlock(QStringLiteral("# Keep B, Delete redundant A: %1 (reclaims %2)")
                                 .arg(commentName(match.folderA.name), sizeText(match.folderA.totalByteSize)),
                             a, bash);
    case FolderActionChoice::SyncAToB:
        return syncBlock(QStringLiteral("# Update B from A: %1 (%2 unique files)")
                             .arg(commentName(match.folderA.name), number(match.onlyInAFilesCount)),
                         a, b, bash);
    case FolderActionChoice::SyncBToA:
        return syncBlock(QStringLiteral("# Update A from B: %1 (%2 unique files)")
                             .arg(commentName(match.folderB.name), number(match.onlyInBFilesCount)),
                         b, a, bash);
    default:
        return {};
    }
}

} // namespace

QString ReportGenerator::generateStagedActionsScript(AnalysisMode mode, const QList<FolderMatch> &matches,
                                                     const QHash<QUuid, FolderActionChoice> &plannedActions,
                                                     ScriptFormat format)
{
    const bool bash = format == ScriptFormat::BashRsync;
    int deletions = 0;
    int synchronizations = 0;
    qint64 reclaimedBytes = 0;
    QStringList syncLines;
    QStringList cleanupLines;

    for (const FolderMatch &match : matches) {
        const FolderActionChoice action = plannedActions.value(match.id, FolderActionChoice::NoAction);
        if (!isSync(action) && !isDeletion(action))
            continue;
        QStringList &target = isSync(action) ? syncLines : cleanupLines;
        if (!hasAbsoluteFolders(match)) {
            target << QStringLiteral("# Skipped match %1 (%2): its folder paths are not both absolute")
                          .arg(match.id.toString(QUuid::WithoutBraces), folderActionChoiceText(action))
                   << QString();
            continue;
        }
        if (action == FolderActionChoice::KeepADeleteB) {
            ++deletions;
            reclaimedBytes = addByteSizes(reclaimedBytes, match.folderB.totalByteSize);
        } else if (action == FolderActionChoice::KeepBDeleteA) {
            ++deletions;
            reclaimedBytes = addByteSizes(reclaimedBytes, match.folderA.totalByteSize);
        } else {
            ++synchronizations;
        }
        target << actionBlock(match, action, bash) << QString();
    }

    const QStringList information{
        QStringLiteral("# Generated on: %1").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
        QStringLiteral("# Mode: %1")
            .arg(mode == AnalysisMode::SingleVolume ? QStringLiteral("Single Volume Duplicate Cleanup")
                                                     : QStringLiteral("Dual Drive Synchronization")),
        QStringLiteral("# Staged Deletions: %1").arg(number(deletions)),
        QStringLiteral("# Staged Synchronizations: %1").arg(number(synchronizations)),
        QStringLiteral("# Estimated Space Reclaimed: %1").arg(sizeText(reclaimedBytes)),
    };

    QStringList lines;
    if (bash) {
        lines << QStringLiteral("#!/usr/bin/env bash") << equalsRule() << QStringLiteral("# Quorvel Staged Actions Plan")
              << information << equalsRule() << QString() << QStringLiteral("set -euo pipefail") << QString()
              << QStringLiteral("echo \"Starting execution of Quorvel staged actions...\"") << QString();
    } else {
        lines << equalsRule() << QStringLiteral("# Quorvel Staged Actions Plan (PowerShell)") << information
              << equalsRule() << QString() << QStringLiteral("$ErrorActionPreference = 'Stop'")
              << QStringLiteral("Write-Host 'Starting execution of Quorvel staged actions...'") << QString();
    }

    if (!syncLines.isEmpty()) {
        if (bash)
            lines << hyphenRule() << QStringLiteral("# PHASE 1: SYNCHRONIZATION OPERATIONS") << hyphenRule();
        else
            lines << QStringLiteral("# PHASE 1: SYNCHRONIZATION OPERATIONS");
        lines << syncLines;
    }
    if (!cleanupLines.isEmpty()) {
        if (bash)
            lines << hyphenRule() << QStringLiteral("# PHASE 2: REDUNDANT CLEANUP OPERATIONS") << hyphenRule();
        else
            lines << QStringLiteral("# PHASE 2: REDUNDANT CLEANUP OPERATIONS");
        lines << cleanupLines;
    }

    lines << (bash ? QStringLiteral("echo \"All staged actions completed successfully!\"")
                   : QStringLiteral("Write-Host 'All staged actions completed successfully!'"));
    return lines.join(QLatin1Char('\n'));
}

QByteArray ReportGenerator::scriptFileBytes(const QString &script, ScriptFormat format)
{
    QByteArray bytes = script.toUtf8();
    if (format != ScriptFormat::BashRsync)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

} // namespace qv
