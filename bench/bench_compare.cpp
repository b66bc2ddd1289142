// Runs a whole dual-volume analysis as the programs do (scan both sources,
// then the comprehensive comparison with internal duplicates) and prints one
// JSON line: wall times of the scans and of the comparison, its CPU time, what
// was found and the peak resident memory.
//
//     bench_compare A B [--parallel | --sequential] [--compare-rounds N]
//
// The two scans run concurrently when the sources lie on different devices,
// as the programs decide; --parallel and --sequential force either way.
// --compare-rounds repeats the comparison on the same scans and reports its
// fastest round as well (the first round is always the one in the total).

#include "comparisonengine.h"
#include "platform/platform.h"
#include "scannerengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// CPU time of all threads of the process so far.
double processCpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TimedScan {
    qv::ScanResult result;
    double seconds = 0;
};

TimedScan timedScan(const QString &root, const qv::AnalyzerSettings &settings)
{
    const std::atomic<bool> cancelled{false};
    QElapsedTimer timer;
    timer.start();
    TimedScan scan;
    scan.result = qv::ScannerEngine::scan(root, settings, cancelled);
    scan.seconds = double(timer.nsecsElapsed()) / 1e9;
    return scan;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_compare A B [--parallel | --sequential]\n");
        return 2;
    }
    const QString rootA = args.at(1);
    const QString rootB = args.at(2);
    const qv::AnalyzerSettings settings;
    bool parallel = settings.parallelDistinctVolumes && !qv::platform::arePathsOnSamePhysicalVolume(rootA, rootB);
    if (args.contains(QStringLiteral("--parallel")))
        parallel = true;
    if (args.contains(QStringLiteral("--sequential")))
        parallel = false;
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--compare-rounds"));
    const int compareRounds = roundsAt > 0 && roundsAt + 1 < args.size() ? std::max(1, args.at(roundsAt + 1).toInt()) : 1;

    QElapsedTimer total;
    total.start();
    TimedScan scanA;
    TimedScan scanB;
    if (parallel) {
        std::thread other([&] { scanB = timedScan(rootB, settings); });
        scanA = timedScan(rootA, settings);
        other.join();
    } else {
        scanA = timedScan(rootA, settings);
        scanB = timedScan(rootB, settings);
    }
    const double scansSeconds = double(total.nsecsElapsed()) / 1e9;
    if (!scanA.result.success || !scanB.result.success) {
        std::fprintf(stderr, "scan failed: %s%s\n", qPrintable(scanA.result.errorMessage),
                     qPrintable(scanB.result.errorMessage));
        return 1;
    }

    QElapsedTimer compareTimer;
    const double cpuBefore = processCpuSeconds();
    compareTimer.start();
    const qv::ComparisonEngine engine(settings);
    qv::ComparisonResult result = engine.compareComprehensive(
        scanA.result.folders, scanB.result.folders, true, scansSeconds, {});
    const qint64 compareNanos = compareTimer.nsecsElapsed();
    const double totalSeconds = double(total.nsecsElapsed()) / 1e9;
    const double compareCpu = processCpuSeconds() - cpuBefore;
    double fastestCompare = double(compareNanos) / 1e9;
    for (int round = 1; round < compareRounds; ++round) {
        QElapsedTimer again;
        again.start();
        const qv::ComparisonResult repeat =
            engine.compareComprehensive(scanA.result.folders, scanB.result.folders, true, scansSeconds, {});
        fastestCompare = std::min(fastestCompare, double(again.nsecsElapsed()) / 1e9);
    }

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const qv::AnalysisSummary &s = result.summary;
    std::printf("{\"total_seconds\": %.4f, \"scans_seconds\": %.4f, \"scan_a_seconds\": %.4f, "
                "\"scan_b_seconds\": %.4f, \"parallel_scans\": %s, \"compare_seconds\": %.4f, "
                "\"compare_cpu_seconds\": %.4f, \"fastest_compare_seconds\": %.4f, "
                "\"files_a\": %d, \"files_b\": %d, \"folders_a\": %d, \"folders_b\": %d, "
                "\"matches\": %lld, \"exact\": %d, \"b_superset\": %d, \"a_superset\": %d, \"diverged\": %d, "
                "\"cross\": %d, \"internal_a\": %d, \"internal_b\": %d, \"reclaimable_bytes\": %lld, "
                "\"peak_rss_kib\": %ld}\n",
                totalSeconds, scansSeconds, scanA.seconds, scanB.seconds, parallel ? "true" : "false",
                double(compareNanos) / 1e9, compareCpu, fastestCompare,
                s.filesScannedA, s.filesScannedB, s.foldersScannedA, s.foldersScannedB, static_cast<long long>(result.matches.size()),
                s.exactDuplicatesCount, s.sourceBSupersetCount, s.sourceASupersetCount, s.divergedCount,
                s.crossVolumeMatchesCount, s.internalAMatchesCount, s.internalBMatchesCount,
                static_cast<long long>(s.potentialReclaimableBytes), usage.ru_maxrss);
    // A caller keeps the results; freeing millions of records is not the analysis's time.
    std::fflush(stdout);
    std::_Exit(0);
}
