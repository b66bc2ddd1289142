// Measures the desktop controller on a large result: installing the results
// of a finished dual-volume run (which rebuilds both hierarchy trees), and one
// filter change with everything the result views then ask for (filtered
// matches, linked groups and both filtered trees).
//
//   cmake --build build/release --target bench_controller && build/release/bench/bench_controller
//
// The result is controllerbenchdata.h's: 100,051 folders per side, 50,000
// matches. Target: under 0.5 s for each figure.

#include "analyzercontroller.h"
#include "controllerbenchdata.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace qv;

namespace {

double timeIt(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

void report(const char *what, double seconds)
{
    std::printf("%-62s %8.3f s%s\n", what, seconds, seconds < 0.5 ? "" : "   (over 0.5 s)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    benchdata::DualVolumeResult data = benchdata::makeDualVolumeResult();
    QList<FolderNode> &nodesA = data.nodesA;
    QList<FolderNode> &nodesB = data.nodesB;
    ComparisonResult &result = data.result;

    std::printf("%lld + %lld scanned folders, %lld matches\n", qint64(nodesA.size()),
                qint64(nodesB.size()), qint64(result.matches.size()));

    AnalyzerController controller;
    controller.setFolderA(benchdata::rootA);
    controller.setFolderB(benchdata::rootB);

    report("completing a run (install results, rebuild both trees)", timeIt([&] {
               controller.applyDualVolumeResults(controller.runGeneration, std::move(nodesA),
                                                 std::move(nodesB), std::move(result));
           }));

    const auto viewsRebuild = [&] {
        qsizetype kept = controller.filteredMatches().size() + controller.linkedFolderGroups().size();
        kept += controller.treeRootA() ? 1 : 0;
        kept += controller.treeRootB() ? 1 : 0;
        return kept;
    };
    report("first view rebuild (filtered matches, groups, both trees)", timeIt([&] { viewsRebuild(); }));

    report("filter change: search \"sub7\" and view rebuild", timeIt([&] {
               controller.setSearchQuery(QStringLiteral("sub7"));
               viewsRebuild();
           }));
    report("filter change: category Diverged and view rebuild", timeIt([&] {
               controller.setFilterCategory(MatchCategory::Diverged);
               viewsRebuild();
           }));
    report("filter change: sort by size and view rebuild", timeIt([&] {
               controller.setSortOption(SortOption::TotalSize);
               viewsRebuild();
           }));
    report("filter change: show unique folders and view rebuild", timeIt([&] {
               controller.setShowUniqueFolders(true);
               viewsRebuild();
           }));
    return 0;
}
