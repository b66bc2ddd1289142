// The scanning overlay: its texts for every phase and progress report, what
// it shows during real runs on fixture trees, and Cancel.

#include "analysisthreadpool.h"
#include "analyzercontroller.h"
#include "fixturetree.h"
#include "mainwindowharness.h"
#include "scanningoverlay.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using qv::AnalysisMode;
using qv::AnalysisPhase;
using qv::AnalyzerController;
using qv::ScanProgress;
using qv::ui::ScanningOverlay;

// QTest::addColumn and QFETCH carry column values through Qt's meta-type system, so the type of
// the "a" and "b" columns in textsPerPhase is declared here. The macro specialises a Qt template
// and has to stay at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ScanProgress)

namespace {

// Upper limit for a real run. The waiting macros go on as soon as the phase matches, so the full
// minute is spent only when a run never completes.
constexpr int kRunTimeoutMs = 60000;

ScanProgress progress(const QString &item, int files, int folders, qint64 bytes)
{
    ScanProgress report;
    report.currentItem = item;
    report.filesScanned = files;
    report.foldersScanned = folders;
    report.bytesScanned = bytes;
    return report;
}

// An overlay in its own window, driven straight through the controller's public functions, with no
// main window around it.
struct ShownOverlay {
    ShownOverlay()
        : overlay(std::make_unique<ScanningOverlay>(&controller))
    {
        overlay->resize(800, 500);
        overlay->show();
        QVERIFY(QTest::qWaitForWindowExposed(overlay.get()));
    }
    // The overlay goes first, while the controller it points to still exists. Waiting for the pool
    // then ends any job this test started before the controller, a member destroyed after this
    // body, goes away too.
    ~ShownOverlay()
    {
        overlay.reset();
        qv::analysisThreadPool()->waitForDone();
    }

    // The name has to be the object name of a label below the overlay: the found pointer is used
    // directly.
    QString text(const char *name) const { return overlay->findChild<QLabel *>(QLatin1String(name))->text(); }
    // Title, badge, detail and statistics, one per line.
    QString texts() const
    {
        // An empty label still takes its line, so texts without statistics end in a line break, as
        // in "Initializing...\n".
        return QStringList{text("titleLabel"), text("badgeLabel"), text("detailLabel"), text("statsLabel")}.join(
            QLatin1Char('\n'));
    }

    // Declared before the overlay because members are built in this order and the overlay's
    // constructor takes the controller's address.
    AnalyzerController controller;
    std::unique_ptr<ScanningOverlay> overlay;
};

// What the overlay showed after every phase and progress signal of a run.
class ShownTexts {
public:
    // Qt calls directly connected slots in the order of their connection. The overlay already
    // exists when this recorder is made, so whatever it connected in its constructor runs first
    // and the labels are read after their update.
    explicit ShownTexts(const ShownOverlay &shown)
    {
        // Only neighbouring repeats are dropped: the lines A, A, B, A are kept as A, B, A, so a
        // return to an earlier text stays visible.
        const auto record = [this, &shown] {
            const QString line = shown.text("titleLabel") + QStringLiteral(" | ") + shown.text("detailLabel");
            if (lines.isEmpty() || lines.constLast() != line)
                lines << line;
        };
        QObject::connect(&shown.controller, &AnalyzerController::phaseChanged, &m_context, record);
        QObject::connect(&shown.controller, &AnalyzerController::progressUpdated, &m_context, record);
    }

    // Whether `expected` appears in the shown lines in this order, others between them.
    bool containsInOrder(const QStringList &expected) const
    {
        // Index of the next expected line still to be found; each shown line can satisfy at most
        // one. With A and C expected, the lines A, B, C move it to 1, 1, 2 and the result is true,
        // while C, A leave it at 1 and the result is false.
        qsizetype next = 0;
        for (const QString &line : lines) {
            if (next < expected.size() && line == expected[next])
                ++next;
        }
        return next == expected.size();
    }

    QStringList lines;

private:
    // Context of both connections. As the last member it is destroyed first, which cuts the
    // connections before the list that the lambda writes to is gone.
    QObject m_context;
};

// Both sides get the same relative paths and sizes, so that a comparison has something to match.
void fillPair(const FixtureTree &a, const FixtureTree &b)
{
    for (const FixtureTree *side : {&a, &b}) {
        side->addFile(QStringLiteral("Photos/a.jpg"), 5000);
        side->addFile(QStringLiteral("Photos/b.jpg"), 3000);
    }
}

} // namespace

class ScanningOverlayTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The expected sizes use a decimal point, and a system locale with
    // a decimal comma would turn "1.5 kB" into "1,5 kB".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void initialTextsUntilTheFirstSignal();
    void textsPerPhase_data();
    void textsPerPhase();
    void otherPhasesLeaveTheTexts();
    void realRunShowsItsPhases_data();
    void realRunShowsItsPhases();
    void cancelStopsTheRun();
    void runAndCancelInTheWindow();
};

void ScanningOverlayTest::initialTextsUntilTheFirstSignal()
{
    ShownOverlay shown;
    // The fourth line, the statistics, is still empty. No phase in textsPerPhase has this title,
    // so a phase text that came too early would show up here.
    QCOMPARE(shown.texts(), QStringLiteral("Analyzing Backups...\nMetadata Crawl\nInitializing...\n"));
    // A signal of a phase in which the page is not shown changes nothing either.
    shown.controller.dismissError();
    QCOMPARE(shown.texts(), QStringLiteral("Analyzing Backups...\nMetadata Crawl\nInitializing...\n"));
}

void ScanningOverlayTest::textsPerPhase_data()
{
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<AnalysisPhase>("phase");
    QTest::addColumn<QString>("status");
    QTest::addColumn<ScanProgress>("a");
    QTest::addColumn<ScanProgress>("b");
    QTest::addColumn<QString>("expected");

    // A report from before the first progress: no current item and all counts zero.
    const ScanProgress none;
    // Once a report names a current item, the detail line shows that path in place of the status
    // text.
    QTest::newRow("single volume")
        << AnalysisMode::SingleVolume << AnalysisPhase::ScanningSourceA << "Scanning volume..."
        << progress("/vol/Photos/2019", 1234, 56, 1536) << none
        << "Scanning Volume...\nBulk Metadata I/O\n/vol/Photos/2019\n1234 files · 56 folders · 1.5 kB";
    // With no current item the detail line falls back to the status text, and the statistics show
    // zeros.
    QTest::newRow("source A before its first report")
        << AnalysisMode::DualVolume << AnalysisPhase::ScanningSourceA
        << "Scanning Source A (same physical drive — sequential I/O)..." << none << none
        << "Scanning Source A...\nBulk Metadata I/O\nScanning Source A (same physical drive — sequential "
           "I/O)...\n0 files · 0 folders · 0 bytes";
    // A's report is set too but must not show. Sizes count in powers of 1000: 2500000 bytes give
    // 2.5 MB, where powers of 1024 would give 2.4.
    QTest::newRow("source B")
        << AnalysisMode::DualVolume << AnalysisPhase::ScanningSourceB << "Scanning Source B..."
        << progress("/a/x", 10, 1, 100) << progress("/b/y", 20, 3, 2500000)
        << "Scanning Source B...\nBulk Metadata I/O\n/b/y\n20 files · 3 folders · 2.5 MB";
    // A's finished figures must not stand in for B's missing ones: the counts are zero although A
    // has 10 files.
    QTest::newRow("source B before its first report")
        << AnalysisMode::DualVolume << AnalysisPhase::ScanningSourceB << "Scanning Source B..."
        << progress("/a/x", 10, 1, 100) << none
        << "Scanning Source B...\nBulk Metadata I/O\nScanning Source B...\n0 files · 0 folders · 0 bytes";
    // Both sources share each line, the folder counts are dropped, and the status text does not
    // appear.
    QTest::newRow("parallel")
        << AnalysisMode::DualVolume << AnalysisPhase::ScanningBoth << "Distinct physical drives detected"
        << progress("/a/x", 1000, 10, 1234567) << progress("/b/y", 2000, 20, 2500000000)
        << "Scanning Source A & B in Parallel...\nParallel Dual-Drive I/O\nA: /a/x  |  B: /b/y\n"
           "A: 1000 files (1.2 MB)  ·  B: 2000 files (2.5 GB)";
    // Unlike the phases with a single source, an empty path stays empty here and does not fall
    // back to the status. 999 bytes is just below the step to kB.
    QTest::newRow("parallel before B's first report")
        << AnalysisMode::DualVolume << AnalysisPhase::ScanningBoth << "Distinct physical drives detected"
        << progress("/a/x", 5, 1, 999) << none
        << "Scanning Source A & B in Parallel...\nParallel Dual-Drive I/O\nA: /a/x  |  B: \n"
           "A: 5 files (999 bytes)  ·  B: 0 files (0 bytes)";
    // Filling the line with chained arg() calls would fail here: the "%2" inside A's path would be
    // replaced by B's path in the second call.
    QTest::newRow("folder names like placeholders")
        << AnalysisMode::DualVolume << AnalysisPhase::ScanningBoth << "" << progress("/a/%2", 1, 1, 1)
        << progress("/b/%1", 2, 1, 1)
        << "Scanning Source A & B in Parallel...\nParallel Dual-Drive I/O\nA: /a/%2  |  B: /b/%1\n"
           "A: 1 files (1 bytes)  ·  B: 2 files (1 bytes)";
    // The last reports of both scans are still set, but this phase shows the status and a fixed
    // statistics line.
    QTest::newRow("comparing")
        << AnalysisMode::DualVolume << AnalysisPhase::Comparing << "Finding internal duplicates in Source B..."
        << progress("/a/x", 10, 1, 100) << progress("/b/y", 20, 3, 200)
        << "Comparing Folder Trees...\nFingerprinting & Diff\nFinding internal duplicates in Source B...\n"
           "Running subsumption pruning & superset analysis...";
}

