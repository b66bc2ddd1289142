// Drives the real results dashboard offscreen on a large result and prints
// how long each user action takes until the views are up to date (the
// action, the events it posts and one repaint of the window): installing the
// results of a finished run (with the trees the analysis job builds off the
// window's thread), switching to each of the five layouts, one
// keystroke in the search field (and the one that takes it back) in each
// layout, one category pill, and selecting a match in the dual tree (detail
// page filled, counterpart selected) and in the match list.
//
//   cmake --build build/release --target bench_dashboard
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_dashboard [ROUNDS]
//
// The result is controllerbenchdata.h's: 100,051 folders per side, 50,000
// matches. With ROUNDS above 1 the whole sequence runs that many times on
// fresh dashboards and the fastest time of each action is printed. Goal:
// under 200 ms for each action.

#include "analyzercontroller.h"
#include "controllerbenchdata.h"
#include "dualtreewidget.h"
#include "foldertreemodel.h"
#include "resultsdashboard.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace qv;
using qv::ui::FolderTreeModel;
using qv::ui::ResultsDashboard;

namespace {

constexpr double kGoalMs = 200.0;

// Everything the action left to the event loop, then one paint of the
// window. After a rebuild the dual tree finds and opens its matched chains in
// four turns a frame apart; they are opened here at once instead, so that the
// time counts their work without the frames between.
void settle(QWidget *window)
{
    QCoreApplication::processEvents();
    auto *chainsTimer = window->findChild<QTimer *>(QStringLiteral("matchedChainsTimer"));
    if (chainsTimer && chainsTimer->isActive()) {
        if (auto *dual = qobject_cast<qv::ui::DualTreeWidget *>(chainsTimer->parent()))
            dual->expandMatched();
    }
    QCoreApplication::processEvents();
    window->repaint();
    QCoreApplication::processEvents();
}

QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    std::fprintf(stderr, "no button \"%s\"\n", qPrintable(text));
    std::exit(1);
}

