// Measures the desktop controller on a large result: installing the results
// of a finished dual-volume run (which rebuilds both hierarchy trees), and one
// filter change with everything the result views then ask for (filtered
// matches, linked groups and both filtered trees).
//
//   cmake --build build/release --target bench_controller && build/release/bench/bench_controller
//
// Each side has 100,051 folders (root, 50 folders, 2,000 below them, 98,000
// leaves with three files each); 50,000 leaves are matched across the sides.
// Target: under 0.5 s for each figure.

#include "analyzercontroller.h"
#include "treehierarchybuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace qv;

namespace {

constexpr int kTop = 50;
constexpr int kMiddle = 40;
constexpr int kLeaves = 49;
constexpr int kMatches = 50'000;

FolderNode makeFolder(const QString &root, const QString &relative, int files, qint64 bytes)
{
    FolderNode node;
    node.relativePathFromRoot = relative;
    node.path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    node.name = node.path.section(QLatin1Char('/'), -1);
    node.totalFilesCount = files;
    node.totalByteSize = bytes;
    return node;
}

// The folders of one side; leaves come last, in a fixed order.
QList<FolderNode> makeSide(const QString &root, QList<qsizetype> &leafPositions)
{
    QList<FolderNode> nodes;
    nodes.reserve(1 + kTop + kTop * kMiddle + kTop * kMiddle * kLeaves);
    const int leafFiles = 3;
    const qint64 leafBytes = 3 * 4096;
    nodes << makeFolder(root, QString(), kTop * kMiddle * kLeaves * leafFiles,
                        qint64(kTop) * kMiddle * kLeaves * leafBytes);
    for (int t = 0; t < kTop; ++t) {
        const QString top = QStringLiteral("Project %1").arg(t);
        nodes << makeFolder(root, top, kMiddle * kLeaves * leafFiles, qint64(kMiddle) * kLeaves * leafBytes);
        for (int m = 0; m < kMiddle; ++m) {
            const QString middle = top + QStringLiteral("/Sub%1").arg(m);
            nodes << makeFolder(root, middle, kLeaves * leafFiles, qint64(kLeaves) * leafBytes);
            for (int l = 0; l < kLeaves; ++l) {
                FolderNode leaf = makeFolder(root, middle + QStringLiteral("/leaf-%1").arg(l), leafFiles, leafBytes);
                for (int f = 0; f < leafFiles; ++f) {
                    const QString name = QStringLiteral("file%1.dat").arg(f);
                    leaf.descendantFiles.insert(name, FileItem{name, name, 4096, false, {}, {}});
                }
                leafPositions << nodes.size();
                nodes << leaf;
            }
        }
    }
    return nodes;
}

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

    QList<qsizetype> leavesA;
    QList<qsizetype> leavesB;
    QList<FolderNode> nodesA = makeSide(QStringLiteral("/Volumes/Backup A"), leavesA);
    QList<FolderNode> nodesB = makeSide(QStringLiteral("/Volumes/Backup B"), leavesB);

    ComparisonResult result;
    result.matches.reserve(kMatches);
    const MatchCategory categories[] = {MatchCategory::ExactDuplicate, MatchCategory::SourceBIsSuperset,
                                        MatchCategory::SourceAIsSuperset, MatchCategory::Diverged};
    for (int i = 0; i < kMatches; ++i) {
        FolderMatch match;
        match.folderA = nodesA[leavesA[i]];
        match.folderB = nodesB[leavesB[i]];
        match.category = categories[i % 4];
        match.similarityScore = 0.5 + (i % 50) / 100.0;
        match.commonFilesCount = 3;
        match.onlyInBFilesCount = match.category == MatchCategory::SourceBIsSuperset ? 1 : 0;
        match.onlyInAFilesCount = match.category == MatchCategory::SourceAIsSuperset ? 1 : 0;
        result.matches << match;
    }
    result.summary.foldersScannedA = int(nodesA.size());
    result.summary.foldersScannedB = int(nodesB.size());

    std::printf("%lld + %lld scanned folders, %lld matches\n", qint64(nodesA.size()),
                qint64(nodesB.size()), qint64(result.matches.size()));

    AnalyzerController controller;
    controller.setFolderA(QStringLiteral("/Volumes/Backup A"));
    controller.setFolderB(QStringLiteral("/Volumes/Backup B"));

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
