// Prints the hardware profile line, then measures the platform layer's hot
// paths: listing a folder tree with enumerateDirectoryFast on one thread, and
// SHA-256 throughput against Qt's own implementation.
//
//   bench_directorylisting [--profile-only] [FOLDER]
//
// Without FOLDER a tree of 200 folders of 500 empty files is made in a
// temporary folder.

#include "platform/platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

struct WalkTotals {
    qint64 entries = 0;
    // Counts the folders listed, the root among them, while entries leaves the root out: a made
    // tree gives 201 folders and 100,200 entries, 200 of them folders.
    qint64 folders = 0;
    qint64 bytes = 0;
};

// Goes through the tree with a stack of pending folders instead of recursion, so a deep tree costs
// heap and not call stack. The callback adds the subfolders it meets to that stack.
WalkTotals walk(const QString &root)
{
    WalkTotals totals;
    const std::atomic<bool> cancelled{false};
    std::vector<QString> stack{root};
    while (!stack.empty()) {
        // The path is moved out before the pop, since the callback pushes onto the same vector and
        // could reallocate it under a reference.
        const QString folder = std::move(stack.back());
        stack.pop_back();
        ++totals.folders;
        qv::platform::enumerateDirectoryFast(folder, false, cancelled, [&](qv::platform::RawDirEntry &&entry) {
            ++totals.entries;
            totals.bytes += entry.size;
            // A package counts as one entry and is not entered. The path is moved away last, after
            // the other fields were read.
            if (entry.isDirectory && !entry.isPackage)
                stack.push_back(std::move(entry.absolutePath));
        });
    }
    return totals;
}

bool makeTree(const QString &root, int folders, int filesPerFolder)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/folder-%2").arg(root).arg(f);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(QStringLiteral("%1/file-%2.dat").arg(folder).arg(i));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << qv::platform::detectCapabilities().summaryLine() << Qt::endl;
    QStringList arguments = app.arguments().mid(1);
    if (arguments.removeAll(QStringLiteral("--profile-only")) > 0)
        return 0;

    QTemporaryDir temporary;
    // value(0) gives an empty string when no folder was named, which selects the made tree. The
    // temporary folder object lives until main returns and then deletes what was made.
    QString root = arguments.value(0);
    if (root.isEmpty()) {
        root = temporary.path();
        if (!temporary.isValid() || !makeTree(root, 200, 500)) {
            std::fprintf(stderr, "cannot make the example tree\n");
            return 1;
        }
    }

    walk(root); // warm the caches
    // Nanoseconds of the quickest round; -1 means that none has finished yet.
    qint64 best = -1;
    WalkTotals totals;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        totals = walk(root);
        const qint64 elapsed = timer.nsecsElapsed();
        if (best < 0 || elapsed < best)
            best = elapsed;
    }
    // With best at 50,000,000 ns and 100,200 entries this prints 50.0 ms and 2,004,000 entries/s.
    out << QStringLiteral("listing: %1 entries in %2 folders, %3 bytes; best of 5: %4 ms, %5 entries/s")
               .arg(totals.entries)
               .arg(totals.folders)
               .arg(totals.bytes)
               .arg(best / 1e6, 0, 'f', 1)
               .arg(totals.entries / (best / 1e9), 0, 'f', 0)
        << Qt::endl;

    const QByteArray block(64 << 20, 'x');
    QElapsedTimer timer;
    timer.start();
    qv::platform::Sha256Hasher hasher;
    hasher.update(block.constData(), std::size_t(block.size()));
    const QString ours = hasher.finalizeHex();
    const double oursSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    // The hex conversion is timed here too, as it is in finalizeHex above, so both figures cover
    // the same steps.
    const QString qts = QString::fromLatin1(QCryptographicHash::hash(block, QCryptographicHash::Sha256).toHex());
    const double qtSeconds = timer.nsecsElapsed() / 1e9;
    out << QStringLiteral("sha-256 of 64 MiB: platform %1 MB/s, Qt %2 MB/s%3")
               .arg(block.size() / oursSeconds / 1e6, 0, 'f', 0)
               .arg(block.size() / qtSeconds / 1e6, 0, 'f', 0)
               .arg(ours == qts ? QString() : QStringLiteral(" (DIGESTS DIFFER)"))
        << Qt::endl;
    // A differing digest also fails the process, so a calling script can notice it without reading
    // the output.
    return ours == qts ? 0 : 1;
}
