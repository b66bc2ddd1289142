/*
 * Runs one analysis on a pool thread: it scans one or two folder trees, compares them and hands
 * the outcome to the controller. startAnalysisJob queues runAnalysisJob, which starts the clock
 * and picks the single or dual path by mode. What the job has to say goes through JobReporter,
 * which queues calls on the relay's thread, stamped with the run number. Cancelling is
 * cooperative: the shared flag is passed into scans and comparisons and looked at again after
 * them. A run ends by posting Idle, a failure or its results.
 */
#include "analysisjob.h"

#include "analyzercontroller.h"
#include "comparisonengine.h"
#include "platform/platform.h"
#include "scannerengine.h"
#include "analysisthreadpool.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <utility>

namespace qv {

namespace {

// Posts the reports of one run. Each report becomes a queued call on the
// relay's thread, where the controller (if still there) checks the run number.
class JobReporter {
public:
    JobReporter(std::shared_ptr<JobReportRelay> relay, const AnalysisJobInput &input)
        : m_relay(std::move(relay)), m_run(input.runNumber), m_showUniqueFolders(input.showUniqueFolders),
          m_searchQuery(input.searchQuery)
    {
    }

    void postPhase(AnalysisPhase phase, const QString &text) const
    {
        // The lambda runs after this call has returned, so it holds copies of the run number and
        // the text and does not refer to the reporter.
        post([run = m_run, phase, text](AnalyzerController &c) { c.applyPhaseUpdate(run, phase, text); });
    }
    void postProgressA(const ScanProgress &progress) const
    {
        post([run = m_run, progress](AnalyzerController &c) { c.applyProgressA(run, progress); });
    }
    void postProgressB(const ScanProgress &progress) const
    {
        post([run = m_run, progress](AnalyzerController &c) { c.applyProgressB(run, progress); });
    }
    void postComparisonStatus(const QString &text) const { postPhase(AnalysisPhase::Comparing, text); }
    void postScanFailure(const QString &message) const
    {
        post([run = m_run, message](AnalyzerController &c) { c.applyScanFailure(run, message); });
    }
    // The results travel with their trees, built and filtered (as the filter
    // stood at the start) here so that the GUI thread only installs them:
    // for a million files that is a few hundred milliseconds the window
    // would otherwise stand still.
    void postSingleVolumeResults(QList<FolderNode> folders, ComparisonResult result) const
    {
        // Must come before the moves below, which empty the lists it reads.
        PreparedResults prepared = AnalyzerController::prepareResults(
            folders, {}, result.matches, AnalysisMode::SingleVolume, m_showUniqueFolders, m_searchQuery);
        // The lambda is mutable so that the lists can be moved on into the controller. It runs at
        // most once, so nothing needs them afterwards.
        post([run = m_run, folders = std::move(folders), result = std::move(result),
              prepared = std::move(prepared)](AnalyzerController &c) mutable {
            c.applySingleVolumeResults(run, std::move(folders), std::move(result), std::move(prepared));
        });
    }
    void postDualVolumeResults(QList<FolderNode> foldersA, QList<FolderNode> foldersB,
                               ComparisonResult result) const
    {
        PreparedResults prepared = AnalyzerController::prepareResults(
            foldersA, foldersB, result.matches, AnalysisMode::DualVolume, m_showUniqueFolders, m_searchQuery);
        post([run = m_run, foldersA = std::move(foldersA), foldersB = std::move(foldersB),
              result = std::move(result), prepared = std::move(prepared)](AnalyzerController &c) mutable {
            c.applyDualVolumeResults(run, std::move(foldersA), std::move(foldersB), std::move(result),
                                     std::move(prepared));
        });
    }

private:
    template <typename Apply>
    void post(Apply &&apply) const
    {
        // The relay is also the receiver of the queued call, so Qt drops calls still waiting when
        // it is destroyed; the plain pointer in the lambda is therefore not used after that.
        JobReportRelay *relay = m_relay.get();
        QMetaObject::invokeMethod(
            relay,
            [relay, apply = std::forward<Apply>(apply)]() mutable {
                // Looked at when the call runs and not when it is posted, as the controller may
                // have gone in between.
                if (relay->controller)
                    apply(*relay->controller);
            },
            Qt::QueuedConnection);
    }

