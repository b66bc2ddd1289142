#pragma once

// Texts for people made from an analysis: the Markdown report and the
// reviewable script of the staged actions. Neither runs nor writes anything.

#include "analysisrecords.h"
#include "scriptquoting.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace qv {

// A staged-actions script and the totals its header states, which count only
// what the script carries out.
struct StagedActionsScript {
    QString text;
    int deletions = 0;
    int synchronizations = 0;
    qint64 reclaimedBytes = 0;
};

class ReportGenerator {
public:
    ReportGenerator() = delete;

    static QString generateMarkdownReport(AnalysisMode mode, const QString &folderAPath,
                                          const QString &folderBPath, const AnalysisSummary &summary,
                                          const QList<FolderMatch> &matches);

    // Synchronisations first, then deletions, each deletion behind a check,
    // made when the script runs, that the kept folder is still there and
    // still holds what the match says. A staged action whose folders may not
    // be named (stagedActionLeftOutReason, with the analysed roots
    // `folderAPath` and `folderBPath`) is left out with a comment saying why
    // and is not counted.
    static StagedActionsScript buildStagedActionsScript(AnalysisMode mode, const QString &folderAPath,
                                                        const QString &folderBPath,
                                                        const QList<FolderMatch> &matches,
                                                        const QHash<QUuid, FolderActionChoice> &plannedActions,
                                                        ScriptFormat format);
    // The text of buildStagedActionsScript.
    static QString generateStagedActionsScript(AnalysisMode mode, const QString &folderAPath,
                                               const QString &folderBPath, const QList<FolderMatch> &matches,
                                               const QHash<QUuid, FolderActionChoice> &plannedActions,
                                               ScriptFormat format);

    // The bytes to store a generated script under: UTF-8, and for PowerShell
    // with a byte-order mark, without which Windows PowerShell 5.1 reads the
    // file in the ANSI code page and mangles non-ASCII paths.
    static QByteArray scriptFileBytes(const QString &script, ScriptFormat format);
};

} // namespace qv
