// The shared writer of sessions, reports and scripts: a file is replaced whole
// or not at all, on full disks, through links, and never over a special file.

#include "atomicfilewriter.h"

#include "fixturetree.h"
#include "smallfilesystem.h"

#include <QtTest>

#include <cerrno>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace qv;

namespace {

// A file that can't be opened yields a marker text, so a missing file is not mistaken for an empty
// one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hidden and system entries are included so that a leftover dot file, a FIFO or a dangling link
// shows up too; sorting by name makes two listings comparable.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, which does not follow links, so a link is reported as a link. A failed call gives 0,
// which equals none of the types compared here.
mode_t typeAt(const QString &path)
{
    struct stat attributes;
    return ::lstat(QFile::encodeName(path).constData(), &attributes) == 0 ? attributes.st_mode & S_IFMT : 0;
}

} // namespace

class tst_AtomicFileWriter : public QObject {
    Q_OBJECT
private slots:
    // The old file takes two pages; the filler leaves `room` free beside it.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("written");

        const qint64 page = SmallFileSystem::kPage;
        QTest::newRow("no room, a few bytes") << qint64(100) << qint64(0) << false;
        QTest::newRow("no room, several pages") << 3 * page << qint64(0) << false;
        // The last byte needs a third page while only two are free, so the write fails close to
        // its end instead of at its start.
        QTest::newRow("room for all but the last byte") << 2 * page + 1 << 2 * page << false;
        // The new data must fit beside the old file, which still holds its own two pages until it
        // is replaced.
        QTest::newRow("room for exactly the data") << 2 * page << 2 * page << true;
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(qint64, newSize);
        QFETCH(qint64, room);
        QFETCH(bool, written);

        SmallFileSystem disk;
        if (!disk.isMounted())
            QSKIP("mounting a tmpfs needs root");
        const QString target = disk.path(QStringLiteral("report.md"));
        const QByteArray old(5000, 'o');
        {
            // The inner block closes the file, which flushes it to the disk, before the filler
            // measures out the remaining room.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        QVERIFY(disk.leaveRoom(room));

        const QByteArray replacement(qsizetype(newSize), 'n');
        // The preset text shows that a successful write leaves the error string alone.
        QString error = QStringLiteral("untouched");
        QCOMPARE(writeFileAtomically(target, replacement, &error), written);
        QCOMPARE(error, written ? QStringLiteral("untouched") : qt_error_string(ENOSPC));
        QCOMPARE(fileBytes(target), written ? replacement : old);
        // No temporary file is left behind.
        QCOMPARE(entries(disk.root()), (QStringList{QStringLiteral("filler-0"), QStringLiteral("report.md")}));
    }

