#pragma once

// Folder records for the comparison tests: made by hand (their paths do not
// exist, so the comparison falls back to their stored files and never touches
// the disk; totals and fingerprints are whatever a test sets), or scanned
// from a fixture tree.

#include "analysisrecords.h"
#include "scannerengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <atomic>
#include <utility>

using FileList = QList<std::pair<QString, qint64>>;

inline qv::AnalyzerSettings withThreshold(double threshold)
{
    qv::AnalyzerSettings settings;
    settings.similarityThreshold = threshold;
    return settings;
}

// The folders of a scan with default settings; empty (with a warning) when it fails.
inline QList<qv::FolderNode> scanned(const QString &path)
{
    const std::atomic<bool> cancelled{false};
    const qv::ScanResult result = qv::ScannerEngine::scan(path, qv::AnalyzerSettings(), cancelled);
    if (!result.success)
        qWarning("scan of %s failed: %s", qPrintable(path), qPrintable(result.errorMessage));
    return result.folders;
}

// `count` files named prefix0, prefix1, ... of `size` bytes each.
inline FileList numberedFiles(const QString &prefix, int count, qint64 size, int first = 0)
{
    FileList files;
    for (int i = first; i < first + count; ++i)
        files.append({prefix + QString::number(i), size});
    return files;
}

inline FileList sameSize(const QStringList &names, qint64 size)
{
    FileList files;
    for (const QString &name : names)
        files.append({name, size});
    return files;
}

class SyntheticTree {
public:
    // The root holds nothing of its own; its fingerprint is unique to the tree.
    explicit SyntheticTree(const QString &rootName)
        : m_rootPath(QStringLiteral("/nonexistent-quorvel-fixture/") + rootName)
    {
        qv::FolderNode root;
        root.name = rootName;
        root.path = m_rootPath;
        root.structuralFingerprint = QStringLiteral("root:") + rootName;
        m_folders.append(root);
    }

    // A folder whose totals are its stored files; the fingerprint defaults to
    // one no other folder has.
    qv::FolderNode &add(const QString &relativePath, const FileList &files, const QString &fingerprint = {})
    {
        qv::FolderNode node;
        node.name = relativePath.section(QLatin1Char('/'), -1);
        node.path = m_rootPath + QLatin1Char('/') + relativePath;
        node.relativePathFromRoot = relativePath;
        for (const auto &[name, size] : files) {
            node.descendantFiles.insert(name, qv::FileItem{name, name, size, false, {}, {}});
            ++node.totalFilesCount;
            node.totalByteSize += size;
        }
        node.structuralFingerprint = fingerprint.isEmpty() ? QStringLiteral("unique:") + node.path : fingerprint;
        m_folders.append(node);
        return m_folders.last();
    }

    qv::FolderNode &root() { return m_folders.first(); }
    qv::FolderNode &folder(const QString &relativePath)
    {
        for (qv::FolderNode &node : m_folders) {
            if (node.relativePathFromRoot == relativePath)
                return node;
        }
        qFatal("no synthetic folder %s", qPrintable(relativePath));
    }
    const QList<qv::FolderNode> &folders() const { return m_folders; }

private:
    QString m_rootPath;
    QList<qv::FolderNode> m_folders;
};

// "relA|relB" for each match, in match order: a compact picture of a result.
inline QStringList pairsOf(const QList<qv::FolderMatch> &matches)
{
    QStringList pairs;
    for (const qv::FolderMatch &match : matches)
        pairs.append(match.folderA.relativePathFromRoot + QLatin1Char('|') + match.folderB.relativePathFromRoot);
    return pairs;
}

// The match whose folderA lies at `relativePath`; null when there is none.
inline const qv::FolderMatch *matchWithA(const QList<qv::FolderMatch> &matches, const QString &relativePath)
{
    for (const qv::FolderMatch &match : matches) {
        if (match.folderA.relativePathFromRoot == relativePath)
            return &match;
    }
    return nullptr;
}

// A match's counts, bytes and similarity against {identical, only in A, only
// in B, modified} files of `fileSize` bytes each.
inline void compareCounts(const qv::FolderMatch &match, const QList<int> &counts, qint64 fileSize)
{
    QCOMPARE(match.commonFilesCount, counts[0]);
    QCOMPARE(match.onlyInAFilesCount, counts[1]);
    QCOMPARE(match.onlyInBFilesCount, counts[2]);
    QCOMPARE(match.modifiedFilesCount, counts[3]);
    QCOMPARE(match.commonByteSize, fileSize * counts[0]);
    QCOMPARE(match.onlyInAByteSize, fileSize * counts[1]);
    QCOMPARE(match.onlyInBByteSize, fileSize * counts[2]);
    QCOMPARE(match.similarityScore, double(counts[0]) / double(counts[0] + counts[1] + counts[2] + counts[3]));
}
