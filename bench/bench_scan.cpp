// Scans one folder tree and prints one JSON line: wall time of the scan, what
// it found and the process's peak resident memory.
//
//     bench_scan ROOT [--keep-hidden]

#include "scannerengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_scan ROOT [--keep-hidden]\n");
        return 2;
    }
    qv::AnalyzerSettings settings;
    settings.ignoreHiddenAndSystemFiles = !args.contains(QStringLiteral("--keep-hidden"));
    const std::atomic<bool> cancelled{false};
    int reports = 0;

    QElapsedTimer timer;
    timer.start();
    const qv::ScanResult result = qv::ScannerEngine::scan(args.at(1), settings, cancelled,
                                                          [&](const qv::ScanProgress &) { ++reports; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result.success) {
        std::fprintf(stderr, "scan failed: %s\n", qPrintable(result.errorMessage));
        return 1;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const qv::FolderNode &root = result.folders.first();
    std::printf("{\"scan_seconds\": %.4f, \"files\": %d, \"folders\": %lld, \"bytes\": %lld, "
                "\"progress_reports\": %d, \"peak_rss_kib\": %ld}\n",
                seconds, root.totalFilesCount, static_cast<long long>(result.folders.size()),
                static_cast<long long>(root.totalByteSize), reports, usage.ru_maxrss);
    // A caller keeps the result; freeing a million records is not the scan's time.
    std::fflush(stdout);
    std::_Exit(0);
}