void ScanningOverlayTest::textsPerPhase()
{
    QFETCH(AnalysisMode, mode);
    QFETCH(AnalysisPhase, phase);
    QFETCH(QString, status);
    QFETCH(ScanProgress, a);
    QFETCH(ScanProgress, b);
    QFETCH(QString, expected);

    ShownOverlay shown;
    AnalyzerController &controller = shown.controller;
    // The mode comes first because the title depends on it: the same ScanningSourceA phase reads
    // "Scanning Volume..." or "Scanning Source A...".
    controller.setMode(mode);
    // The reports a run's job sends, in the order it sends them.
    controller.applyPhaseUpdate(controller.runGeneration, phase, status);
    controller.applyProgressA(controller.runGeneration, a);
    controller.applyProgressB(controller.runGeneration, b);
    // No events are processed in between, so the labels have to be up to date when the calls above
    // return.
    QCOMPARE(shown.texts(), expected);
}

void ScanningOverlayTest::otherPhasesLeaveTheTexts()
{
    ShownOverlay shown;
    AnalyzerController &controller = shown.controller;
    controller.applyPhaseUpdate(controller.runGeneration, AnalysisPhase::Comparing, QStringLiteral("Comparing..."));
    // A text other than the initial one, so that a reset to the initial texts would be noticed as
    // well as a new text.
    const QString comparing = shown.texts();
    QVERIFY(comparing.startsWith(QLatin1String("Comparing Folder Trees...")));

    controller.cancelAnalysis();
    QCOMPARE(shown.texts(), comparing);
    // The generation is read again after the cancel, not kept from before it, so the failure
    // counts as one of the current run.
    controller.applyScanFailure(controller.runGeneration, QStringLiteral("Selected path is not a valid directory: /x"));
    // Shows that the failure was accepted; had it been ignored, unchanged texts would prove
    // nothing.
    QCOMPARE(controller.phase, AnalysisPhase::Failed);
    QCOMPARE(shown.texts(), comparing);
    controller.loadResultsForTesting({}, qv::AnalysisSummary(), {}, {});
    QCOMPARE(controller.phase, AnalysisPhase::Completed);
    QCOMPARE(shown.texts(), comparing);
}

void ScanningOverlayTest::realRunShowsItsPhases_data()
{
    // The expected lines have the recorder's form, title and detail joined by " | ". Progress
    // lines with file paths may come between them, so they are checked as a sequence with gaps.
    QTest::addColumn<AnalysisMode>("mode");
    QTest::addColumn<QStringList>("expected");
    // Both fixture trees lie in one temporary folder, on one device: the
    // sources are scanned one after the other.
    QTest::newRow("two volumes") << AnalysisMode::DualVolume
                                 << QStringList{
                                        "Scanning Source A... | Starting filesystem metadata crawl...",
                                        "Scanning Source A... | Scanning Source A (same physical drive — sequential I/O)...",
                                        "Scanning Source B... | Scanning Source B...",
                                        "Comparing Folder Trees... | Comparing Source A and Source B...",
                                    };
    QTest::newRow("one volume") << AnalysisMode::SingleVolume
                                << QStringList{
                                       "Scanning Volume... | Starting filesystem metadata crawl...",
                                       "Scanning Volume... | Scanning volume...",
                                       "Comparing Folder Trees... | Finding internal duplicates in volume...",
                                   };
}

