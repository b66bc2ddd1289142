#pragma once

// Matches and script files for the tests of the staged-actions scripts.

#include "reportgenerator.h"

#include <QFile>
#include <QString>

// A match of the folders at `pathA` and `pathB`, named after their last
// segments.
inline qv::FolderMatch stagedMatch(const QString &pathA, const QString &pathB,
                                   qv::MatchCategory category = qv::MatchCategory::ExactDuplicate)
{
    qv::FolderMatch match;
    match.category = category;
    match.folderA.path = pathA;
    match.folderA.name = pathA.section(QLatin1Char('/'), -1);
    match.folderB.path = pathB;
    match.folderB.name = pathB.section(QLatin1Char('/'), -1);
    return match;
}

// Writes the bash `script` to `path` as the programs store it; false when it
// cannot.
inline bool writeBashScript(const QString &path, const QString &script)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = qv::ReportGenerator::scriptFileBytes(script, qv::ScriptFormat::BashRsync);
    return file.write(bytes) == bytes.size() && file.flush();
}