    // Shared ownership keeps the relay there for as long as the job may post to it.
    std::shared_ptr<JobReportRelay> m_relay;
    quint64 m_run;
    bool m_showUniqueFolders;
    QString m_searchQuery;
};

bool raised(const std::shared_ptr<std::atomic<bool>> &flag)
{
    // Relaxed order is enough: the flag stands alone and announces no other data.
    return flag->load(std::memory_order_relaxed);
}

ScanResult scanSourceATask(const AnalysisJobInput &input, const ScanProgressCallback &progress)
{
    return ScannerEngine::scan(input.folderA, input.settings, *input.cancelFlag, progress);
}

ScanResult scanSourceBTask(const AnalysisJobInput &input, const ScanProgressCallback &progress)
{
    return ScannerEngine::scan(input.folderB, input.settings, *input.cancelFlag, progress);
}

void runSingleVolume(const AnalysisJobInput &input, const JobReporter &reporter,
                     const QElapsedTimer &clock, const ScanProgressCallback &progressA)
{
    const auto seconds = [&clock] { return clock.elapsed() / 1000.0; };

    reporter.postPhase(AnalysisPhase::ScanningSourceA, QStringLiteral("Scanning volume..."));
    ScanResult scan = scanSourceATask(input, progressA);
    // Cancelling is tested before success, so a scan the user stopped ends as Idle and not as a
    // failure. The flag is read as well because it may go up after the scan has returned.
    if (scan.cancelled || raised(input.cancelFlag)) {
        reporter.postPhase(AnalysisPhase::Idle, QString());
        return;
    }
    if (!scan.success) {
        reporter.postScanFailure(scan.errorMessage);
        return;
    }

    reporter.postPhase(AnalysisPhase::Comparing,
                       QStringLiteral("Finding internal duplicates in volume..."));
    const ComparisonEngine engine(input.settings);
    // The time passed in is that of the scan so far; the summary gets the full duration further
    // down.
    ComparisonResult result = engine.compareSingleVolume(scan.folders, seconds(), MatchScope::InternalA,
                                                         input.cancelFlag.get());
    if (raised(input.cancelFlag)) {
        reporter.postPhase(AnalysisPhase::Idle, QString());
        return;
    }
    // Covers scan and comparison, but not the building of the trees, which happens in the post
    // below.
    result.summary.durationSeconds = seconds();
    reporter.postSingleVolumeResults(std::move(scan.folders), std::move(result));
}

void runDualVolume(const AnalysisJobInput &input, const JobReporter &reporter,
                   const QElapsedTimer &clock, const ScanProgressCallback &progressA,
                   const ScanProgressCallback &progressB)
{
    const auto seconds = [&clock] { return clock.elapsed() / 1000.0; };

    const bool sameDevice = platform::arePathsOnSamePhysicalVolume(input.folderA, input.folderB);
    // Both conditions must hold: distinct devices are still scanned in turn when the setting is
    // off.
    const bool parallel = input.settings.parallelDistinctVolumes && !sameDevice;

    ScanResult scanA;
    ScanResult scanB;
    if (parallel) {
        reporter.postPhase(AnalysisPhase::ScanningBoth,
                           QStringLiteral("Distinct physical drives detected \u2014 scanning "
                                          "Source A & Source B in parallel..."));
        // Both tasks read the input and the callbacks by reference; this
        // thread blocks until both have finished.
        QFuture<ScanResult> futureA = QtConcurrent::run(
            analysisThreadPool(), [&] { return scanSourceATask(input, progressA); });
        QFuture<ScanResult> futureB = QtConcurrent::run(
            analysisThreadPool(), [&] { return scanSourceBTask(input, progressB); });
        // takeResult waits and moves the result out. Both are taken even when A has failed, since
        // B's task still uses references to this stack frame.
        scanA = futureA.takeResult();
        scanB = futureB.takeResult();
    } else {
        reporter.postPhase(AnalysisPhase::ScanningSourceA,
                           QStringLiteral("Scanning Source A (same physical drive \u2014 sequential I/O)..."));
        scanA = scanSourceATask(input, progressA);
        // B is not scanned once A has failed or been cancelled; scanB then stays as constructed
        // and A decides how the run ends.
        if (!scanA.cancelled && scanA.success && !raised(input.cancelFlag)) {
            reporter.postPhase(AnalysisPhase::ScanningSourceB, QStringLiteral("Scanning Source B..."));
            scanB = scanSourceBTask(input, progressB);
        }
    }

    if (scanA.cancelled || scanB.cancelled || raised(input.cancelFlag)) {
        reporter.postPhase(AnalysisPhase::Idle, QString());
        return;
    }
    if (!scanA.success || !scanB.success) {
        // When both scans failed, the message of A is the one shown.
        reporter.postScanFailure(!scanA.success ? scanA.errorMessage : scanB.errorMessage);
        return;
    }

    reporter.postPhase(AnalysisPhase::Comparing, QStringLiteral("Comparing Source A and Source B..."));
    const ComparisonEngine engine(input.settings);
    const std::function<void(const QString &)> status = [&reporter](const QString &text) {
        reporter.postComparisonStatus(text);
    };
    ComparisonResult result = engine.compareComprehensive(scanA.folders, scanB.folders,
                                                          input.includeInternal, seconds(), status,
                                                          input.cancelFlag.get());
    // A comparison that ended under a raised flag is thrown away, finished or not.
    if (raised(input.cancelFlag)) {
        reporter.postPhase(AnalysisPhase::Idle, QString());
        return;
    }
    result.summary.durationSeconds = seconds();
    result.summary.usedParallelScan = parallel;
    reporter.postDualVolumeResults(std::move(scanA.folders), std::move(scanB.folders),
                                   std::move(result));
}

} // namespace

// The closure owns the input and a share of the relay until the job ends, so the references
// runAnalysisJob takes stay valid whatever the caller does.
void startAnalysisJob(AnalysisJobInput input, std::shared_ptr<JobReportRelay> relay)
{
    // The future is dropped: nothing waits for the job or asks for its result.
    (void)QtConcurrent::run(analysisThreadPool(),
                            [input = std::move(input), relay = std::move(relay)] {
                                runAnalysisJob(input, relay);
                            });
}

void runAnalysisJob(const AnalysisJobInput &input, const std::shared_ptr<JobReportRelay> &relay)
{
    platform::setWorkerThreadQoS();
    QElapsedTimer clock;
    clock.start();

    const JobReporter reporter(relay, input);
    // The callbacks refer to the reporter on this stack, which holds because both paths return
    // only after their scans have. In a parallel run they may be called from two threads at once;
    // the reporter's posts only read its members.
    const ScanProgressCallback progressA = [&reporter](const ScanProgress &progress) {
        reporter.postProgressA(progress);
    };
    const ScanProgressCallback progressB = [&reporter](const ScanProgress &progress) {
        reporter.postProgressB(progress);
    };

    if (input.mode == AnalysisMode::SingleVolume)
        runSingleVolume(input, reporter, clock, progressA);
    else
        runDualVolume(input, reporter, clock, progressA, progressB);
}

} // namespace qv
