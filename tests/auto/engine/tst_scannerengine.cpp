/*
 * Runs real scans over small trees built on disk and checks the returned folder nodes, totals,
 * fingerprints, errors and progress reports. Most tests build a FixtureTree, scan it through
 * runScan(), pass the result to verifyInvariants(), which recomputes hashes and totals
 * independently, and then check exact values worked out by hand. Tests about permissions go
 * through scanUnprivileged() instead, which starts this same program again as a helper; main()
 * sees the helper switch, and printScan() sends the result back as JSON. Tests that change
 * process-wide state, such as the pool's thread count, the limit on open files or a mount, must
 * restore it for the tests that follow.
 */
#include "scannerengine.h"

#include "analysisthreadpool.h"
#include "fixturetree.h"
#include "helperprogram.h"
#include "platform/platform.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>
#include <functional>

using namespace qv;

namespace {

// A folder with no files and no subfolders has this plain text as its fingerprint, not a hash. A
// parent's hash line carries it as it stands, as in "D:x:empty-folder".
const QString kEmpty = QStringLiteral("empty-folder");
// This and the next text are compared with currentItem exactly, so a change to the wording in the
// scanner must be made here too.
const QString kPhase = QStringLiteral("Computing hardware-accelerated structural fingerprints...");
const QString kDone = QStringLiteral("Indexing complete");

// Returns 64 lower-case hex digits, the form a folder's fingerprint takes once it has content.
QString sha256Hex(const QByteArray &lines)
{
    return QString::fromLatin1(QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex());
}

// Doubles backslashes before turning newlines into a backslash and an "n". In the reverse order
// the backslash just added for a newline would be doubled as well, and a real newline would look
// like a name holding a backslash and an "n".
QByteArray escaped(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out.toUtf8();
}

// One scan's outcome together with what the tests need to examine it: the reports in the order
// they arrived and an index of the nodes by relative path. The root has the empty string as its
// key.
struct Scan {
    ScanResult result;
    QList<ScanProgress> reports;
    QHash<QString, FolderNode> byPath; // keyed by relativePathFromRoot

    // Gives a shared default node when the path is not in the index, so a wrong path shows up as a
    // failed comparison and not as a crash. The reference into the index is good for as long as
    // the Scan lives unchanged.
    const FolderNode &node(const QString &relative) const
    {
        static const FolderNode missing;
        const auto it = byPath.constFind(relative);
        return it == byPath.cend() ? missing : *it;
    }
};

// Wraps the scan call for the tests: a null flag means the scan cannot be cancelled, and onReport
// lets a test react while the scan is still running, for example by raising the flag.
Scan runScan(const QString &root, bool ignoreHidden = true, const std::atomic<bool> *flag = nullptr,
             const std::function<void(const ScanProgress &)> &onReport = {})
{
    Scan scan;
    AnalyzerSettings settings;
    settings.ignoreHiddenAndSystemFiles = ignoreHidden;
    // Stands in for the flag when the caller gives none. It is declared ahead of the call so that
    // it outlives the whole scan.
    std::atomic<bool> never{false};
    scan.result = ScannerEngine::scan(root, settings, flag ? *flag : never, [&](const ScanProgress &report) {
        // The report is stored before the callback runs, so a report that makes the callback
        // cancel the scan is still found in the list.
        scan.reports.append(report);
        if (onReport)
            onReport(report);
    });
    // The const view keeps the implicitly shared list from detaching, which would copy all nodes.
    // Two nodes with the same relative path would collapse into one entry here; verifyInvariants()
    // notices that by comparing sizes.
    for (const FolderNode &node : std::as_const(scan.result.folders))
        scan.byPath.insert(node.relativePathFromRoot, node);
    return scan;
}

// Turns "Photos/2020" into "Photos" and "Photos" into the empty string, the root's key. The root
// itself also gives the empty string, so callers must leave the root out or it would become its
// own child.
QString parentOf(const QString &relative)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

// Unread folders carry a marker text in place of a content hash, so checks that recompute hashes
// have to ask this first.
bool isUnreadFingerprint(const QString &fingerprint)
{
    return fingerprint.startsWith(kUnreadFolderFingerprintPrefix);
}

// Checks every node against the record's promises, recomputes its fingerprint
// from its own files and its children's fingerprints, its unread count from
// its children's, and compares its identity and its files' links with what
// the system says of its path now.
void verifyInvariants(const Scan &scan)
{
    QVERIFY(scan.result.success);
    QCOMPARE(scan.byPath.size(), scan.result.folders.size());
    // Holds pointers into the folder list. They stay valid because the scan is const here and the
    // list is not touched while they are in use.
    QHash<QString, QList<const FolderNode *>> children;
    int previousDepth = 0;
    for (const FolderNode &node : scan.result.folders) {
        const QString &relative = node.relativePathFromRoot;
        // The depth is the number of slashes plus one, with the root at 0: "Photos" is 1 and
        // "Photos/2020" is 2.
        const int depth = relative.isEmpty() ? 0 : int(relative.count(QLatin1Char('/'))) + 1;
        QVERIFY2(depth >= previousDepth, "folders are not shallowest first");
        previousDepth = depth;
        if (!relative.isEmpty()) {
            // The depth check above and this one together mean that a parent stands in the list
            // before its children, so the list can be walked backwards to sum children into
            // parents.
            QVERIFY2(scan.byPath.contains(parentOf(relative)), qPrintable(relative));
            children[parentOf(relative)].append(&node);
        }
    }
    QCOMPARE(scan.result.folders.first().relativePathFromRoot, QString());

    for (const FolderNode &node : scan.result.folders) {
        const QList<const FolderNode *> kids = children.value(node.relativePathFromRoot);
        QCOMPARE(node.subfolderCount, kids.size());
        int count = int(node.descendantFiles.size());
        qint64 bytes = 0;
        QStringList fileNames = node.descendantFiles.keys();
        // The hash depends on line order, while a hash table's key order is arbitrary. Sorting by
        // name gives one fixed order, files first and subfolders after them.
        std::sort(fileNames.begin(), fileNames.end());
        QByteArray lines;
        for (const QString &name : fileNames) {
            const FileItem &item = node.descendantFiles[name];
            QCOMPARE(item.name, name);
            QCOMPARE(item.relativePath, name);
            // A scan lists names, sizes and dates; content hashes are not filled in at this stage.
            QVERIFY(!item.sampleHash.has_value());
            bytes += item.size;
            // One line per file with name and size, so "a.jpg" of 1000 bytes gives "F:a.jpg:1000".
            // The date is left out on purpose of the comparison: copies with different dates still
            // match.
            lines += "F:" + escaped(name) + ':' + QByteArray::number(item.size) + '\n';
        }
        const bool unread = isUnreadFingerprint(node.structuralFingerprint);
        const QByteArray encodedPath = qv::platform::encodeFileName(node.path);
        // PATH_MAX counts the closing null byte, so a path must be shorter than it to be handed to
        // the system in one call. Deeper folders skip the identity checks below but still have
        // their hashes and totals checked.
        const bool pathFits = encodedPath.size() < PATH_MAX;
        if (!unread && pathFits) {
            struct stat attributes;
            QVERIFY2(::stat(encodedPath.constData(), &attributes) == 0, qPrintable(node.path));
            QCOMPARE(node.deviceNumber, quint64(attributes.st_dev));
            QCOMPARE(node.inodeNumber, quint64(attributes.st_ino));
            for (const FileItem &item : node.descendantFiles) {
                QVERIFY(::lstat((encodedPath + '/' + qv::platform::encodeFileName(item.name)).constData(), &attributes) == 0);
                // Packages are listed as files but are directories on disk, and a directory's link
                // count can exceed 1 merely because of its subfolders. Hence directories must
                // report no other links.
                QCOMPARE(item.hasOtherLinks, !S_ISDIR(attributes.st_mode) && attributes.st_nlink > 1);
            }
        }
        // An unread folder counts itself; a folder that was read contributes just what its
        // children add up to.
        int unreadBelow = unread ? 1 : 0;
        QList<const FolderNode *> sortedKids = kids;
        std::sort(sortedKids.begin(), sortedKids.end(),
                  [](const FolderNode *a, const FolderNode *b) { return a->name < b->name; });
        for (const FolderNode *kid : sortedKids) {
            count += kid->totalFilesCount;
            bytes += kid->totalByteSize;
            // A child's line holds its name and its whole fingerprint, so a change deep in the
            // tree alters the hash of each folder above it, up to the root.
            lines += "D:" + escaped(kid->name) + ':' + kid->structuralFingerprint.toLatin1() + '\n';
            QCOMPARE(kid->path, node.path + QLatin1Char('/') + kid->name);
            unreadBelow += kid->unreadFolderCount;
        }
        QCOMPARE(node.totalFilesCount, count);
        QCOMPARE(node.totalByteSize, bytes);
        QCOMPARE(node.unreadFolderCount, unreadBelow);
        // The marker of an unread folder differs from scan to scan and cannot be recomputed, so it
        // is left out here. Its parents are still checked, since their lines include the marker as
        // text.
        if (!unread)
            QCOMPARE(node.structuralFingerprint, lines.isEmpty() ? kEmpty : sha256Hex(lines));
    }
}

// Shared by the side that starts the helper and by main(), which recognises it; both must use the
// same text.
constexpr char kScanHelperSwitch[] = "--scan-as-helper";

// The helper side: scans `root` and prints what the tests below look at, as
// one JSON object.
int printScan(const QString &root)
{
    const Scan scan = runScan(root);
    QJsonArray folders;
    for (const FolderNode &node : scan.result.folders) {
        folders.append(QJsonObject{{"relative", node.relativePathFromRoot},
                                   {"path", node.path},
                                   {"fingerprint", node.structuralFingerprint},
                                   {"unread", node.unreadFolderCount},
                                   {"files", node.totalFilesCount},
                                   {"bytes", node.totalByteSize},
                                   {"subfolders", node.subfolderCount}});
    }
    const QJsonObject out{{"success", scan.result.success},
                          {"error", scan.result.errorMessage},
                          {"unread", scan.result.unreadFolderCount},
                          {"unreadPaths", QJsonArray::fromStringList(scan.result.firstUnreadFolderPaths)},
                          {"folders", folders}};
    // JSON text escapes control characters, so it holds no null byte that would cut the output
    // short. Nothing else may be printed to standard output here, because the parent parses it as
    // one document.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    // A failed scan also returns 0. Its failure travels in the "success" and "error" fields, so
    // the parent can tell it from a helper that did not run.
    return 0;
}

// Scans `root` as an ordinary user, so that permissions apply: this program
// runs again as a helper, given up to the user 65534 by setpriv when the
// tests run as root. Only the fields that printScan() prints are filled.
Scan scanUnprivileged(const QString &root)
{
    Scan scan;
    const std::optional<QByteArray> printed =
        runProgram(unprivilegedHelperCommand({QString::fromLatin1(kScanHelperSwitch), root}));
    // With no output the caller gets a Scan without folders, and the warning tells this case apart
    // from a scan that found nothing.
    if (!printed) {
        qWarning("the scan helper failed");
        return scan;
    }
    // Output that does not parse gives an empty object, from which success reads as false and the
    // folder list as empty.
    const QJsonObject out = QJsonDocument::fromJson(*printed).object();
    scan.result.success = out.value("success").toBool();
    scan.result.errorMessage = out.value("error").toString();
    scan.result.unreadFolderCount = out.value("unread").toInt();
    for (const QJsonValue &path : out.value("unreadPaths").toArray())
        scan.result.firstUnreadFolderPaths.append(path.toString());
    for (const QJsonValue &value : out.value("folders").toArray()) {
        const QJsonObject object = value.toObject();
        FolderNode node;
        node.relativePathFromRoot = object.value("relative").toString();
        node.path = object.value("path").toString();
        node.structuralFingerprint = object.value("fingerprint").toString();
        node.unreadFolderCount = object.value("unread").toInt();
        node.totalFilesCount = object.value("files").toInt();
        // Byte totals are 64-bit, so they are read with toInteger(); toInt() would give 0 for a
        // value beyond 32 bits.
        node.totalByteSize = object.value("bytes").toInteger();
        node.subfolderCount = object.value("subfolders").toInt();
        // The array keeps the scanner's order, so folders.first() is the root here as well.
        scan.result.folders.append(node);
        scan.byPath.insert(node.relativePathFromRoot, node);
    }
    return scan;
}

} // namespace