void click(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The times of one run, in the order the actions happened.
using Timings = std::vector<std::pair<QString, double>>;

class Run {
public:
    explicit Run(Timings &timings) : m_timings(timings) {}

    void time(const QString &action, QWidget *window, const std::function<void()> &work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        settle(window);
        m_timings.emplace_back(action, timer.nsecsElapsed() / 1e6);
    }

    void record(const QString &action, double ms) { m_timings.emplace_back(action, ms); }

private:
    Timings &m_timings;
};

bool runOnce(Timings &timings)
{
    Run run(timings);
    benchdata::DualVolumeResult data = benchdata::makeDualVolumeResult();

    AnalyzerController controller;
    controller.setFolderA(benchdata::rootA);
    controller.setFolderB(benchdata::rootB);
    ResultsDashboard dashboard(&controller);
    dashboard.resize(1280, 820);
    dashboard.show();
    if (!QTest::qWaitForWindowExposed(&dashboard))
        return false;
    settle(&dashboard);

    // The analysis job builds the trees and filters them as the filter stood
    // at the start on its own thread, and hands them over with the results;
    // the window's share is what follows.
    PreparedResults prepared =
        AnalyzerController::prepareResults(data.nodesA, data.nodesB, data.result.matches, AnalysisMode::DualVolume,
                                           controller.showUniqueFolders, controller.searchQuery);
    run.time(QStringLiteral("installing the results"), &dashboard, [&] {
        controller.applyDualVolumeResults(controller.runGeneration, std::move(data.nodesA), std::move(data.nodesB),
                                          std::move(data.result), std::move(prepared));
    });

    const QStringList layouts{"Decision Studio", "Linked Tree", "Single Tree", "Match List", "Dual Tree"};
    for (const QString &layout : layouts) {
        QElapsedTimer sinceClick;
        sinceClick.start();
        run.time(QStringLiteral("switching to %1").arg(layout), &dashboard,
                 [&] { QTest::mouseClick(buttonWithText(&dashboard, layout), Qt::LeftButton); });
        if (layout == QLatin1String("Decision Studio")) {
            // The studio fills its queue in slices, one per turn of the event
            // loop; the window answers between them.
            auto *queue = dashboard.findChild<QWidget *>(QStringLiteral("decisionStudioView"))->findChild<QListWidget *>();
            while (queue->count() < benchdata::kMatches)
                QCoreApplication::processEvents();
            run.record(QStringLiteral("  ... until its queue holds every match (not a pause)"),
                       sinceClick.nsecsElapsed() / 1e6);
        }
    }

    auto *search = dashboard.findChild<QLineEdit *>(QStringLiteral("searchBox"));
    for (const QString &layout : layouts) {
        QTest::mouseClick(buttonWithText(&dashboard, layout), Qt::LeftButton);
        settle(&dashboard);
        search->setFocus();
        run.time(QStringLiteral("keystroke \"7\" in the search (%1)").arg(layout), &dashboard,
                 [&] { QTest::keyClick(search, Qt::Key_7); });
        run.time(QStringLiteral("backspace in the search (%1)").arg(layout), &dashboard,
                 [&] { QTest::keyClick(search, Qt::Key_Backspace); });
    }

    // Dual Tree is showing again.
    run.time(QStringLiteral("category pill \"Diverged\""), &dashboard,
             [&] { QTest::mouseClick(buttonWithText(&dashboard, QStringLiteral("Diverged")), Qt::LeftButton); });
    run.time(QStringLiteral("category pill \"All Matches\""), &dashboard,
             [&] { QTest::mouseClick(buttonWithText(&dashboard, QStringLiteral("All Matches")), Qt::LeftButton); });

    auto *treeA = dashboard.findChild<QTreeView *>(QStringLiteral("treeA"));
    auto *treeB = dashboard.findChild<QTreeView *>(QStringLiteral("treeB"));
    auto *modelA = qobject_cast<FolderTreeModel *>(treeA->model());
    auto *modelB = qobject_cast<FolderTreeModel *>(treeB->model());
    const QString leaf = QStringLiteral("Project 0/Sub0/leaf-0");
    run.time(QStringLiteral("selecting a match in the dual tree"), &dashboard,
             [&] { click(treeA, modelA->indexForRelativePath(leaf)); });
    const QModelIndex counterpart = treeB->currentIndex();
    if (!controller.selectedTreeNode || controller.selectedTreeNode->relativePath != leaf
        || modelB->nodeForIndex(counterpart) == nullptr || controller.selectedMatch()->folderB.relativePathFromRoot
                                                                != modelB->nodeForIndex(counterpart)->relativePath) {
        std::fprintf(stderr, "the dual tree did not select the match and its counterpart\n");
        return false;
    }
    // The dual tree's own inspector shows the match page of that folder.
    QWidget *dualTree = dashboard.findChild<QWidget *>(QStringLiteral("dualTreeView"));
    const auto *detailPages = dualTree->findChild<QStackedWidget *>(QStringLiteral("detailPages"));
    const auto *matchTitle = dualTree->findChild<QLabel *>(QStringLiteral("matchTitle"));
    if (detailPages->currentIndex() != 1 || !matchTitle->text().startsWith(QStringLiteral("leaf-0"))) {
        std::fprintf(stderr, "the inspector does not show the selected match\n");
        return false;
    }

    QTest::mouseClick(buttonWithText(&dashboard, QStringLiteral("Match List")), Qt::LeftButton);
    settle(&dashboard);
    auto *list = dashboard.findChild<QListWidget *>(QStringLiteral("matchList"));
    run.time(QStringLiteral("selecting a match in the match list"), &dashboard,
             [&] { click(list, list->model()->index(3, 0)); });
    if (controller.selectedMatchId != QUuid::fromString(list->item(3)->data(Qt::UserRole).toString())) {
        std::fprintf(stderr, "the match list did not select its row\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qv::ui::Theme::applyApplicationStyle(app);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    std::printf("%d + %d scanned folders, %d matches; %d round%s\n",
                1 + benchdata::kTop + benchdata::kTop * benchdata::kMiddle
                    + benchdata::kTop * benchdata::kMiddle * benchdata::kLeaves,
                1 + benchdata::kTop + benchdata::kTop * benchdata::kMiddle
                    + benchdata::kTop * benchdata::kMiddle * benchdata::kLeaves,
                benchdata::kMatches, rounds, rounds == 1 ? "" : "s, fastest of each");
    Timings best;
    for (int round = 0; round < rounds; ++round) {
        Timings timings;
        if (!runOnce(timings))
            return 1;
        if (best.empty())
            best = timings;
        for (std::size_t i = 0; i < best.size() && i < timings.size(); ++i)
            best[i].second = std::min(best[i].second, timings[i].second);
    }
    for (const auto &[action, ms] : best) {
        // A line of dots continues the action above it while the window answers.
        const bool pause = !action.startsWith(QLatin1String("  ..."));
        std::printf("%-62s %8.1f ms%s\n", qPrintable(action), ms, !pause || ms < kGoalMs ? "" : "   (over 200 ms)");
    }
    return 0;
}
