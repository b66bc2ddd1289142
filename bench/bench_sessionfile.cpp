// Measures writing and reading a session file whose largest folder holds many
// direct files, and shows why the writer fills JSON objects in key order: the
// same file map inserted in hash order is quadratic.
//
//   bench_sessionfile [FILES]     (default 100000 files in one folder)

#include "savedanalysissession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int files = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;

    qv::FolderNode big;
    big.path = QStringLiteral("/media/backup/Big");
    big.name = QStringLiteral("Big");
    for (int i = 0; i < files; ++i) {
        qv::FileItem item;
        item.name = item.relativePath = QStringLiteral("file-%1.dat").arg(i);
        item.size = 1000 + i;
        item.modificationDate = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        big.descendantFiles.insert(item.name, item);
    }
    qv::SavedAnalysisSession session;
    session.folderAPath = QStringLiteral("/media/backup");
    session.scannedNodesA = {big};

    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = session.toJson();
    const qint64 writeMs = timer.elapsed();
    timer.restart();
    QString error;
    const std::optional<qv::SavedAnalysisSession> back = qv::SavedAnalysisSession::fromJson(bytes, &error);
    const qint64 readMs = timer.elapsed();
    if (!back || back->scannedNodesA.value(0).descendantFiles.size() != files) {
        std::fprintf(stderr, "round trip failed: %s\n", qPrintable(error));
        return 1;
    }

    // The same keys inserted into a bare QJsonObject, in hash order and sorted.
    const QStringList hashOrder = big.descendantFiles.keys();
    QStringList sorted = hashOrder;
    std::sort(sorted.begin(), sorted.end());
    timer.restart();
    QJsonObject unsortedObject;
    for (const QString &key : hashOrder)
        unsortedObject.insert(key, 1);
    const qint64 hashOrderMs = timer.elapsed();
    timer.restart();
    QJsonObject sortedObject;
    for (const QString &key : std::as_const(sorted))
        sortedObject.insert(key, 1);
    const qint64 sortedMs = timer.elapsed();

    std::printf("session file with %d files in one folder: %.1f MB\n", files, bytes.size() / 1e6);
    std::printf("  toJson   %6lld ms\n", static_cast<long long>(writeMs));
    std::printf("  fromJson %6lld ms\n", static_cast<long long>(readMs));
    std::printf("QJsonObject of %d members: hash order %lld ms, key order %lld ms\n", files,
                static_cast<long long>(hashOrderMs), static_cast<long long>(sortedMs));
    return 0;
}