    void nonRegularTargetsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("character device") << "device" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a FIFO") << "fifo" << true;
        QTest::newRow("link to a device") << "device" << true;
    }

    void nonRegularTargetsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);

        FixtureTree tree;
        const QString special = tree.path(QStringLiteral("special"));
        const QByteArray encoded = QFile::encodeName(special);
        // Stays S_IFDIR for the "folder" row; the other two kinds overwrite it.
        mode_t type = S_IFDIR;
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for writing normally blocks until a reader arrives, so a writer that
            // opened the target directly could hang here.
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
            type = S_IFIFO;
        } else if (kind == QLatin1String("device")) {
            // The numbers of the null device: harmless even if written.
            if (::mknod(encoded.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
            type = S_IFCHR;
        } else {
            tree.addFolder(QStringLiteral("special"));
        }
        QString target = special;
        if (throughLink) {
            target = tree.path(QStringLiteral("link"));
            // The link stores a relative path, which is resolved from the folder that holds the
            // link.
            QVERIFY(QFile::link(QStringLiteral("special"), target));
        }
        // Taken after the link is made, so the comparison at the end detects only what the refused
        // write added or removed.
        const QStringList before = entries(tree.root());

        QVERIFY(!isReplaceableTarget(target));
        QString error;
        QVERIFY(!writeFileAtomically(target, QByteArray("data"), &error));
        // The message names the path the caller passed, which for the link rows is the link and
        // not the special file behind it.
        QCOMPARE(error, "Not a regular file: " + target);
        QCOMPARE(typeAt(special), type);
        if (throughLink)
            QCOMPARE(typeAt(target), mode_t(S_IFLNK));
        QCOMPARE(entries(tree.root()), before);
    }

    // A link keeps pointing where it did, and what it points at is replaced,
    // also where it does not exist yet.
    void linksAreWrittenThrough_data()
    {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to a file beside it") << "real.md" << true;
        QTest::newRow("to a file in a subfolder") << "sub/real.md" << true;
        QTest::newRow("to a file not there yet") << "sub/later.md" << false;
    }

    void linksAreWrittenThrough()
    {
        QFETCH(QString, linkTarget);
        QFETCH(bool, targetExists);

        FixtureTree tree;
        // Made for every row, as the last check lists it even when the target lies beside the
        // link.
        tree.addFolder(QStringLiteral("sub"));
        if (targetExists)
            tree.addFile(linkTarget, 3, "old");
        const QString link = tree.path(QStringLiteral("report.md"));
        QVERIFY(QFile::link(linkTarget, link));

        QString error;
        QVERIFY2(writeFileAtomically(link, QByteArray("new report"), &error), qPrintable(error));
        // Renaming a new file onto the link's own path would turn it into a regular file, which
        // this would catch.
        QCOMPARE(typeAt(link), mode_t(S_IFLNK));
        QCOMPARE(QFile::symLinkTarget(link), tree.path(linkTarget));
        QCOMPARE(fileBytes(tree.path(linkTarget)), QByteArray("new report"));
        // Counts what is in "sub": one file when the target lies there, otherwise none, so a
        // temporary file left there fails the test.
        QCOMPARE(entries(tree.path(QStringLiteral("sub"))).size(), linkTarget.startsWith(QLatin1String("sub/")) ? 1 : 0);
    }

    // A replaced file keeps its permissions; a new one gets what the umask leaves.
    void permissions_data()
    {
        QTest::addColumn<int>("existingMode"); // -1: no file yet
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expectedMode");
        // A new file under this mask would get 0644, so 0604 can only come from the file being
        // replaced.
        QTest::newRow("replaced 0604") << 0604 << 022 << 0604;
        QTest::newRow("replaced 0600 under umask 0") << 0600 << 0 << 0600;
        // 0666 without the bits of 027 leaves 0640: the group loses write, others lose everything.
        QTest::newRow("new under umask 027") << -1 << 027 << 0640;
        QTest::newRow("new under umask 0") << -1 << 0 << 0666;
    }

    void permissions()
    {
        QFETCH(int, existingMode);
        QFETCH(int, mask);
        QFETCH(int, expectedMode);

        FixtureTree tree;
        const QString target = tree.path(QStringLiteral("plan.sh"));
        if (existingMode >= 0) {
            tree.addFile(QStringLiteral("plan.sh"), 3, "old");
            // An explicit chmod is needed because the mode given at creation would be cut by the
            // umask, while chmod ignores it.
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existingMode)), 0);
        }
        // The umask belongs to the whole process. It is put back before QVERIFY, which returns
        // from the slot on failure and would otherwise leave the changed mask to later rows.
        const mode_t previousMask = ::umask(mode_t(mask));
        const bool written = writeFileAtomically(target, QByteArray("echo"), nullptr);
        ::umask(previousMask);
        QVERIFY(written);
        struct stat attributes;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &attributes), 0);
        // 07777 drops the file type and keeps the permission bits along with set-user-ID,
        // set-group-ID and sticky.
        QCOMPARE(int(attributes.st_mode & 07777), expectedMode);
        QCOMPARE(fileBytes(target), QByteArray("echo"));
    }

    void missingFolderCreatesNothing()
    {
        FixtureTree tree;
        QString error;
        QVERIFY(!writeFileAtomically(tree.path(QStringLiteral("no/such/report.md")), QByteArray("x"), &error));
        QCOMPARE(error, qt_error_string(ENOENT));
        // Neither the missing parent folders nor a temporary file may appear.
        QCOMPARE(entries(tree.root()), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_AtomicFileWriter)
#include "tst_atomicfilewriter.moc"