void ScanningOverlayTest::realRunShowsItsPhases()
{
    QFETCH(AnalysisMode, mode);
    QFETCH(QStringList, expected);

    // The trees are declared before the overlay and so outlive it, including the wait in its
    // destructor for a job that may still be reading them.
    FixtureTree a;
    FixtureTree b;
    fillPair(a, b);
    if (mode == AnalysisMode::SingleVolume) {
        // One volume holding two copies of a folder.
        a.addFile(QStringLiteral("Copy/Photos/a.jpg"), 5000);
        a.addFile(QStringLiteral("Copy/Photos/b.jpg"), 3000);
    }

    ShownOverlay shown;
    // Has to exist before startAnalysis(), which shows the first phase before it returns; a later
    // recorder would miss the "Starting filesystem metadata crawl..." line.
    ShownTexts seen(shown);
    shown.controller.setMode(mode);
    shown.controller.setFolderA(a.root());
    // Set in single volume mode as well: the check below that no line names Source B then also
    // covers a leftover second folder.
    shown.controller.setFolderB(b.root());
    shown.controller.startAnalysis();
    // Processes events while it waits, which lets reports from the worker thread reach the
    // controller and the overlay.
    QTRY_COMPARE_WITH_TIMEOUT(shown.controller.phase, AnalysisPhase::Completed, kRunTimeoutMs);
    QVERIFY2(seen.containsInOrder(expected), qPrintable(seen.lines.join(QLatin1Char('\n'))));
    if (mode == AnalysisMode::SingleVolume) {
        for (const QString &line : std::as_const(seen.lines))
            QVERIFY2(!line.contains(QLatin1String("Source B")), qPrintable(line));
    }
    QVERIFY(!shown.controller.matches.isEmpty());
}

void ScanningOverlayTest::cancelStopsTheRun()
{
    FixtureTree a;
    FixtureTree b;
    fillPair(a, b);
    ShownOverlay shown;
    shown.controller.setFolderA(a.root());
    shown.controller.setFolderB(b.root());
    shown.controller.startAnalysis();
    // Taken without processing events, so it holds what startAnalysis() itself showed.
    const QString starting = shown.texts();
    QVERIFY(starting.startsWith(QLatin1String("Scanning Source A...")));

    // Before the job's first report is handled, as a user quicker than the scan.
    QTest::mouseClick(shown.overlay->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QCOMPARE(shown.controller.phase, AnalysisPhase::Idle);
    // The order matters: once the job has ended, all its reports are in the queue, and processing
    // events then delivers them. The other way round, reports sent later would go untested.
    qv::analysisThreadPool()->waitForDone();
    QCoreApplication::processEvents();
    // The job's late reports changed nothing: no phase, no results, the texts as they were.
    QCOMPARE(shown.controller.phase, AnalysisPhase::Idle);
    QVERIFY(shown.controller.matches.isEmpty());
    QVERIFY(!shown.controller.summary);
    QCOMPARE(shown.texts(), starting);
}

void ScanningOverlayTest::runAndCancelInTheWindow()
{
    using qv::ui::MainWindow;
    FixtureTree a;
    FixtureTree b;
    fillPair(a, b);
    // Declared after the trees, so the window is taken down before the folders it was scanning.
    uitest::MainWindowHarness harness;
    AnalyzerController *controller = harness.controller();
    controller->setFolderA(a.root());
    controller->setFolderB(b.root());
    QTest::mouseClick(harness.window->findChild<QPushButton *>(QStringLiteral("runButton")), Qt::LeftButton);
    QCOMPARE(harness.page(), int(MainWindow::ScanningPage));
    // The same overlay is used for both runs below; the pointer and the lambda stay in use after
    // the cancel.
    auto *overlay = harness.window->findChild<ScanningOverlay *>();
    QVERIFY(overlay->isVisible());
    const auto text = [overlay](const char *name) { return overlay->findChild<QLabel *>(QLatin1String(name))->text(); };
    QCOMPARE(text("titleLabel"), QStringLiteral("Scanning Source A..."));
    QCOMPARE(text("detailLabel"), QStringLiteral("Starting filesystem metadata crawl..."));

    QTest::mouseClick(overlay->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QCOMPARE(controller->phase, AnalysisPhase::Idle);
    QCOMPARE(harness.page(), int(MainWindow::WelcomePage));
    qv::analysisThreadPool()->waitForDone();
    QCoreApplication::processEvents();
    // Late reports of the cancelled job must not bring the scanning page back.
    QCOMPARE(harness.page(), int(MainWindow::WelcomePage));

    // The next run shows the overlay again and ends on the dashboard.
    QTest::mouseClick(harness.window->findChild<QPushButton *>(QStringLiteral("runButton")), Qt::LeftButton);
    QCOMPARE(harness.page(), int(MainWindow::ScanningPage));
    QTRY_COMPARE_WITH_TIMEOUT(controller->phase, AnalysisPhase::Completed, kRunTimeoutMs);
    QCOMPARE(harness.page(), int(MainWindow::DashboardPage));
    // Completion leaves the hidden overlay's texts alone, so the title is still that of the last
    // phase it showed.
    QCOMPARE(text("titleLabel"), QStringLiteral("Comparing Folder Trees..."));
}

// The generated moc code is included below because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_MAIN(ScanningOverlayTest)
#include "tst_scanningoverlay.moc"