// Each slot builds its own tree, so the tests do not depend on one another's files. A slot with
// the suffix _data fills the rows for the test of the same name, which then runs once per row.
class tst_ScannerEngine : public QObject {
    Q_OBJECT
private slots:
    void invalidPathsGiveTheMessage_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << QStringLiteral("nowhere");
        QTest::newRow("regular file") << QStringLiteral("plain.txt");
        QTest::newRow("link to a file") << QStringLiteral("link.txt");
        // A null string marks this row. The test turns it into an empty path, since joining it to
        // the tree would name the fixture's root, which is a valid folder.
        QTest::newRow("empty path") << QString();
    }

    void invalidPathsGiveTheMessage()
    {
        QFETCH(QString, relative);
        FixtureTree tree;
        tree.addFile(QStringLiteral("plain.txt"), 4);
        tree.addSymlink(QStringLiteral("link.txt"), tree.path(QStringLiteral("plain.txt")));
        const QString path = relative.isNull() ? QString() : tree.path(relative);
        const Scan scan = runScan(path);
        // The message ends with the path exactly as it was passed in, and for the empty path it
        // ends after the space.
        QCOMPARE(scan.result.errorMessage, QStringLiteral("Selected path is not a valid directory: ") + path);
        QVERIFY(!scan.result.success);
        QVERIFY(!scan.result.cancelled);
        QVERIFY(scan.result.folders.isEmpty());
        // The path is rejected before any work starts, so not even a closing report is sent.
        QVERIFY(scan.reports.isEmpty());
    }

    void emptyRootIsOneEmptyNode()
    {
        FixtureTree tree;
        // The trailing slash is part of the test: the node's path must come back without it and
        // its name must still be the last component, not empty.
        const Scan scan = runScan(tree.root() + QLatin1Char('/'));
        QVERIFY(scan.result.success);
        QVERIFY(!scan.result.cancelled);
        QVERIFY(scan.result.errorMessage.isEmpty());
        QCOMPARE(scan.result.folders.size(), 1);
        const FolderNode &root = scan.result.folders.first();
        QCOMPARE(root.name, QFileInfo(tree.root()).fileName());
        QCOMPARE(root.path, tree.root());
        QCOMPARE(root.relativePathFromRoot, QString());
        QCOMPARE(root.totalFilesCount, 0);
        QCOMPARE(root.totalByteSize, 0);
        QCOMPARE(root.subfolderCount, 0);
        QVERIFY(root.descendantFiles.isEmpty());
        QCOMPARE(root.structuralFingerprint, kEmpty);
    }

    void rootHoldingOneEmptyFolder()
    {
        FixtureTree tree;
        tree.addFolder(QStringLiteral("x"));
        const Scan scan = runScan(tree.root());
        QCOMPARE(scan.result.folders.size(), 2);
        QCOMPARE(scan.result.folders.at(0).relativePathFromRoot, QString());
        QCOMPARE(scan.result.folders.at(1).relativePathFromRoot, QStringLiteral("x"));
        QCOMPARE(scan.node("x").structuralFingerprint, kEmpty);
        QCOMPARE(scan.node("x").name, QStringLiteral("x"));
        QCOMPARE(scan.node("x").path, tree.path(QStringLiteral("x")));
        // The root is not empty, as it holds a folder, so its fingerprint is a real hash over the
        // child's single line.
        QCOMPARE(scan.node("").structuralFingerprint, sha256Hex("D:x:empty-folder\n"));
        QCOMPARE(scan.node("").subfolderCount, 1);
        // Folders without files hold no table at all: many folders of a tree
        // hold only folders.
        QCOMPARE(scan.node("").descendantFiles.capacity(), 0);
        QCOMPARE(scan.node("x").descendantFiles.capacity(), 0);
    }

    void nestedTreeHasTotalsFilesAndFingerprints()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("top.txt"), 3);
        tree.addFile(QStringLiteral("Photos/2020/b.jpg"), 2000);
        tree.addFile(QStringLiteral("Photos/2020/a.jpg"), 1000);
        tree.addFile(QStringLiteral("Photos/notes.txt"), 7);
        tree.addFolder(QStringLiteral("Photos/2021"));
        tree.addFile(QStringLiteral("Docs/cv.pdf"), 50);
        // The stamp has a part below one second, 123 ms, which shows that dates are kept in
        // milliseconds and not cut to whole seconds.
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1600000000123, Qt::UTC);
        QVERIFY(tree.setModified(QStringLiteral("Docs/cv.pdf"), stamp));

        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QCOMPARE(scan.result.folders.size(), 5);
        QCOMPARE(scan.node("").totalFilesCount, 5);
        // The files add up to 3 + 2000 + 1000 + 7 + 50 = 3060 bytes. Folders themselves add no
        // size.
        QCOMPARE(scan.node("").totalByteSize, 3060);
        QCOMPARE(scan.node("").subfolderCount, 2);
        QCOMPARE(scan.node("Photos").totalFilesCount, 3);
        QCOMPARE(scan.node("Photos").totalByteSize, 3007);
        QCOMPARE(scan.node("Photos/2020").name, QStringLiteral("2020"));
        QCOMPARE(scan.node("Photos/2020").path, tree.path(QStringLiteral("Photos/2020")));
        QCOMPARE(scan.node("Photos/2021").structuralFingerprint, kEmpty);

        // The files were created as b.jpg and then a.jpg, so this order proves that the lines are
        // sorted by name and not taken as listed.
        const QString print2020 = sha256Hex("F:a.jpg:1000\nF:b.jpg:2000\n");
        QCOMPARE(scan.node("Photos/2020").structuralFingerprint, print2020);
        // Photos has one file line followed by two folder lines. The name of Photos itself does
        // not occur: a folder's name is part of its parent's hash, not of its own.
        QCOMPARE(scan.node("Photos").structuralFingerprint,
                 sha256Hex("F:notes.txt:7\nD:2020:" + print2020.toLatin1() + "\nD:2021:empty-folder\n"));

        const FileItem cv = scan.node("Docs").descendantFiles.value(QStringLiteral("cv.pdf"));
        QCOMPARE(cv.size, 50);
        QVERIFY(cv.modificationDate.has_value());
        QCOMPARE(cv.modificationDate->toMSecsSinceEpoch(), stamp.toMSecsSinceEpoch());
        QCOMPARE(cv.modificationDate->timeSpec(), Qt::UTC);
    }

    void siblingFingerprints_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("equal");
        // Equality under different folder names is what lets a copied folder be recognised as a
        // duplicate of its source.
        QTest::newRow("only the folder names differ") << QString() << true;
        QTest::newRow("one size changed") << QStringLiteral("size") << false;
        QTest::newRow("one file renamed") << QStringLiteral("rename") << false;
        QTest::newRow("one date changed") << QStringLiteral("date") << true;
        QTest::newRow("a file added") << QStringLiteral("add") << false;
        QTest::newRow("an empty folder added") << QStringLiteral("folder") << false;
    }

    void siblingFingerprints()
    {
        QFETCH(QString, change);
        QFETCH(bool, equal);
        FixtureTree tree;
        // Both sides start out identical, so the one change made below to the copy is the sole
        // reason for any difference.
        for (const QString &side : {QStringLiteral("Original"), QStringLiteral("Copy of it")}) {
            tree.addFile(side + QStringLiteral("/a.txt"), 10);
            tree.addFile(side + QStringLiteral("/sub/b.bin"), 4096);
        }
        // One byte more, 4097 against 4096, changes the line of a file one level down. The
        // difference has to reach the side folder through the fingerprint of "sub".
        if (change == QLatin1String("size"))
            tree.addFile(QStringLiteral("Copy of it/sub/b.bin"), 4097);
        else if (change == QLatin1String("rename"))
            QVERIFY(QFile::rename(tree.path(QStringLiteral("Copy of it/a.txt")), tree.path(QStringLiteral("Copy of it/A.txt"))));
        else if (change == QLatin1String("date"))
            QVERIFY(tree.setModified(QStringLiteral("Copy of it/a.txt"), QDateTime::currentDateTimeUtc().addYears(-3)));
        else if (change == QLatin1String("add"))
            tree.addFile(QStringLiteral("Copy of it/sub/c"), 0);
        else if (change == QLatin1String("folder"))
            tree.addFolder(QStringLiteral("Copy of it/sub/empty"));

        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QCOMPARE(scan.node("Original").structuralFingerprint == scan.node("Copy of it").structuralFingerprint, equal);
    }

    void forgedNameDoesNotCollide()
    {
        FixtureTree tree;
        // Written unescaped, this one name with size 2 would give "F:a:1" and "F:b:2" on two
        // lines, exactly the lines of the two files in "two".
        tree.addFile(QStringLiteral("one/a:1\nF:b"), 2);
        tree.addFile(QStringLiteral("two/a"), 1);
        tree.addFile(QStringLiteral("two/b"), 2);
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QCOMPARE(scan.node("two").structuralFingerprint, sha256Hex("F:a:1\nF:b:2\n"));
        // The doubled backslash in this literal is one backslash in the hashed text, so the forged
        // name stays on a single line.
        QCOMPARE(scan.node("one").structuralFingerprint, sha256Hex("F:a:1\\nF:b:2\n"));
    }

    // Each byte that is not UTF-8 reads as U+EF00 plus the byte, so names
    // that differ in such bytes stay apart, and their folders open.
    void namesThatAreNotUtf8StayApart()
    {
        FixtureTree tree;
        QVERIFY(tree.addFileBytes("dup\xff", 5));
        QVERIFY(tree.addFileBytes("dup\xfe", 7));
        QVERIFY(tree.addFileBytes("sub\xff/in\xe9", 3));
        QVERIFY(tree.addFolderBytes("sub\xfe"));
        // The byte 0xFF becomes U+EF00 + 0xFF = U+EFFF, and 0xFE becomes U+EFFE. Had both turned
        // into the same replacement character, one file would have overwritten the other in the
        // table.
        const QString dupFF = QStringLiteral("dup") + QChar(0xEFFF);
        const QString dupFE = QStringLiteral("dup") + QChar(0xEFFE);
        const QString subFF = QStringLiteral("sub") + QChar(0xEFFF);
        const QString subFE = QStringLiteral("sub") + QChar(0xEFFE);
        const QString inE9 = QStringLiteral("in") + QChar(0xEFE9);

        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QCOMPARE(scan.result.folders.size(), 3);
        const FolderNode &root = scan.node("");
        QCOMPARE(root.subfolderCount, 2);
        QCOMPARE(root.descendantFiles.size(), 2);
        QCOMPARE(root.descendantFiles.value(dupFF).size, 5);
        QCOMPARE(root.descendantFiles.value(dupFE).size, 7);
        QCOMPARE(root.totalFilesCount, 3);
        // 5 + 7 + 3 = 15; losing one of the two "dup" files would leave 10 or 8.
        QCOMPARE(root.totalByteSize, 15);
        QCOMPARE(scan.reports.last().filesScanned, 3);
        const FolderNode &sub = scan.node(subFF);
        QCOMPARE(sub.path, tree.root() + QLatin1Char('/') + subFF);
        QCOMPARE(sub.descendantFiles.keys(), QStringList{inE9});
        // The hash uses the UTF-8 form of the mapped character, not the byte on disk: 0xE9 reads
        // as U+EFE9, which is encoded as EE BF A9.
        QCOMPARE(sub.structuralFingerprint, sha256Hex("F:in\xee\xbf\xa9:3\n"));
        QCOMPARE(scan.node(subFE).structuralFingerprint, kEmpty);
        // The folder is empty but was opened. A failure to open it must show as unread, so a count
        // of 0 sets a real empty folder apart from an unreadable one.
        QCOMPARE(scan.node(subFE).unreadFolderCount, 0);
    }

    // Two copies whose byte-named folders hold different files: before such
    // folders could be opened both listed as empty and the copies were equal.
    void copiesDifferingInsideAByteNamedFolderDiffer()
    {
        FixtureTree first;
        FixtureTree second;
        for (FixtureTree *tree : {&first, &second})
            tree->addFile(QStringLiteral("common.bin"), 3000);
        // Both inner files have 2000 bytes and the folders have the same name, so counts and
        // totals agree between the trees. The inner file's name is what must set them apart.
        QVERIFY(first.addFileBytes("caf\xe9/x.bin", 2000));
        QVERIFY(second.addFileBytes("caf\xe9/y.bin", 2000));
        const Scan a = runScan(first.root());
        const Scan b = runScan(second.root());
        verifyInvariants(a);
        verifyInvariants(b);
        const QString cafe = QStringLiteral("caf") + QChar(0xEFE9);
        QCOMPARE(a.node(cafe).structuralFingerprint, sha256Hex("F:x.bin:2000\n"));
        QCOMPARE(b.node(cafe).structuralFingerprint, sha256Hex("F:y.bin:2000\n"));
        QCOMPARE(a.node("").totalFilesCount, 2);
        QCOMPARE(a.node("").structuralFingerprint,
                 sha256Hex("F:common.bin:3000\nD:caf\xee\xbf\xa9:" + sha256Hex("F:x.bin:2000\n").toLatin1() + "\n"));
        QVERIFY(a.node("").structuralFingerprint != b.node("").structuralFingerprint);
    }

    void hardLinkedFilesAreMarked()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("one.bin"), 10);
        tree.addFile(QStringLiteral("solo.bin"), 10);
        tree.addFile(QStringLiteral("snapshot/old.bin"), 20);
        // A hard link gives one file a second name, so its link count becomes 2 and both names
        // must be marked.
        QVERIFY(::link(QFile::encodeName(tree.path(QStringLiteral("one.bin"))).constData(),
                       QFile::encodeName(tree.path(QStringLiteral("two.bin"))).constData()) == 0);
        // The other name may lie outside the scanned tree.
        FixtureTree elsewhere;
        // Hard links work only within one file system, so this call needs both fixtures to be on
        // the same one.
        QVERIFY(::link(QFile::encodeName(tree.path(QStringLiteral("snapshot/old.bin"))).constData(),
                       QFile::encodeName(elsewhere.path(QStringLiteral("old.bin"))).constData()) == 0);
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        const auto &files = scan.node("").descendantFiles;
        QVERIFY(files.value(QStringLiteral("one.bin")).hasOtherLinks);
        QVERIFY(files.value(QStringLiteral("two.bin")).hasOtherLinks);
        QVERIFY(!files.value(QStringLiteral("solo.bin")).hasOtherLinks);
        QVERIFY(scan.node("snapshot").descendantFiles.value(QStringLiteral("old.bin")).hasOtherLinks);
        // Both names count as files of their own: the scan reports what the tree holds.
        QCOMPARE(scan.node("").totalFilesCount, 4);
    }

    void packagesAreFilesOfSizeZero()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("Tool.app/Contents/MacOS/tool"), 5000);
        tree.addFile(QStringLiteral("Album.photoslibrary/database/x"), 77);
        // A dot in the name does not make a package: ".2023" is no package extension, so this
        // stays an ordinary folder whose file is counted.
        tree.addFile(QStringLiteral("Backup.2023/y"), 1);
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QCOMPARE(scan.result.folders.size(), 2);
        const FolderNode &root = scan.node("");
        QCOMPARE(root.subfolderCount, 1);
        // Tool.app and Album.photoslibrary count as one file each and y is the third. The 5077
        // bytes inside the packages do not enter the totals, which leaves 1 byte.
        QCOMPARE(root.totalFilesCount, 3);
        QCOMPARE(root.totalByteSize, 1);
        QCOMPARE(root.descendantFiles.value(QStringLiteral("Tool.app")).size, 0);
        QCOMPARE(root.descendantFiles.value(QStringLiteral("Album.photoslibrary")).size, 0);
        QVERIFY(root.descendantFiles.value(QStringLiteral("Tool.app")).modificationDate.has_value());

        // The package rule applies only below the root.
        const Scan package = runScan(tree.path(QStringLiteral("Tool.app")));
        verifyInvariants(package);
        QCOMPARE(package.node("").name, QStringLiteral("Tool.app"));
        QCOMPARE(package.node("").totalFilesCount, 1);
        QCOMPARE(package.node("").totalByteSize, 5000);
        QCOMPARE(package.result.folders.size(), 3);
    }

    void symbolicLinksAreIgnored()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("real/file.txt"), 12);
        tree.addSymlink(QStringLiteral("inside/to-folder"), tree.path(QStringLiteral("real")));
        tree.addSymlink(QStringLiteral("inside/to-file"), tree.path(QStringLiteral("real/file.txt")));
        tree.addSymlink(QStringLiteral("inside/dangling"), tree.path(QStringLiteral("gone")));
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        // The nodes are the root, "real" and "inside". Following to-folder would add a fourth node
        // and count file.txt twice.
        QCOMPARE(scan.result.folders.size(), 3);
        QCOMPARE(scan.node("inside").totalFilesCount, 0);
        QCOMPARE(scan.node("inside").subfolderCount, 0);
        QCOMPARE(scan.node("").totalFilesCount, 1);

        // A root that is a link to a folder is scanned through the link.
        tree.addSymlink(QStringLiteral("entry"), tree.path(QStringLiteral("real")));
        const Scan linked = runScan(tree.path(QStringLiteral("entry")));
        verifyInvariants(linked);
        // Name and path are those of the link as it was chosen, not of the folder it points to.
        QCOMPARE(linked.node("").name, QStringLiteral("entry"));
        QCOMPARE(linked.node("").path, tree.path(QStringLiteral("entry")));
        QCOMPARE(linked.node("").totalFilesCount, 1);
    }

    void hiddenAndNoiseNames_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        // Each row lists the folders already sorted, because the test sorts what it finds but
        // compares it with this list as given.
        QTest::newRow("ignored") << true << QStringList{"keep.txt"} << QStringList{"Visible"};
        QTest::newRow("kept") << false
                              << QStringList{"._x", ".hidden", "DESKTOP.INI", "Thumbs.db", "keep.txt", "thumbs.db.bak"}
                              << QStringList{"$RECYCLE.BIN", ".git", "System Volume Information", "Visible"};
    }

    void hiddenAndNoiseNames()
    {
        QFETCH(bool, ignore);
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        FixtureTree tree;
        for (const char *name : {"Thumbs.db", "DESKTOP.INI", "._x", ".hidden", "keep.txt"})
            tree.addFile(QString::fromLatin1(name), 1);
        tree.addFile(QStringLiteral("thumbs.db.bak"), 1);
        for (const char *name : {"$RECYCLE.BIN", ".git", "System Volume Information", "Visible"})
            tree.addFile(QString::fromLatin1(name) + QStringLiteral("/inner"), 1);
        // The name begins with a noise name but is longer, so the rule has to match whole names.
        // The other row already lists this file.
        if (ignore)
            files.append(QStringLiteral("thumbs.db.bak"));

        const Scan scan = runScan(tree.root(), ignore);
        verifyInvariants(scan);
        QStringList foundFiles = scan.node("").descendantFiles.keys();
        QStringList foundFolders;
        for (const FolderNode &node : scan.result.folders)
            if (!node.relativePathFromRoot.isEmpty())
                foundFolders.append(node.relativePathFromRoot);
        std::sort(files.begin(), files.end());
        std::sort(foundFiles.begin(), foundFiles.end());
        std::sort(foundFolders.begin(), foundFolders.end());
        QCOMPARE(foundFiles, files);
        QCOMPARE(foundFolders, folders);
        // For full names this function expects text that is already lower-case: ".ds_store"
        // matches and ".DS_Store" does not. The "._" prefix holds no letters, so what follows it
        // may have any case. ".hidden" is not noise; the scan drops it under its separate rule for
        // hidden names.
        QCOMPARE(ScannerEngine::isIgnoredNoiseName(QStringLiteral("._anything")), true);
        QCOMPARE(ScannerEngine::isIgnoredNoiseName(QStringLiteral("._ANYTHING")), true);
        QCOMPARE(ScannerEngine::isIgnoredNoiseName(QStringLiteral(".ds_store")), true);
        QCOMPARE(ScannerEngine::isIgnoredNoiseName(QStringLiteral(".DS_Store")), false);
        QCOMPARE(ScannerEngine::isIgnoredNoiseName(QStringLiteral(".hidden")), false);
    }

    // The noise rule lower-cases the whole name first, so letter case never
    // matters, and a non-ASCII letter that lower-cases to the right ASCII
    // letter (the Kelvin sign to "k") makes a noise name too.
    void nodeIdsAreFreshRandomUuids()
    {
        FixtureTree tree;
        for (int i = 0; i < 40; ++i)
            tree.addFile(QStringLiteral("d%1/e/f.txt").arg(i), 1);
        const Scan first = runScan(tree.root());
        const Scan second = runScan(tree.root());
        verifyInvariants(first);
        // The root plus 40 folders "d" and 40 folders "e" inside them make 81.
        QCOMPARE(first.result.folders.size(), 81);
        QSet<QUuid> ids;
        for (const Scan *scan : {&first, &second}) {
            for (const FolderNode &node : scan->result.folders) {
                QCOMPARE(node.id.version(), QUuid::Random);
                QCOMPARE(node.id.variant(), QUuid::DCE);
                ids.insert(node.id);
            }
        }
        // Two scans of 81 nodes give 162 different ids, so an id is neither repeated within a scan
        // nor reused for the same folder in the next one. Folders must therefore be matched across
        // scans by path.
        QCOMPARE(ids.size(), 162);
    }

    void noiseNamesInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("mixed case file") << QStringLiteral("tHuMbS.Db") << false << true;
        QTest::newRow("upper case folder") << QStringLiteral("SYSTEM VOLUME INFORMATION") << true << true;
        QTest::newRow("recycle folder") << QStringLiteral("$Recycle.Bin") << true << true;
        // The name has 11 characters, like "desktop.ini", but 13 bytes in UTF-8. A quick test on
        // length must count characters, or it would let this name through.
        QTest::newRow("kelvin sign") << QStringLiteral("DES\u212ATOP.INI") << false << true;
        QTest::newRow("one letter off") << QStringLiteral("Thumbs.dc") << false << false;
        QTest::newRow("same length, other name") << QStringLiteral("desktop.inx") << false << false;
        // This has the 9 characters of "thumbs.db" and differs in the last one, which is not
        // ASCII, so it must fail the comparison of letters and not just one of lengths.
        QTest::newRow("non-ASCII, other name") << QStringLiteral("thumbs.d\u00e9") << false << false;
        QTest::newRow("noise name plus a letter") << QStringLiteral("thumbs.dbx") << false << false;
    }

    void noiseNamesInAnyLetterCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, isFolder);
        QFETCH(bool, ignored);
        FixtureTree tree;
        tree.addFile(QStringLiteral("keep.txt"), 1);
        if (isFolder)
            tree.addFile(name + QStringLiteral("/inner"), 2);
        else
            tree.addFile(name, 2);
        const Scan scan = runScan(tree.root(), true);
        verifyInvariants(scan);
        // A kept folder adds a node of its own. Files and ignored folders leave the root as the
        // single node.
        QCOMPARE(scan.result.folders.size(), isFolder && !ignored ? 2 : 1);
        QCOMPARE(scan.node("").totalFilesCount, ignored ? 1 : 2);
        QCOMPARE(scan.node("").totalByteSize, ignored ? 1 : 3);
        // A kept folder is a node and not an entry in the file table, so the name is expected
        // there just for kept files.
        QCOMPARE(scan.node("").descendantFiles.contains(name), !isFolder && !ignored);
    }

    void unreadableSubfolderIsMarkedUnread_data()
    {
        QTest::addColumn<int>("mode");
        // Not even listable; and listable, but its files cannot be examined.
        QTest::newRow("no permission") << 0;
        // Read permission lets the names be listed, but without search permission the attributes
        // of the entries cannot be fetched.
        QTest::newRow("read but not search") << 0444;
    }

    void unreadableSubfolderIsMarkedUnread()
    {
        QFETCH(int, mode);
        FixtureTree tree;
        tree.addFile(QStringLiteral("a.txt"), 3);
        tree.addFile(QStringLiteral("locked/secret.txt"), 1);
        const QString locked = tree.path(QStringLiteral("locked"));
        // The helper may run as another user and has to enter the fixture's root, so that is
        // opened to others first.
        QCOMPARE(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), mode_t(mode)), 0);
        const Scan first = scanUnprivileged(tree.root());
        const Scan second = scanUnprivileged(tree.root());
        // Access comes back before any result is checked, because a failing check returns at once
        // and would leave the folder locked.
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);

        QVERIFY(first.result.success);
        QCOMPARE(first.result.folders.size(), 2);
        const FolderNode &lockedNode = first.node(QStringLiteral("locked"));
        QVERIFY2(isUnreadFingerprint(lockedNode.structuralFingerprint), qPrintable(lockedNode.structuralFingerprint));
        QCOMPARE(lockedNode.unreadFolderCount, 1);
        // The file secret.txt exists, yet it is not counted: totals cover what could be read, and
        // the unread count says that something is left out.
        QCOMPARE(lockedNode.totalFilesCount, 0);
        const FolderNode &rootNode = first.node(QString());
        QCOMPARE(rootNode.totalFilesCount, 1);
        QCOMPARE(rootNode.totalByteSize, 3);
        QCOMPARE(rootNode.subfolderCount, 1);
        QCOMPARE(rootNode.unreadFolderCount, 1);
        // The root hashes the unread folder's own text, so no other root can equal it.
        QCOMPARE(rootNode.structuralFingerprint,
                 sha256Hex("F:a.txt:3\nD:locked:" + lockedNode.structuralFingerprint.toLatin1() + "\n"));
        QCOMPARE(first.result.unreadFolderCount, 1);
        QCOMPARE(first.result.firstUnreadFolderPaths, QStringList{locked});
        // Not even a second scan of the same tree gives the same fingerprints.
        QVERIFY(second.node(QStringLiteral("locked")).structuralFingerprint != lockedNode.structuralFingerprint);
        QVERIFY(second.node(QString()).structuralFingerprint != rootNode.structuralFingerprint);
    }

    void manyUnreadFoldersNameTheFirstOnes()
    {
        // Twelve locked folders at depth 2 and one at depth 3: all are
        // counted, the paths stop at the limit, shallowest first.
        FixtureTree tree;
        QStringList locked;
        for (int i = 0; i < 12; ++i)
            locked.append(tree.addFolder(QStringLiteral("top/l%1").arg(i, 2, 10, QLatin1Char('0'))));
        // Appended last, so that locked.last() further down names the one folder at depth 3.
        locked.append(tree.addFolder(QStringLiteral("top/open/deep")));
        tree.addFile(QStringLiteral("top/open/file"), 1);
        QCOMPARE(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
        for (const QString &folder : locked)
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0), 0);
        const Scan scan = scanUnprivileged(tree.root());
        for (const QString &folder : locked)
            ::chmod(QFile::encodeName(folder).constData(), 0755);

        QVERIFY(scan.result.success);
        QCOMPARE(scan.result.unreadFolderCount, 13);
        QCOMPARE(scan.node(QString()).unreadFolderCount, 13);
        // The count passes up through the levels: 12 folders directly below "top" and 1 by way of
        // "open" make 13.
        QCOMPARE(scan.node(QStringLiteral("top")).unreadFolderCount, 13);
        QCOMPARE(scan.node(QStringLiteral("top/open")).unreadFolderCount, 1);
        QCOMPARE(scan.node(QStringLiteral("top/open")).totalFilesCount, 1);
        const QStringList paths = scan.result.firstUnreadFolderPaths;
        QCOMPARE(paths.size(), ScannerEngine::kListedUnreadFolders);
        // The deeper folder has to be missing, since the twelve shallower ones come first and fill
        // the list up to its limit. Which of those twelve are listed is left open.
        QVERIFY(!paths.contains(locked.last()));
        for (const QString &path : paths)
            QVERIFY2(locked.contains(path), qPrintable(path));
    }

    void unreadableRootIsAnError_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("no permission") << 0;
        // Search without read lets files be opened by a known name but does not let the folder be
        // listed, so the scan has nothing to show.
        QTest::newRow("search only") << 0111;
    }

    void unreadableRootIsAnError()
    {
        QFETCH(int, mode);
        FixtureTree tree;
        // The scanned root is a folder inside the fixture, so its permissions can be taken away
        // while the way to it stays open.
        const QString root = tree.addFolder(QStringLiteral("volume"));
        tree.addFile(QStringLiteral("volume/file.txt"), 5);
        QCOMPARE(::chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), mode_t(mode)), 0);
        const Scan scan = scanUnprivileged(root);
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
        // An unreadable subfolder leaves the scan successful with a mark on the node; an
        // unreadable root fails it, as there would be no content at all.
        QVERIFY(!scan.result.success);
        QVERIFY(scan.result.folders.isEmpty());
        QCOMPARE(scan.result.errorMessage, QStringLiteral("Selected folder cannot be read: ") + root);
    }

    // Far deeper than a path can name: every folder is opened through its
    // parent, so all of it is listed.
    void chainDeeperThanAPathCanName()
    {
        // Each "/level" takes 6 bytes, so the deepest path has over 36000, far beyond PATH_MAX
        // (4096 on Linux).
        constexpr int kDepth = 6000;
        FixtureTree tree;
        QCOMPARE(tree.addFolderChain(QStringLiteral("deep"), "level", kDepth, "f", 1), kDepth);
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        // The nodes are the fixture's root, "deep" and the 6000 levels. There is one file of one
        // byte per level, so files and bytes both equal the depth.
        QCOMPARE(scan.result.folders.size(), kDepth + 2);
        QCOMPARE(scan.node("").totalFilesCount, kDepth);
        QCOMPARE(scan.node("").totalByteSize, kDepth);
        QCOMPARE(scan.result.unreadFolderCount, 0);
        QString deepest = QStringLiteral("deep");
        for (int i = 0; i < kDepth; ++i)
            deepest += QStringLiteral("/level");
        const FolderNode &bottom = scan.node(deepest);
        QCOMPARE(bottom.relativePathFromRoot, deepest);
        QCOMPARE(bottom.structuralFingerprint, sha256Hex("F:f:1\n"));
        QCOMPARE(bottom.path, tree.root() + QLatin1Char('/') + deepest);
    }

    // More folders with subfolders in one level than the scan keeps open at
    // once, below a path longer than the system resolves in one call: the
    // subfolders of those it could not keep are opened by their long paths.
    void wideLevelBeyondTheHandleBudgetBelowALongPath()
    {
        FixtureTree tree;
        const QByteArray longName(200, 'n');
        // Each level adds 201 bytes to the path, 25 × 201 = 5025 in all, which is more than one
        // system call accepts.
        QCOMPARE(tree.addFolderChain(QStringLiteral("long"), longName, 25, "f", 1), 25);
        // Made through handles: the paths are too long for the fixture's own calls.
        int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const QString &piece : tree.chainPath(QStringLiteral("long"), longName, 25).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            // The next folder is opened relative to the current one, so the current handle may be
            // closed only after this call. That way no more than two handles are open and no long
            // path is passed to the system.
            const int next = ::openat(current, QFile::encodeName(piece).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = next;
            QVERIFY(current >= 0);
        }
        constexpr int kSiblings = 40;
        for (int i = 0; i < kSiblings; ++i) {
            const QByteArray sibling = "s" + QByteArray::number(i);
            QCOMPARE(::mkdirat(current, sibling.constData(), 0755), 0);
            QCOMPARE(::mkdirat(current, (sibling + "/inner").constData(), 0755), 0);
            const int file = ::openat(current, (sibling + "/inner/file").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(file >= 0);
            // The sizes run from 1 to 40, so a missing or swapped file shows in the byte total.
            QCOMPARE(::ftruncate(file, i + 1), 0);
            ::close(file);
        }
        ::close(current);

        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without special rights.
        struct rlimit lowered = saved;
        lowered.rlim_cur = 128; // an eighth of it: 16 kept handles
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const Scan scan = runScan(tree.path(QStringLiteral("long")));
        // Put back before the checks, because a failing check would return and leave the later
        // tests with 128 handles.
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        verifyInvariants(scan);
        QCOMPARE(scan.result.unreadFolderCount, 0);
        QCOMPARE(scan.node("").totalFilesCount, 25 + kSiblings);
        // 25 chain files of one byte plus 1 + 2 + ... + 40 = 820 make 845 bytes.
        QCOMPARE(scan.node("").totalByteSize, 25 + kSiblings * (kSiblings + 1) / 2);
        // The root, 25 chain folders, and 40 siblings with one "inner" each make 106 nodes. With
        // 40 siblings against 16 kept handles, some of the "inner" folders have to be opened by
        // path.
        QCOMPARE(scan.result.folders.size(), 1 + 25 + 2 * kSiblings);
    }

    // A folder bound onto another path is the same directory there: its
    // identity comes from the open folder, not from its parent's listing,
    // which names the directory the mount covers.
    void boundFolderSharesItsSourcesIdentity()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("source/file.bin"), 100);
        const QString target = tree.addFolder(QStringLiteral("holder/mount"));
        struct stat covered;
        // Taken before the mount, because afterwards the same path leads to the mounted folder and
        // the covered one can no longer be asked.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &covered), 0);
        if (::mount(QFile::encodeName(tree.path(QStringLiteral("source"))).constData(),
                    QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("cannot bind-mount here (needs root)");
        // Declared after the tree, so it runs before the tree is destroyed; otherwise clearing the
        // tree could reach the source's files through the mount.
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(target).constData(), MNT_DETACH); });
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        const FolderNode &source = scan.node("source");
        const FolderNode &mounted = scan.node("holder/mount");
        // A zero inode would let the equality below hold between two unfilled fields, so it is
        // ruled out first.
        QVERIFY(source.inodeNumber != 0);
        QCOMPARE(mounted.deviceNumber, source.deviceNumber);
        QCOMPARE(mounted.inodeNumber, source.inodeNumber);
        QVERIFY(mounted.inodeNumber != quint64(covered.st_ino));
        QCOMPARE(mounted.structuralFingerprint, source.structuralFingerprint);
    }

    void flagRaisedBeforeTheCall()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("a/b.txt"), 1);
        const std::atomic<bool> raised{true};
        const Scan scan = runScan(tree.root(), true, &raised);
        QVERIFY(scan.result.cancelled);
        QVERIFY(!scan.result.success);
        // Cancelling is a state of its own: neither success nor an error with a message. Callers
        // have to look at the cancelled field to tell it from a failure.
        QVERIFY(scan.result.errorMessage.isEmpty());
        QVERIFY(scan.result.folders.isEmpty());
        QVERIFY(scan.reports.isEmpty());
    }

    void cancelledWhileListing()
    {
        // Listing reports come only after 100 ms of listing, so the tree grows
        // until a scan takes that long; one lane keeps that tree small.
        QThreadPool *pool = qv::analysisThreadPool();
        const int lanes = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        // The pool is shared by the whole program, so its thread count must be restored on every
        // way out, including a failed check.
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(lanes); });
        FixtureTree tree;
        int made = 0;
        for (int round = 0; round < 6; ++round) {
            // The targets are 20000, 40000, 80000 and so on up to 640000 files. "made" carries
            // over between rounds, so a round adds just the files still missing.
            const int target = 20000 << round;
            for (; made < target; ++made) {
                // A folder "e" takes 100 files and a folder "d" takes 20 of those. File 4350, for
                // example, becomes d2/e3/f50: 4350 / 2000 = 2, 43 % 20 = 3 and 4350 % 100 = 50.
                const QByteArray folder = QFile::encodeName(tree.path(
                    QStringLiteral("d%1/e%2").arg(made / 2000).arg(made / 100 % 20)));
                // The folder is created with its first file, so the other 99 save the call.
                if (made % 100 == 0)
                    QDir().mkpath(QFile::decodeName(folder));
                const int fd = ::open((folder + "/f" + QByteArray::number(made % 100)).constData(),
                                      O_CREAT | O_WRONLY, 0644);
                QVERIFY(fd >= 0);
                ::close(fd);
            }
            std::atomic<bool> flag{false};
            QList<ScanProgress> seen;
            const Scan scan = runScan(tree.root(), true, &flag, [&](const ScanProgress &report) {
                seen.append(report);
                // Raised from inside the first report, which makes the outcome fixed: no second
                // report may follow.
                flag.store(true);
            });
            if (seen.first().currentItem == kPhase) {
                // The listing was faster than a report; the raised flag then
                // stopped the fingerprint stage after its first report.
                QVERIFY(scan.result.cancelled);
                QVERIFY(scan.result.folders.isEmpty());
                QCOMPARE(seen.size(), 1);
                continue;
            }
            QVERIFY(scan.result.cancelled);
            QVERIFY(!scan.result.success);
            QVERIFY(scan.result.folders.isEmpty());
            QCOMPARE(seen.size(), 1);
            QVERIFY(seen.first().filesScanned > 0);
            // Fewer files than the tree holds proves that the listing was stopped partway and not
            // after it had finished.
            QVERIFY(seen.first().filesScanned < made);
            QVERIFY(seen.first().elapsedSeconds >= 0.1);
            const QString item = seen.first().currentItem;
            // During listing, currentItem is a folder path relative to the root. The check for an
            // empty one is needed because joining an empty path to the root would also name a
            // folder.
            QVERIFY2(QFileInfo(tree.path(item)).isDir() && !item.isEmpty(), qPrintable(item));
            return;
        }
        QFAIL("no scan listed for 100 ms");
    }

    void levelsOf63And64Folders_data()
    {
        // The counts lie on both sides of the point where the row names say the listing goes from
        // inline to parallel. The expected results follow the same formulas on both sides.
        QTest::addColumn<int>("count");
        QTest::newRow("63 inline") << 63;
        QTest::newRow("64 parallel") << 64;
        QTest::newRow("200 parallel") << 200;
    }

    void levelsOf63And64Folders()
    {
        QFETCH(int, count);
        FixtureTree tree;
        QList<QPair<QString, QByteArray>> expected;
        for (int i = 0; i < count; ++i) {
            // Padding to three digits makes the order of names equal the order of numbers. Without
            // it "f10" would sort before "f2", and the lines joined in loop order below would not
            // match the scanner's sorted ones.
            const QString name = QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
            tree.addFile(QStringLiteral("level/") + name + QStringLiteral("/data.bin"), i);
            if (i % 2)
                tree.addFile(QStringLiteral("level/") + name + QStringLiteral("/deeper/x"), 1);
            expected.append({name, i % 2 ? "F:data.bin:" + QByteArray::number(i) + "\nD:deeper:" + sha256Hex("F:x:1\n").toLatin1() + "\n"
                                         : "F:data.bin:" + QByteArray::number(i) + "\n"});
        }
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QByteArray levelLines;
        qint64 bytes = 0;
        for (int i = 0; i < count; ++i) {
            const FolderNode &node = scan.node(QStringLiteral("level/") + expected.at(i).first);
            QCOMPARE(node.structuralFingerprint, sha256Hex(expected.at(i).second));
            levelLines += "D:" + expected.at(i).first.toLatin1() + ':' + node.structuralFingerprint.toLatin1() + '\n';
            // Folder i holds a file of i bytes, and odd ones hold one byte more in "deeper".
            bytes += i + (i % 2);
        }
        QCOMPARE(scan.node("level").structuralFingerprint, sha256Hex(levelLines));
        // Half of the folders, rounded down, have the second file: for 63 that is 31, which gives
        // 94 files.
        QCOMPARE(scan.node("level").totalFilesCount, count + count / 2);
        QCOMPARE(scan.node("level").totalByteSize, bytes);
        QCOMPARE(scan.node("level").subfolderCount, count);
    }

    void parallelAndOneThreadScansAgree()
    {
        // Wide levels are listed by the pool; with one lane the scanning
        // thread lists everything itself. Both must give the same nodes.
        FixtureTree tree;
        for (int i = 0; i < 300; ++i) {
            const QString folder = QStringLiteral("w%1/x%2").arg(i % 90).arg(i % 7);
            tree.addFile(folder + QStringLiteral("/f%1.dat").arg(i), i * 37);
            if (i % 5 == 0)
                tree.addFolder(folder + QStringLiteral("/empty%1").arg(i));
            if (i % 11 == 0)
                tree.addFile(folder + QStringLiteral("/deep/er/g%1").arg(i), i);
        }
        QThreadPool *pool = qv::analysisThreadPool();
        const int lanes = pool->maxThreadCount();
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(lanes); });
        pool->setMaxThreadCount(1);
        const Scan single = runScan(tree.root());
        // At least 8 threads are asked for, so that the scan has several lanes even on a machine
        // with few cores.
        pool->setMaxThreadCount(std::max(lanes, 8));
        const Scan parallel = runScan(tree.root());
        verifyInvariants(single);
        verifyInvariants(parallel);
        QCOMPARE(parallel.result.folders.size(), single.result.folders.size());
        // The ids are left out of the comparison, as they are new in each scan.
        for (const FolderNode &one : single.result.folders) {
            const FolderNode &other = parallel.node(one.relativePathFromRoot);
            QCOMPARE(other.relativePathFromRoot, one.relativePathFromRoot);
            QCOMPARE(other.name, one.name);
            QCOMPARE(other.path, one.path);
            QCOMPARE(other.totalFilesCount, one.totalFilesCount);
            QCOMPARE(other.totalByteSize, one.totalByteSize);
            QCOMPARE(other.subfolderCount, one.subfolderCount);
            QCOMPARE(other.structuralFingerprint, one.structuralFingerprint);
            QCOMPARE(other.descendantFiles.keys().size(), one.descendantFiles.size());
            for (auto it = one.descendantFiles.cbegin(); it != one.descendantFiles.cend(); ++it) {
                const FileItem theirs = other.descendantFiles.value(it.key());
                QCOMPARE(theirs.name, it->name);
                QCOMPARE(theirs.size, it->size);
                QCOMPARE(theirs.modificationDate, it->modificationDate);
            }
        }
        // The 28 extra files come from the multiples of 11 from 0 to 297.
        QCOMPARE(parallel.node("").totalFilesCount, 300 + 28);
        QCOMPARE(single.reports.last().filesScanned, parallel.reports.last().filesScanned);
    }

    void twoScansAtOnce()
    {
        FixtureTree first;
        FixtureTree second;
        for (int i = 0; i < 400; ++i) {
            first.addFile(QStringLiteral("a%1/b%2/f%3").arg(i % 70).arg(i % 3).arg(i), i);
            second.addFile(QStringLiteral("c%1/f%2").arg(i % 130).arg(i), 2 * i);
        }
        // Each tree is first scanned alone, which gives the reference for finding out whether two
        // scans sharing the pool mix up their results.
        const Scan firstAlone = runScan(first.root());
        const Scan secondAlone = runScan(second.root());
        Scan firstTogether;
        Scan secondTogether;
        // Each thread writes to its own Scan, so no lock is needed. The join must come before
        // secondTogether is read.
        std::thread other([&] { secondTogether = runScan(second.root()); });
        firstTogether = runScan(first.root());
        other.join();
        for (const auto &[alone, together] : {std::pair{&firstAlone, &firstTogether}, std::pair{&secondAlone, &secondTogether}}) {
            verifyInvariants(*together);
            QCOMPARE(together->result.folders.size(), alone->result.folders.size());
            for (const FolderNode &node : alone->result.folders) {
                QCOMPARE(together->node(node.relativePathFromRoot).structuralFingerprint, node.structuralFingerprint);
                QCOMPARE(together->node(node.relativePathFromRoot).totalByteSize, node.totalByteSize);
            }
        }
        // The sizes 0 to 399 add up to 79800; the second tree uses doubled sizes and gives 159600.
        // Bytes that strayed from one scan into the other would break these sums.
        QCOMPARE(firstTogether.node("").totalByteSize, qint64(399 * 400 / 2));
        QCOMPARE(secondTogether.node("").totalByteSize, qint64(399 * 400));
    }

    void flagRaisedFromAnotherThreadStopsTheWorkers()
    {
        // However far the scan got, it ends in exactly one of two states, and
        // a cancelled one has sent no "Indexing complete".
        FixtureTree tree;
        for (int i = 0; i < 3000; ++i)
            tree.addFile(QStringLiteral("p%1/q%2/f%3").arg(i % 150).arg(i % 4).arg(i), 1);
        // The delays aim at different moments, from the very start to well into the work. How far
        // a scan gets depends on the machine, so the checks accept both outcomes.
        for (int delayMs : {0, 1, 3, 10}) {
            std::atomic<bool> flag{false};
            std::thread raiser([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                flag.store(true);
            });
            const Scan scan = runScan(tree.root(), true, &flag);
            // The thread uses the flag by reference, so it has to end before the flag goes out of
            // scope. Destroying a thread that was not joined would also end the program.
            raiser.join();
            QVERIFY(scan.result.success != scan.result.cancelled);
            if (scan.result.cancelled) {
                QVERIFY(scan.result.folders.isEmpty());
                // The scan may stop before its first report, so an empty list is allowed; last()
                // must not be called on it.
                QVERIFY(scan.reports.isEmpty() || scan.reports.last().currentItem != kDone);
            } else {
                verifyInvariants(scan);
                QCOMPARE(scan.node("").totalFilesCount, 3000);
            }
        }
    }

    void progressEndsWithBothPhases()
    {
        FixtureTree tree;
        for (int i = 0; i < 30; ++i)
            tree.addFile(QStringLiteral("d%1/f%2").arg(i % 7).arg(i), 100 + i);
        const Scan scan = runScan(tree.root());
        verifyInvariants(scan);
        QVERIFY(scan.reports.size() >= 2);
        // The last two reports have fixed places: the start of the fingerprint stage and then the
        // end. Any listing reports come before them, and a quick scan may have none.
        const ScanProgress &phase = scan.reports.at(scan.reports.size() - 2);
        const ScanProgress &done = scan.reports.last();
        QCOMPARE(phase.currentItem, kPhase);
        QCOMPARE(phase.filesScanned, 30);
        // Seven folders d0 to d6 and the root, which counts as scanned too.
        QCOMPARE(phase.foldersScanned, 8);
        QCOMPARE(done.currentItem, kDone);
        QCOMPARE(done.filesScanned, scan.node("").totalFilesCount);
        QCOMPARE(done.bytesScanned, scan.node("").totalByteSize);
        // The sizes 100 to 129 add up to 3000 + 435 = 3435.
        QCOMPARE(done.bytesScanned, qint64(30 * 100 + 29 * 30 / 2));
        QCOMPARE(done.foldersScanned, 8);
        QVERIFY(done.elapsedSeconds >= phase.elapsedSeconds);
        for (qsizetype i = 0; i + 2 < scan.reports.size(); ++i)
            QVERIFY(scan.reports.at(i).currentItem != kPhase && scan.reports.at(i).currentItem != kDone);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Checked before the test framework sees the arguments, which would take the switch for one of
    // its own options. As a helper, the program prints one scan and ends without running a test.
    if (argc == 3 && std::strcmp(argv[1], kScanHelperSwitch) == 0)
        return printScan(QString::fromLocal8Bit(argv[2]));
    tst_ScannerEngine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scannerengine.moc"
