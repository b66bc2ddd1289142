/*
 * Builds two equal folder trees and a list of matches between them in memory, without touching a
 * disk. makeDualVolumeResult calls makeSide once for each side, and makeSide notes where the
 * leaves stand in its list. Those positions then pair leaf i of one side with leaf i of the other.
 * No random values go in, so folder names, sizes and categories come out the same on each run.
 */
#pragma once

// The large dual-volume result that the desktop benchmarks install: each
// side has 100,051 folders (root, 50 folders, 2,000 below them, 98,000 leaves
// with three files each), and 50,000 leaves are matched across the sides,
// the four categories in turn.

#include "analysisrecords.h"

#include <QList>
#include <QString>

namespace benchdata {

inline constexpr int kTop = 50;
inline constexpr int kMiddle = 40;
inline constexpr int kLeaves = 49;
// Must not exceed the 98,000 leaves of a side (50 * 40 * 49), because the match number indexes the
// leaf positions directly.
inline constexpr int kMatches = 50'000;

inline const QString rootA = QStringLiteral("/Volumes/Backup A");
inline const QString rootB = QStringLiteral("/Volumes/Backup B");

// Takes the totals from the caller and sums nothing. The name is the last path part: "Project
// 0/Sub1" gives "Sub1", and the empty relative path of the root gives "Backup A".
inline qv::FolderNode makeFolder(const QString &root, const QString &relative, int files, qint64 bytes)
{
    qv::FolderNode node;
    node.relativePathFromRoot = relative;
    node.path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    node.name = node.path.section(QLatin1Char('/'), -1);
    node.totalFilesCount = files;
    node.totalByteSize = bytes;
    return node;
}

// The folders of one side; leaves come last, in a fixed order.
inline QList<qv::FolderNode> makeSide(const QString &root, QList<qsizetype> &leafPositions)
{
    QList<qv::FolderNode> nodes;
    nodes.reserve(1 + kTop + kTop * kMiddle + kTop * kMiddle * kLeaves);
    const int leafFiles = 3;
    const qint64 leafBytes = 3 * 4096;
    // The totals cover the whole subtree: 98,000 leaves of three files make 294,000 files. The
    // cast comes first so that the byte product is computed in 64 bits.
    nodes << makeFolder(root, QString(), kTop * kMiddle * kLeaves * leafFiles,
                        qint64(kTop) * kMiddle * kLeaves * leafBytes);
    for (int t = 0; t < kTop; ++t) {
        const QString top = QStringLiteral("Project %1").arg(t);
        nodes << makeFolder(root, top, kMiddle * kLeaves * leafFiles, qint64(kMiddle) * kLeaves * leafBytes);
        for (int m = 0; m < kMiddle; ++m) {
            const QString middle = top + QStringLiteral("/Sub%1").arg(m);
            nodes << makeFolder(root, middle, kLeaves * leafFiles, qint64(kLeaves) * leafBytes);
            for (int l = 0; l < kLeaves; ++l) {
                qv::FolderNode leaf =
                    makeFolder(root, middle + QStringLiteral("/leaf-%1").arg(l), leafFiles, leafBytes);
                for (int f = 0; f < leafFiles; ++f) {
                    const QString name = QStringLiteral("file%1.dat").arg(f);
                    // Only leaves carry file records; the folders above them hold totals.
                    leaf.descendantFiles.insert(name, qv::FileItem{name, name, 4096, false, {}, {}});
                }
                // Taken before the append, so it is the index the leaf is about to get. Parents
                // stand between the leaves: the first leaf is at 3, and the first one of Sub1 at
                // 53.
                leafPositions << nodes.size();
                nodes << leaf;
            }
        }
    }
    return nodes;
}

struct DualVolumeResult {
    QList<qv::FolderNode> nodesA;
    QList<qv::FolderNode> nodesB;
    qv::ComparisonResult result;
};

inline DualVolumeResult makeDualVolumeResult()
{
    DualVolumeResult data;
    QList<qsizetype> leavesA;
    QList<qsizetype> leavesB;
    data.nodesA = makeSide(rootA, leavesA);
    data.nodesB = makeSide(rootB, leavesB);

    data.result.matches.reserve(kMatches);
    const qv::MatchCategory categories[] = {qv::MatchCategory::ExactDuplicate, qv::MatchCategory::SourceBIsSuperset,
                                            qv::MatchCategory::SourceAIsSuperset, qv::MatchCategory::Diverged};
    for (int i = 0; i < kMatches; ++i) {
        qv::FolderMatch match;
        match.folderA = data.nodesA[leavesA[i]];
        match.folderB = data.nodesB[leavesB[i]];
        match.category = categories[i % 4];
        // Runs from 0.50 to 0.99 and starts again after 50 matches, whatever the category.
        match.similarityScore = 0.5 + (i % 50) / 100.0;
        match.commonFilesCount = 3;
        match.onlyInBFilesCount = match.category == qv::MatchCategory::SourceBIsSuperset ? 1 : 0;
        match.onlyInAFilesCount = match.category == qv::MatchCategory::SourceAIsSuperset ? 1 : 0;
        data.result.matches << match;
    }
    data.result.summary.foldersScannedA = int(data.nodesA.size());
    data.result.summary.foldersScannedB = int(data.nodesB.size());
    return data;
}

} // namespace benchdata
