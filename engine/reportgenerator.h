#pragma once

// Texts for people made from an analysis: the Markdown report and the
// reviewable script of the staged actions. Neither runs nor writes anything.

#include "analysisrecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace qv {

class ReportGenerator {
public:
    ReportGenerator() = delete;

    static QString generateMarkdownReport(AnalysisMode mode, const QString &folderAPath,
                                          const QString &folderBPath, const AnalysisSummary &summary,
                                          const QList<FolderMatch> &matches);

    // Synchronisations first, then deletions. A staged match whose folder paths
    // are not both absolute is left out with a comment saying so.
    static QString generateStagedActionsScript(AnalysisMode mode, const QList<FolderMatch> &matches,
                                               const QHash<QUuid, FolderActionChoice> &plannedActions,
                                               ScriptFormat format);

    // The bytes to store a generated script under: UTF-8, and for PowerShell
    // with a byte-order mark, without which Windows PowerShell 5.1 reads the
    // file in the ANSI code page and mangles non-ASCII paths.
    static QByteArray scriptFileBytes(const QString &script, ScriptFormat format);
};

// Makes `text` safe between double quotes in bash: backslash, double quote,
// dollar sign and backtick each get a backslash in front.
QString escapeBashDoubleQuoted(QString text);

} // namespace qv
