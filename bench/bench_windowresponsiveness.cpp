// Runs a real analysis from the real main window (offscreen) and measures how
// well the window keeps answering meanwhile: a 10 ms timer on the GUI thread
// notes every gap between two of its ticks, from the click on Run until the
// dashboard has been shown for half a second. Prints the longest gap (goal:
// under 50 ms) and the phases around it, how many gaps were over 50 ms, and
// how often the scanning overlay's figures changed.
//
//     bench_windowresponsiveness [--gaps] ROOT            one volume
//     bench_windowresponsiveness [--gaps] ROOT_A ROOT_B   two volumes
//
// --gaps lists every gap over 50 ms with the time the GUI thread ran in it
// and the time it waited for a processor: a gap with little of either is a
// wait on something else (a lock, or work queued behind the thread pool).
// bench/window-responsiveness.sh makes the generated trees and runs both.

#include "analyzercontroller.h"
#include "mainwindow.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using qv::AnalysisPhase;

namespace {

constexpr int kTickMs = 10;
constexpr double kGoalMs = 50.0;
// How long the timer keeps ticking once the dashboard is up: its views rebuild then.
constexpr int kAfterCompletionMs = 500;

const char *phaseName(AnalysisPhase phase)
{
    switch (phase) {
    case AnalysisPhase::Idle: return "idle";
    case AnalysisPhase::ScanningSourceA: return "scanning A";
    case AnalysisPhase::ScanningSourceB: return "scanning B";
    case AnalysisPhase::ScanningBoth: return "scanning both";
    case AnalysisPhase::Comparing: return "comparing";
    case AnalysisPhase::Completed: return "completed";
    case AnalysisPhase::Failed: return "failed";
    }
    return "?";
}

// Milliseconds this thread has run, and waited to run, since it started.
// The file is opened once, by the thread it describes, and read again at
// every tick: opening a file while the scan's threads hold thousands of
// folders open can wait for the kernel to grow the process's descriptor
// table, and that wait would be the benchmark's own.
struct ThreadTimes {
    double running = 0.0;
    double waiting = 0.0;

    static ThreadTimes now()
    {
        static const int stats = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        ThreadTimes times;
        char text[128];
        const ssize_t length = stats >= 0 ? ::pread(stats, text, sizeof text - 1, 0) : -1;
        if (length > 0) {
            text[length] = '\0';
            unsigned long long ran = 0;
            unsigned long long waited = 0;
            if (std::sscanf(text, "%llu %llu", &ran, &waited) == 2) {
                times.running = ran / 1e6;
                times.waiting = waited / 1e6;
            }
        }
        return times;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList roots = app.arguments().mid(1);
    const bool listGaps = roots.removeAll(QStringLiteral("--gaps")) > 0;
    if (roots.size() != 1 && roots.size() != 2) {
        std::fprintf(stderr, "usage: bench_windowresponsiveness [--gaps] ROOT | ROOT_A ROOT_B\n");
        return 2;
    }
    qv::ui::Theme::applyApplicationStyle(app);
    qv::ui::MainWindow window;
    window.show();
    auto *controller = window.findChild<qv::AnalyzerController *>();
    auto *run = window.findChild<QPushButton *>(QStringLiteral("runButton"));
    auto *overlay = window.findChild<QWidget *>(QStringLiteral("scanningOverlay"));
    auto *stats = overlay ? overlay->findChild<QLabel *>(QStringLiteral("statsLabel")) : nullptr;
    if (!controller || !run || !stats) {
        std::fprintf(stderr, "the window lacks its controller, Run button or overlay\n");
        return 1;
    }
    controller->setMode(roots.size() == 1 ? qv::AnalysisMode::SingleVolume : qv::AnalysisMode::DualVolume);
    controller->setFolderA(roots.at(0));
    if (roots.size() == 2)
        controller->setFolderB(roots.at(1));
    app.processEvents();

    // The overlay has redrawn its texts from this signal before this connection runs.
    int figureChanges = 0;
    int reports = 0;
    QString lastFigures = stats->text();
    QObject::connect(controller, &qv::AnalyzerController::progressUpdated, &app, [&] {
        ++reports;
        if (stats->text() != lastFigures) {
            lastFigures = stats->text();
            ++figureChanges;
        }
    });

    std::vector<double> gaps;
    double longest = 0.0;
    AnalysisPhase longestFrom = AnalysisPhase::Idle;
    AnalysisPhase longestTo = AnalysisPhase::Idle;
    AnalysisPhase lastPhase = AnalysisPhase::ScanningSourceA;
    ThreadTimes lastTimes = ThreadTimes::now();
    QElapsedTimer sinceTick;
    QElapsedTimer total;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        sinceTick.restart();
        gaps.push_back(gap);
        if (gap > longest) {
            longest = gap;
            longestFrom = lastPhase;
            longestTo = controller->phase;
        }
        const ThreadTimes times = listGaps ? ThreadTimes::now() : ThreadTimes();
        if (listGaps && gap > kGoalMs) {
            std::fprintf(stderr, "gap %.1f ms at %.3f s (%s to %s): GUI thread ran %.1f ms, waited to run %.1f ms\n",
                         gap, total.nsecsElapsed() / 1e9, phaseName(lastPhase), phaseName(controller->phase),
                         times.running - lastTimes.running, times.waiting - lastTimes.waiting);
        }
        lastTimes = times;
        lastPhase = controller->phase;
    });

    double analysisSeconds = 0.0;
    QObject::connect(controller, &qv::AnalyzerController::phaseChanged, &app, [&] {
        if (controller->isRunning() || analysisSeconds > 0.0)
            return;
        analysisSeconds = total.nsecsElapsed() / 1e9;
        QTimer::singleShot(kAfterCompletionMs, &app, &QApplication::quit);
    });

    total.start();
    sinceTick.start();
    ticker.start();
    run->click();
    app.exec();
    ticker.stop();

    if (controller->phase != AnalysisPhase::Completed || !controller->summary) {
        std::fprintf(stderr, "the analysis did not complete: %s\n", qPrintable(controller->errorMessage));
        return 1;
    }
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const auto over = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > kGoalMs; });
    const qv::AnalysisSummary &summary = *controller->summary;

    std::printf("%s: %d + %d files, %lld matches, analysis %.2f s\n",
                roots.size() == 1 ? "one volume" : "two volumes", summary.filesScannedA, summary.filesScannedB,
                qint64(controller->matches.size()), analysisSeconds);
    std::printf("  GUI timer every %d ms: %zu ticks, longest gap %.1f ms (%s to %s); goal under %.0f ms: %s\n",
                kTickMs, gaps.size(), longest, phaseName(longestFrom), phaseName(longestTo), kGoalMs,
                longest < kGoalMs ? "met" : "NOT met");
    std::printf("  gaps over %.0f ms: %lld; 99th percentile gap %.1f ms\n", kGoalMs, qint64(over), p99);
    std::printf("  overlay figures changed %d times in %d progress reports (%.1f a second)\n", figureChanges,
                reports, analysisSeconds > 0 ? figureChanges / analysisSeconds : 0.0);
    return 0;
}
