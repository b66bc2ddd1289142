#pragma once

// A shown, active main window for the widget tests, with the parts a test
// reads back found by their object names, and results to load into it.

#include "../controller/controllertestdata.h"

#include "analyzercontroller.h"
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace uitest {

class MainWindowHarness {
public:
    MainWindowHarness()
        : window(std::make_unique<qv::ui::MainWindow>())
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    qv::AnalyzerController *controller() const { return window->findChild<qv::AnalyzerController *>(); }
    QStackedWidget *pages() const { return window->findChild<QStackedWidget *>(QStringLiteral("pageStack")); }
    int page() const { return pages()->currentIndex(); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    QString statusText() const { return window->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(); }
    QString errorText() const { return window->findChild<QLabel *>(QStringLiteral("errorLabel"))->text(); }

    // Presses a key on the window, as the user would for a shortcut. A
    // closed dialog hands the activation back a moment later, and shortcuts
    // reach only the active window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) const
    {
        if (!window->isActiveWindow()) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        QTest::keyClick(window.get(), key, modifiers);
    }

    std::unique_ptr<qv::ui::MainWindow> window;
};

// Two matched folders per side and their summary, as a finished run has them.
struct LoadedResults {
    QList<qv::FolderNode> a{testdata::folder("/vol/A", "", 4, 12000), testdata::folder("/vol/A", "Photos", 2, 8000),
                            testdata::folder("/vol/A", "Docs", 2, 4000)};
    QList<qv::FolderNode> b{testdata::folder("/vol/B", "", 5, 16000), testdata::folder("/vol/B", "Photos", 2, 8000),
                            testdata::folder("/vol/B", "Docs", 3, 8000)};
    QList<qv::FolderMatch> matches{
        testdata::match(a[1], b[1], qv::MatchCategory::ExactDuplicate),
        testdata::match(a[2], b[2], qv::MatchCategory::SourceBIsSuperset, qv::MatchScope::CrossVolume, 0, 1)};
    qv::AnalysisSummary summary;

    LoadedResults()
    {
        summary.foldersScannedA = 3;
        summary.foldersScannedB = 3;
        summary.filesScannedA = 4;
        summary.filesScannedB = 5;
        summary.durationSeconds = 1.5;
        summary.exactDuplicatesCount = 1;
        summary.sourceBSupersetCount = 1;
        summary.crossVolumeMatchesCount = 2;
    }

    void loadInto(qv::AnalyzerController *controller, bool withSummary = true) const
    {
        controller->loadResultsForTesting(matches, withSummary ? std::optional(summary) : std::nullopt, a, b);
    }
};

} // namespace uitest
