// The sorted listing behind the comparison's own file walk.

#include "platform/platform.h"

#include "fixturetree.h"

#include <QtTest>

using qv::platform::RawDirEntry;
using qv::platform::SortedDirectoryListing;

Q_DECLARE_METATYPE(SortedDirectoryListing::Kind)

namespace {

// Walks the indexes in order and sorts nothing, so comparing the result also checks the listing's
// own order.
QStringList namesOf(const SortedDirectoryListing &listing)
{
    QStringList names;
    for (qsizetype i = 0; i < listing.count(); ++i)
        names.append(listing.name(i));
    return names;
}

} // namespace

// A listing opens either by path or through a parent listing and an entry's index; the flag at the
// end skips hidden names. Entries are addressed by their place in the sorted order, so the index
// numbers in these tests hold only for the files each test creates: adding one can shift them.
class tst_SortedDirectoryListing : public QObject {
    Q_OBJECT
private slots:
    void namesComeSortedByBytes_data()
    {
        QTest::addColumn<bool>("skipHidden");
        QTest::addColumn<QStringList>("expected");
        // Byte order: '.' < digits < upper case < '_' < lower case < UTF-8 of 'é'.
        QTest::newRow("hidden skipped") << true << QStringList{"10", "2", "Zeta", "_x", "alpha", "beta", "\u00e9t\u00e9"};
        QTest::newRow("hidden kept") << false
                                     << QStringList{".hidden", "10", "2", "Zeta", "_x", "alpha", "beta", "\u00e9t\u00e9"};
    }
    void namesComeSortedByBytes()
    {
        QFETCH(bool, skipHidden);
        QFETCH(QStringList, expected);
        FixtureTree tree;
        // Created out of order, so creation order cannot pass for sorting. "10" comes before "2"
        // because the byte '1' is smaller than '2'; digits are not compared as numbers.
        for (const QString &name : {QStringLiteral("beta"), QStringLiteral("\u00e9t\u00e9"), QStringLiteral("alpha"),
                                    QStringLiteral("_x"), QStringLiteral("Zeta"), QStringLiteral(".hidden"),
                                    QStringLiteral("2"), QStringLiteral("10")})
            tree.addFile(QStringLiteral("d/") + name, 1);
        const SortedDirectoryListing listing(tree.path(QStringLiteral("d")), skipHidden);
        QVERIFY(listing.isOpen());
        QCOMPARE(namesOf(listing), expected);
    }

