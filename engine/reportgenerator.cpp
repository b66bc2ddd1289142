/*
 * Turns a finished analysis into one Markdown text: a header with mode and sources, a summary,
 * then one section per match in list order. Small helpers turn sizes, scores and enumerators into
 * text; the generator collects lines and joins them once at the end. The figures are printed as
 * handed in and are not recomputed from the matches, so summary and list agree only if the caller
 * keeps them in step. No state is kept between calls.
 */
#include "reportgenerator.h"

#include "platform/platform.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace qv {

namespace {

// Every template below is filled in one pass (multi-argument arg), so a path
// or name holding "%1" is never taken for a placeholder.

QString number(qint64 value)
{
    // Plain digits without group separators, whatever the locale.
    return QString::number(value);
}

// Unit and rounding are decided by the platform layer, so sizes need no second formatting here.
QString sizeText(qint64 bytes)
{
    return platform::formatFileSize(bytes);
}

// In single-volume mode both sides are folders of one volume, so the superset labels say "Folder"
// instead of "Drive". A value outside the enumeration takes the default branch and reads as
// diverged.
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

// Cross-volume is the default branch, so a value outside the enumeration reads as that too.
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

// A score of 0.856 becomes 85.6, rounds to 86 and prints as "86%"; 0.996 already prints as "100%",
// so the text does not prove that two folders are equal. The last percent sign in the template has
// no digit after it, so arg leaves it alone.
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
    // An empty entry becomes a blank line once the list is joined; it sets headings, lists and
    // match sections apart.
    lines << QStringLiteral("# Quorvel Report") << QString();
    lines << QStringLiteral("- **Date**: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    lines << QStringLiteral("- **Mode**: %1")
                 .arg(single ? QStringLiteral("Analyze Single Volume") : QStringLiteral("Compare Two Volumes"));
    // A single-volume analysis has only an A side here: `folderBPath` and the B totals are not
    // printed.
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
        // Raised before use, so the headings count from 1.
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
        // The optional lines depend on the file count, not on the bytes: a side with two empty
        // files still gets its line.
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

} // namespace qv
