/*
 * Compares generated Markdown reports with expected text: in full for one report of each mode, and
 * by single lines for rounding, locale and odd paths. Each test fills a summary and a few matches
 * by hand and passes them to the generator with a mode and the source paths. The time of
 * generation differs from run to run, so maskDate checks its form and replaces it before a full
 * comparison. Sizes are worded by the default QLocale, which the whole process shares; it is
 * therefore set before the first test and again after each one.
 */
#include "reportgenerator.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

using namespace qv;

namespace {

// The folder names are the last path segments: "/mnt/a/Backup/Docs copy" gives "Docs copy".
// Counts, sizes and score keep their defaults, which the expected reports show as zero.
FolderMatch makeMatch(MatchCategory category, MatchScope scope, const QString &pathA, const QString &pathB)
{
    FolderMatch match;
    match.category = category;
    match.scope = scope;
    match.folderA.path = pathA;
    match.folderA.name = pathA.section(QLatin1Char('/'), -1);
    match.folderB.path = pathB;
    match.folderB.name = pathB.section(QLatin1Char('/'), -1);
    return match;
}

// Replaces the date line's value by <DATE> after checking that it is an
// ISO 8601 time to the second.
QString maskDate(QString report)
{
    // The multiline option lets ^ and $ match at each line, not just at the ends of the report.
    // The zone suffix is optional, since Qt writes none for a local time.
    static const QRegularExpression dateLine(
        QStringLiteral("^- \\*\\*Date\\*\\*: (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)?)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = dateLine.match(report);
    // A malformed date leaves the report as it is, so the caller's comparison fails and shows the
    // text.
    if (!found.hasMatch())
        return report;
    // Replaces the first capture alone, so the label before it is still compared.
    report.replace(found.capturedStart(1), found.capturedLength(1), QStringLiteral("<DATE>"));
    return report;
}

} // namespace

class tst_ReportGenerator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test runs this after each test function and data row, even a failed one, so a locale set
    // inside a test cannot reach the next.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void dualVolumeReport()
    {
        AnalysisSummary summary;
        // Large enough to show that file counts are written without group separators.
        summary.filesScannedA = 1234567;
        summary.bytesScannedA = 1536;
        summary.filesScannedB = 12;
        // Expected as 2.5 MB, which fixes units of 1000: in steps of 1024 it would be 2.4.
        summary.bytesScannedB = 2500000;
        summary.durationSeconds = 12.34;
        // The totals come from the summary even though only two matches are listed.
        summary.exactDuplicatesCount = 5;
        summary.sourceBSupersetCount = 4;
        summary.sourceASupersetCount = 3;
        summary.divergedCount = 2;
        summary.potentialReclaimableBytes = 999;

        FolderMatch photos = makeMatch(MatchCategory::SourceBIsSuperset, MatchScope::CrossVolume,
                                       QStringLiteral("/mnt/a/Photos"), QStringLiteral("/mnt/b/Photos"));
        photos.similarityScore = 0.625;
        photos.commonFilesCount = 10;
        photos.commonByteSize = 1536;
        photos.onlyInBFilesCount = 3;
        photos.onlyInBByteSize = 3000;
        photos.onlyInAByteSize = 5000; // no files, so no line
        // Both folders lie in Source A, which a report on two volumes may list as well.
        FolderMatch docs = makeMatch(MatchCategory::Diverged, MatchScope::InternalA, QStringLiteral("/mnt/a/Docs"),
                                     QStringLiteral("/mnt/a/Backup/Docs copy"));
        // The common count stays 0 and its line is still expected, unlike the lines for files on
        // one side, which need a count above zero.
        docs.similarityScore = 0.125;
        docs.onlyInAFilesCount = 2;
        docs.onlyInAByteSize = 2000;
        // One file is still written as "1 files".
        docs.onlyInBFilesCount = 1;
        docs.onlyInBByteSize = 1000;
        // Gives the match a line for modified files; the first match leaves the count at zero and
        // has no such line.
        docs.modifiedFilesCount = 4;

        // Matches are numbered in list order, and the heading's total is the length of this list.
        const QString report = ReportGenerator::generateMarkdownReport(
            AnalysisMode::DualVolume, QStringLiteral("/mnt/a"), QStringLiteral("/mnt/b"), summary, {photos, docs});
        // Every line break and blank line in the raw string is compared, including the empty line
        // that ends the report. The arrow in the scope line is not ASCII, hence fromUtf8.
        const QString expected = QString::fromUtf8(R"(# Quorvel Report

- **Date**: <DATE>
- **Mode**: Compare Two Volumes
- **Source A**: `/mnt/a` (1.5 kB, 1234567 files)
- **Source B**: `/mnt/b` (2.5 MB, 12 files)
- **Analysis Duration**: 12.3s

## Summary

- **Exact Duplicates**: 5
- **Drive B More Up-to-Date (Supersets)**: 4
- **Drive A More Up-to-Date (Supersets)**: 3
- **Diverged / Modified**: 2
- **Potential Reclaimable Storage**: 999 bytes

## Detailed Matches (2)

### 1. [Drive B More Up-to-Date] Photos <-> Photos

- **Scope**: Cross-Volume (A ⟷ B)
- **Folder A**: `/mnt/a/Photos`
- **Folder B**: `/mnt/b/Photos`
- **Similarity**: 63%
- **Common Files**: 10 (1.5 kB)
- **Only in B**: 3 files (3.0 kB)

### 2. [Diverged / Modified] Docs <-> Docs copy

- **Scope**: Internal in Source A
- **Folder A**: `/mnt/a/Docs`
- **Folder B**: `/mnt/a/Backup/Docs copy`
- **Similarity**: 13%
- **Common Files**: 0 (0 bytes)
- **Only in A**: 2 files (2.0 kB)
- **Only in B**: 1 files (1.0 kB)
- **Modified Files**: 4

)");
        QCOMPARE(maskDate(report), expected);
    }

    // In this mode the match headings say "Folder A" and "Folder B", while the summary lines keep
    // "Drive". The summary counts stay 0 although four matches are listed, since they are not
    // counted from the list.
    void singleVolumeReport()
    {
        AnalysisSummary summary;
        summary.filesScannedB = 99; // Source B is not shown in this mode
        // The scope line follows the match and not the mode, so "Source B" appears here although
        // the report has a single source.
        FolderMatch newerB = makeMatch(MatchCategory::SourceBIsSuperset, MatchScope::InternalB,
                                       QStringLiteral("/data/x"), QStringLiteral("/data/y"));
        FolderMatch newerA = makeMatch(MatchCategory::SourceAIsSuperset, MatchScope::InternalA,
                                       QStringLiteral("/data/p"), QStringLiteral("/data/q"));
        newerA.similarityScore = 1.0;
        // Neither number is a named enumerator. The report falls back to "Diverged / Modified" for
        // the category and to "Cross-Volume" for the scope.
        FolderMatch odd = makeMatch(static_cast<MatchCategory>(9), static_cast<MatchScope>(7),
                                    QStringLiteral("/data/m"), QStringLiteral("/data/n"));
        FolderMatch exact = makeMatch(MatchCategory::ExactDuplicate, MatchScope::InternalA,
                                      QStringLiteral("/data/e"), QStringLiteral("/data/f"));

        // The second path must appear nowhere in the report, which the full comparison below
        // confirms.
        const QString report = ReportGenerator::generateMarkdownReport(
            AnalysisMode::SingleVolume, QStringLiteral("/data"), QStringLiteral("/ignored"), summary,
            {newerB, newerA, odd, exact});
        const QString expected = QString::fromUtf8(R"(# Quorvel Report

- **Date**: <DATE>
- **Mode**: Analyze Single Volume
- **Volume / Folder**: `/data` (0 bytes, 0 files)
- **Analysis Duration**: 0.0s

## Summary

- **Exact Duplicates**: 0
- **Drive B More Up-to-Date (Supersets)**: 0
- **Drive A More Up-to-Date (Supersets)**: 0
- **Diverged / Modified**: 0
- **Potential Reclaimable Storage**: 0 bytes

## Detailed Matches (4)

### 1. [Folder B More Up-to-Date] x <-> y

- **Scope**: Internal in Source B
- **Folder A**: `/data/x`
- **Folder B**: `/data/y`
- **Similarity**: 0%
- **Common Files**: 0 (0 bytes)

### 2. [Folder A More Up-to-Date] p <-> q

- **Scope**: Internal in Source A
- **Folder A**: `/data/p`
- **Folder B**: `/data/q`
- **Similarity**: 100%
- **Common Files**: 0 (0 bytes)

### 3. [Diverged / Modified] m <-> n

- **Scope**: Cross-Volume (A ⟷ B)
- **Folder A**: `/data/m`
- **Folder B**: `/data/n`
- **Similarity**: 0%
- **Common Files**: 0 (0 bytes)

### 4. [Exact Duplicate] e <-> f

- **Scope**: Internal in Source A
- **Folder A**: `/data/e`
- **Folder B**: `/data/f`
- **Similarity**: 0%
- **Common Files**: 0 (0 bytes)

)");
        QCOMPARE(maskDate(report), expected);
    }

    // The heading is written with a count of 0, and the blank line after it stays.
    void emptyMatchListEndsAfterTheHeading()
    {
        const QString report = ReportGenerator::generateMarkdownReport(
            AnalysisMode::DualVolume, QStringLiteral("/a"), QStringLiteral("/b"), AnalysisSummary{}, {});
        QVERIFY2(report.endsWith(QStringLiteral("- **Potential Reclaimable Storage**: 0 bytes\n\n"
                                                "## Detailed Matches (0)\n\n")),
                 qPrintable(report));
        QVERIFY(maskDate(report).contains(QStringLiteral("\n- **Date**: <DATE>\n")));
    }

    void numbers_data()
    {
        QTest::addColumn<double>("similarity");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("seconds");

        // Halves go away from zero: 12.5 gives 13 and 62.5 gives 63, where
        // rounding to even would give 12 and 62.
        QTest::newRow("eighth") << 0.125 << "13%" << 0.0 << "0.0s";
        QTest::newRow("five eighths") << 0.625 << "63%" << 3.0 << "3.0s";
        QTest::newRow("whole") << 1.0 << "100%" << 12.34 << "12.3s";
        // 59.96 rounds up to 60.0 and stays in seconds, with no carry into minutes.
        QTest::newRow("zero") << 0.0 << "0%" << 59.96 << "60.0s";
        // 99.4 goes down to 99: a match that is not complete is not shown as 100% here.
        QTest::newRow("below half") << 0.994 << "99%" << 0.04 << "0.0s";
        // -0.1 percent rounds to zero and must not keep its sign as "-0%".
        QTest::newRow("tiny negative") << -0.001 << "0%" << 1.0 << "1.0s";
    }

    void numbers()
    {
        QFETCH(double, similarity);
        QFETCH(QString, percent);
        QFETCH(double, duration);
        QFETCH(QString, seconds);

        AnalysisSummary summary;
        summary.durationSeconds = duration;
        FolderMatch match = makeMatch(MatchCategory::Diverged, MatchScope::CrossVolume, QStringLiteral("/a/x"),
                                      QStringLiteral("/b/x"));
        match.similarityScore = similarity;
        const QString report = ReportGenerator::generateMarkdownReport(AnalysisMode::DualVolume, QStringLiteral("/a"),
                                                                       QStringLiteral("/b"), summary, {match});
        // The label before and the line feed after pin the whole value, so "3%" could not pass for
        // "13%".
        QVERIFY2(report.contains(QStringLiteral("\n- **Similarity**: ") + percent + QLatin1Char('\n')),
                 qPrintable(report));
        // Two line feeds, because the duration is the last line before the summary heading.
        QVERIFY2(report.contains(QStringLiteral("\n- **Analysis Duration**: ") + seconds + QStringLiteral("\n\n")),
                 qPrintable(report));
    }

    void otherLocaleChangesOnlySizes()
    {
        // German writes a decimal comma and groups digits with points. Sizes take the comma, as in
        // "1,5 kB", while the duration keeps its point and the counts stay ungrouped: 1234567, not
        // 1.234.567. The cleanup after the test restores the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        AnalysisSummary summary;
        summary.filesScannedA = 1234567;
        summary.bytesScannedA = 1536;
        summary.durationSeconds = 2.5;
        summary.exactDuplicatesCount = 12345;
        FolderMatch match = makeMatch(MatchCategory::ExactDuplicate, MatchScope::CrossVolume, QStringLiteral("/a/x"),
                                      QStringLiteral("/b/x"));
        match.commonFilesCount = 23456;
        match.commonByteSize = 2500000;
        const QString report = ReportGenerator::generateMarkdownReport(AnalysisMode::DualVolume, QStringLiteral("/a"),
                                                                       QStringLiteral("/b"), summary, {match});
        QVERIFY2(report.contains(QStringLiteral("\n- **Source A**: `/a` (1,5 kB, 1234567 files)\n")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("\n- **Analysis Duration**: 2.5s\n")));
        QVERIFY(report.contains(QStringLiteral("\n- **Exact Duplicates**: 12345\n")));
        QVERIFY(report.contains(QStringLiteral("\n- **Common Files**: 23456 (2,5 MB)\n")));
    }

    // With chained QString::arg calls, a "%1" inside a path already inserted would be taken for a
    // placeholder and replaced by a later value. The paths and names here carry such marks, and
    // each must come out unchanged.
    void placeholdersInPathsStayAsTheyAre()
    {
        AnalysisSummary summary;
        summary.filesScannedA = 3;
        summary.bytesScannedA = 1536;
        summary.filesScannedB = 4;
        FolderMatch match = makeMatch(MatchCategory::ExactDuplicate, MatchScope::CrossVolume,
                                      QStringLiteral("/vol/%1/%3"), QStringLiteral("/vol/%2"));
        // Set apart from the path to bring in Markdown characters as well; the heading is expected
        // to show them unescaped.
        match.folderA.name = QStringLiteral("%4 `*[x]*`");
        match.onlyInAFilesCount = 5;
        match.onlyInAByteSize = 1500;

        const QString report = ReportGenerator::generateMarkdownReport(
            AnalysisMode::DualVolume, QStringLiteral("/src/%1 %2"), QStringLiteral("/dst/%3"), summary, {match});
        QVERIFY2(report.contains(QStringLiteral("\n- **Source A**: `/src/%1 %2` (1.5 kB, 3 files)\n")),
                 qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("\n- **Source B**: `/dst/%3` (0 bytes, 4 files)\n")));
        // The second name, "%2", comes from the last segment of its path.
        QVERIFY(report.contains(QStringLiteral("\n### 1. [Exact Duplicate] %4 `*[x]*` <-> %2\n\n")));
        QVERIFY(report.contains(QStringLiteral("\n- **Folder A**: `/vol/%1/%3`\n")));
        QVERIFY(report.contains(QStringLiteral("\n- **Only in A**: 5 files (1.5 kB)\n")));
    }
};

QTEST_GUILESS_MAIN(tst_ReportGenerator)
#include "tst_reportgenerator.moc"
