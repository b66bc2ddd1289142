// The two commands that analyse folders on demand: scan_single and
// scan_compare. They scan synchronously, compare, and answer with the summary
// and one page of matches; they never write anything.

#include "commandhandlers.h"
#include "commandregistry.h"
#include "resultpaging.h"

#include "comparisonengine.h"
#include "scannerengine.h"
#include "platform/platform.h"
#include "analysisthreadpool.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QtConcurrent>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qv::agent {

namespace {

// Shared by both commands through paginationFailure, whatever part of the paging was refused.
const QString kPaginationHint = QStringLiteral("Use positive --limit and non-negative integer --cursor.");

// The pool tasks of a parallel scan_compare: each scans one side, without
// forwarding the scanner's own progress.
ScanResult scanCompareSourceATask(const QString &root, const AnalyzerSettings &settings,
                                  const std::atomic<bool> &cancelled)
{
    return ScannerEngine::scan(root, settings, cancelled, {});
}

ScanResult scanCompareSourceBTask(const QString &root, const AnalyzerSettings &settings,
                                  const std::atomic<bool> &cancelled)
{
    return ScannerEngine::scan(root, settings, cancelled, {});
}

CommandResult paginationFailure(const PageWindow &window)
{
    return CommandResult::failure(ExitCode::InvalidUsage, QStringLiteral("INVALID_PAGINATION"),
                                  window.error, kPaginationHint);
}

// The scanner's own message wins; the fallback is used only when the scan failed without giving
// one.
CommandResult scanFailure(const ScanResult &scan, const QString &fallback)
{
    return CommandResult::failure(ExitCode::RuntimeError, QStringLiteral("SCAN_FAILED"),
                                  scan.errorMessage.isEmpty() ? fallback : scan.errorMessage, {});
}

bool isDirectory(const QString &path) { return platform::fileKindAt(path) == platform::FileKind::Directory; }

// The progress line that names the folders a scan could not read.
void reportUnreadFolders(const ScanResult &scan, const ExecutionOptions &options)
{
    // Unread folders do not fail a scan. They are mentioned only through the progress callback and
    // not in the result JSON, so a caller without a callback does not hear of them.
    if (options.progress && scan.unreadFolderCount > 0)
        options.progress(ScannerEngine::describeUnreadFolders(scan.unreadFolderCount, scan.firstUnreadFolderPaths));
}

// elapsed() counts whole milliseconds, so 1234 becomes 1.234.
double secondsOf(const QElapsedTimer &timer) { return double(timer.elapsed()) / 1000.0; }

// Keeps a command's working data until the process ends when the process
// ends after the command: freeing it would only delay the answer. It stays
// reachable, so it is no leak.
template <typename Data>
void keepUntilExitIfEnding(Data &data, const ExecutionOptions &options)
{
    // A process that goes on to run more commands must free the data as usual, or the kept vector
    // would grow with each scan.
    if (!options.processEndsAfterCommand)
        return;
    // The vector is created with new and never deleted, because a plain static vector would be
    // destroyed at exit and free everything after all. Pointers to void let it hold scans and
    // comparisons side by side.
    static auto *kept = new std::vector<std::shared_ptr<void>>();
    // This moves out of the caller's object, so it may be called only once the answer has been
    // built from it.
    kept->push_back(std::make_shared<Data>(std::move(data)));
}

// The answers carry counts only, so the matches need no example files.
ComparisonEngine countingEngine(const AnalyzerSettings &settings)
{
    ComparisonEngine engine(settings);
    engine.setKeepsExamples(false);
    return engine;
}

} // namespace

// Each call scans and compares from scratch, also when the cursor asks for a later page. Changes
// on disk between two calls can therefore shift the matches between pages.
CommandResult handleScanSingle(const QJsonObject &args, const ExecutionOptions &options)
{
    // Paging is checked before anything else, so a bad cursor fails at once and not after a long
    // scan.
    const PageWindow window = resolvePagination(options);
    if (!window.ok)
        return paginationFailure(window);

    const QString root = platform::absoluteCleanPath(args.value(QStringLiteral("path")).toString());
    if (!isDirectory(root)) {
        return CommandResult::failure(ExitCode::NotFound, QStringLiteral("PATH_NOT_FOUND"),
                                      QStringLiteral("Directory not found: %1").arg(root),
                                      QStringLiteral("Provide an existing directory path in 'path'."));
    }

    const AnalyzerSettings settings = parseSettings(args);
    // Nothing in this function sets the flag; it is there because the scan and the comparison take
    // one, and the command runs to its end.
    std::atomic<bool> cancelled{false};
    QElapsedTimer timer;
    timer.start();

    if (options.progress)
        options.progress(QStringLiteral("Scanning %1").arg(root));

    ScanResult scan = ScannerEngine::scan(root, settings, cancelled, {});
    if (!scan.success)
        return scanFailure(scan, QStringLiteral("Failed to scan directory."));
    // Reported only after the success check, so a failed scan answers with its error alone.
    reportUnreadFolders(scan, options);

    const ComparisonEngine engine = countingEngine(settings);
    // The time is read before the comparison begins, so the seconds passed in cover the scan
    // alone. The matches are scoped as internal to source A, since there is no second source.
    ComparisonResult comparison =
        engine.compareSingleVolume(scan.folders, secondsOf(timer), MatchScope::InternalA, &cancelled);

    QJsonObject result;
    result.insert(QStringLiteral("mode"), QStringLiteral("singleVolume"));
    result.insert(QStringLiteral("path"), root);
    result.insert(QStringLiteral("summary"), summaryToCompactJson(comparison.summary));
    appendPaginatedMatches(result, comparison.matches, window);
    // The result already holds its own copy of what it needs as JSON, so the working data can now
    // be given away.
    keepUntilExitIfEnding(comparison, options);
    keepUntilExitIfEnding(scan, options);
    return CommandResult::success(result);
}