    void kindsAndAttributes()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("d/file.bin"), 12345);
        // A folder, created through the file inside it. The kind expected for it below is Package,
        // where the plainly named "sub" is a Directory.
        tree.addFile(QStringLiteral("d/Photo.app/inner"), 10);
        tree.addFile(QStringLiteral("d/sub/inner"), 10);
        QVERIFY(QFile::link(tree.path(QStringLiteral("d/sub")), tree.path(QStringLiteral("d/link"))));
        tree.addFile(QStringLiteral("d/gone.txt"), 5);

        const SortedDirectoryListing listing(tree.path(QStringLiteral("d")), true);
        // Fixes the indexes used below: 0 Photo.app, 1 file.bin, 2 gone.txt, 3 link, 4 sub. The
        // upper-case 'P' sorts ahead of the lower-case names.
        QCOMPARE(namesOf(listing), (QStringList{"Photo.app", "file.bin", "gone.txt", "link", "sub"}));
        QCOMPARE(listing.kind(0), SortedDirectoryListing::Kind::Package);
        QCOMPARE(listing.kind(1), SortedDirectoryListing::Kind::Other);
        QCOMPARE(listing.kind(3), SortedDirectoryListing::Kind::Symlink);
        QCOMPARE(listing.kind(4), SortedDirectoryListing::Kind::Directory);

        RawDirEntry file;
        QVERIFY(listing.readAttributes(1, file));
        QCOMPARE(file.size, 12345);
        QVERIFY(file.hasModifiedTime);
        QVERIFY(!file.isDirectory && !file.isSymlink);
        RawDirEntry package;
        QVERIFY(listing.readAttributes(0, package));
        // A folder reports size 0, whatever it holds; the 10 bytes of the inner file do not count.
        QCOMPARE(package.size, 0);
        QVERIFY(package.isDirectory);

        // A subfolder opens through its parent; a link to a folder does not.
        const SortedDirectoryListing sub(listing, 4, true);
        QVERIFY(sub.isOpen());
        QCOMPARE(namesOf(sub), QStringList{QStringLiteral("inner")});
        // The link points to "sub", which has just opened, so the refusal is due to the link
        // itself. A walk that descends by index therefore does not leave its tree or run in
        // circles through links.
        const SortedDirectoryListing link(listing, 3, true);
        QVERIFY(!link.isOpen());
        QCOMPARE(link.count(), 0);

        // An entry removed after the listing has no attributes any more.
        QVERIFY(QFile::remove(tree.path(QStringLiteral("d/gone.txt"))));
        RawDirEntry gone;
        // Attributes are fetched on request and not stored with the names, so a caller must check
        // the result even for an index the listing has.
        QVERIFY(!listing.readAttributes(2, gone));
    }

    // Names that are not UTF-8 keep their bytes: they sort by them, read as
    // U+EF00 plus each such byte, and the folder reopens by the text path.
    void namesThatAreNotUtf8AreKeptExactly()
    {
        FixtureTree tree;
        QVERIFY(tree.addFileBytes("d/caf\xe9/x", 4));
        QVERIFY(tree.addFileBytes("d/caf\xe8", 2));
        QVERIFY(tree.addFileBytes("d/cafe", 1));
        const SortedDirectoryListing listing(tree.path(QStringLiteral("d")), true);
        const QString e8 = QStringLiteral("caf") + QChar(0xEFE8);
        const QString e9 = QStringLiteral("caf") + QChar(0xEFE9);
        // The fourth byte decides: 'e' is 0x65, ahead of 0xE8 and 0xE9.
        QCOMPARE(namesOf(listing), (QStringList{"cafe", e8, e9}));
        QCOMPARE(listing.kind(2), SortedDirectoryListing::Kind::Directory);
        const SortedDirectoryListing child(listing, 2, true);
        QCOMPARE(namesOf(child), QStringList{QStringLiteral("x")});
        // The same folder by its text path: U+EFE9 has to turn back into the byte 0xE9 before the
        // system is asked for it.
        const SortedDirectoryListing byPath(tree.path(QStringLiteral("d/") + e9), true);
        QVERIFY(byPath.isOpen());
        QCOMPARE(namesOf(byPath), QStringList{QStringLiteral("x")});
        RawDirEntry file;
        QVERIFY(byPath.readAttributes(0, file));
        QCOMPARE(file.size, 4);
    }

    void linkCountsAndLongPaths()
    {
        FixtureTree tree;
        const QByteArray name(250, 'l');
        // Twenty names of 250 bytes, each with a separator, make 5020 bytes. That is beyond the
        // 4096 that Linux accepts in one path, so the folder cannot be opened with a single call
        // on the full path.
        QCOMPARE(tree.addFolderChain(QStringLiteral("top"), name, 20, "f", 3), 20);
        const QString path = tree.chainPath(QStringLiteral("top"), name, 20);
        const SortedDirectoryListing deep(path, true);
        QVERIFY(deep.isOpen());
        QVERIFY(deep.isComplete());
        QCOMPARE(namesOf(deep), QStringList{QStringLiteral("f")});
        RawDirEntry single;
        QVERIFY(deep.readAttributes(0, single));
        QCOMPARE(single.linkCount, 1u);

        tree.addFile(QStringLiteral("d/a"), 5);
        // A second hard link to the same file. Its count rises to 2 while the size stays 5, which
        // lets a caller tell shared content from a separate copy.
        QCOMPARE(::link(QFile::encodeName(tree.path(QStringLiteral("d/a"))).constData(),
                        QFile::encodeName(tree.path(QStringLiteral("d/b"))).constData()), 0);
        const SortedDirectoryListing linked(tree.path(QStringLiteral("d")), true);
        RawDirEntry a;
        QVERIFY(linked.readAttributes(0, a));
        QCOMPARE(a.linkCount, 2u);
        QCOMPARE(a.size, 5);
    }

    void unopenableDirectoryHasNoEntries()
    {
        FixtureTree tree;
        const QString file = tree.addFile(QStringLiteral("plain.txt"), 3);
        // Three ways to fail: nothing there, a regular file instead of a folder, and no path at
        // all. In each case count() may still be called and gives 0.
        for (const QString &path : {tree.path(QStringLiteral("missing")), file, QString()}) {
            const SortedDirectoryListing listing(path, false);
            QVERIFY(!listing.isOpen());
            QCOMPARE(listing.count(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_SortedDirectoryListing)
#include "tst_sorteddirectorylisting.moc"