// Runs in a fixed order: check the paging and both folders, scan both sides, compare, then build
// the page. A failure at one step returns before the next begins.
CommandResult handleScanCompare(const QJsonObject &args, const ExecutionOptions &options)
{
    const PageWindow window = resolvePagination(options);
    if (!window.ok)
        return paginationFailure(window);

    const QString rootA = platform::absoluteCleanPath(args.value(QStringLiteral("path_a")).toString());
    const QString rootB = platform::absoluteCleanPath(args.value(QStringLiteral("path_b")).toString());
    // A is checked before B, so when both folders are missing only A is named.
    if (!isDirectory(rootA)) {
        return CommandResult::failure(ExitCode::NotFound, QStringLiteral("PATH_NOT_FOUND"),
                                      QStringLiteral("Source A directory not found: %1").arg(rootA),
                                      QStringLiteral("Verify 'path_a' exists and is a directory."));
    }
    if (!isDirectory(rootB)) {
        return CommandResult::failure(ExitCode::NotFound, QStringLiteral("PATH_NOT_FOUND"),
                                      QStringLiteral("Source B directory not found: %1").arg(rootB),
                                      QStringLiteral("Verify 'path_b' exists and is a directory."));
    }

    const AnalyzerSettings settings = parseSettings(args);
    // A missing or non-boolean value counts as false.
    const bool includeIntraVolume = args.value(QStringLiteral("include_intra_volume")).toBool(false);
    const bool samePhysicalVolume = platform::arePathsOnSamePhysicalVolume(rootA, rootB);
    // Two scans of one physical volume would compete for the same device, so they run together
    // only on distinct volumes. The setting must allow it too; parseSettings does not read it from
    // the arguments, so it keeps its AnalyzerSettings default.
    const bool parallel = !samePhysicalVolume && settings.parallelDistinctVolumes;

    std::atomic<bool> cancelled{false};
    QElapsedTimer timer;
    timer.start();
    ScanResult scanA;
    ScanResult scanB;

    if (parallel) {
        if (options.progress)
            options.progress(QStringLiteral("Scanning A and B in parallel (distinct volumes)"));
        // Both tasks read the roots, settings and flag by reference; nothing
        // here changes them until both futures have delivered.
        QFuture<ScanResult> futureA = QtConcurrent::run(analysisThreadPool(), scanCompareSourceATask,
                                                        std::cref(rootA), std::cref(settings), std::cref(cancelled));
        // QtConcurrent::run copies plain arguments, and an atomic cannot be copied, hence the
        // reference wrappers. They also let both tasks watch the same flag.
        QFuture<ScanResult> futureB = QtConcurrent::run(analysisThreadPool(), scanCompareSourceBTask,
                                                        std::cref(rootB), std::cref(settings), std::cref(cancelled));
        // result() blocks until its task is done. Both are awaited before any failure is looked
        // at, since returning after A alone could leave the other task reading locals that no
        // longer exist.
        scanA = futureA.result();
        scanB = futureB.result();
    } else {
        if (options.progress)
            options.progress(QStringLiteral("Scanning A then B sequentially (same physical volume)"));
        scanA = ScannerEngine::scan(rootA, settings, cancelled, {});
        // When A has failed, B is not scanned and scanB stays as constructed. The check of A below
        // must therefore come before the check of B, or the answer would blame B for a scan that
        // never ran.
        if (scanA.success)
            scanB = ScannerEngine::scan(rootB, settings, cancelled, {});
    }

    if (!scanA.success)
        return scanFailure(scanA, QStringLiteral("Failed to scan Source A."));
    if (!scanB.success)
        return scanFailure(scanB, QStringLiteral("Failed to scan Source B."));
    reportUnreadFolders(scanA, options);
    reportUnreadFolders(scanB, options);

    const ComparisonEngine engine = countingEngine(settings);
    // Taken once after both scans. In a parallel run this is the time until the slower side
    // finished, not the sum of the two.
    const double seconds = secondsOf(timer);
    ComparisonResult comparison = includeIntraVolume
        ? engine.compareComprehensive(scanA.folders, scanB.folders, true, seconds, {}, &cancelled)
        : engine.compare(scanA.folders, scanB.folders, seconds, &cancelled);
    // Set here because the engine receives the folders and the elapsed time but is not told how
    // the scans were run.
    comparison.summary.usedParallelScan = parallel;

    QJsonObject result;
    result.insert(QStringLiteral("mode"), QStringLiteral("dualVolume"));
    result.insert(QStringLiteral("path_a"), rootA);
    result.insert(QStringLiteral("path_b"), rootB);
    // Given next to used_parallel_scan because the two can both be false: the volumes are
    // distinct, but the setting did not allow a parallel scan.
    result.insert(QStringLiteral("same_physical_volume"), samePhysicalVolume);
    result.insert(QStringLiteral("used_parallel_scan"), comparison.summary.usedParallelScan);
    result.insert(QStringLiteral("summary"), summaryToCompactJson(comparison.summary));
    appendPaginatedMatches(result, comparison.matches, window);
    // These calls empty the comparison and both scans when the process is about to end, so they
    // stay behind the last use of each.
    keepUntilExitIfEnding(comparison, options);
    keepUntilExitIfEnding(scanA, options);
    keepUntilExitIfEnding(scanB, options);
    return CommandResult::success(result);
}

} // namespace qv::agent
