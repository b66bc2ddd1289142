/*
 * Checks directory enumeration, directory handles and the same-volume query against real folders
 * that each test builds in its own FixtureTree. Many tests go through list(), which gathers the
 * delivered entries and the call's result into a Listing; byName() then makes the checks
 * independent of the order in which the system returns names. Tests that need a handle, another
 * entry mode or a cancel flag call enumerateDirectoryFast themselves. The two permission tests
 * list on a separate thread that first gives up its capabilities, and they restore the folder's
 * permissions after joining it, before any check can leave the test.
 */
#include "fixturetree.h"
#include "platform/platform.h"

#include <QMap>
#include <QSemaphore>
#include <QtTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <thread>

using qv::platform::RawDirEntry;

namespace {

// The outcome of one enumeration. A false result says nothing about the entries by itself, so
// tests that expect none check both.
struct Listing {
    bool result = false;
    QList<RawDirEntry> entries;

    // Sorts by name, so keys() can be compared with a fixed list. Entries with equal names would
    // collapse into one, which is why manyEntriesSpanSeveralBatches compares this map's size with
    // the number of files.
    QMap<QString, RawDirEntry> byName() const
    {
        QMap<QString, RawDirEntry> map;
        for (const RawDirEntry &entry : entries)
            map.insert(entry.name, entry);
        return map;
    }
};

// Runs the path-based enumeration to its end with the default entry modes. The cancel flag is
// never raised, so a false result cannot come from cancellation.
Listing list(const QString &path, bool skipHidden)
{
    Listing listing;
    const std::atomic<bool> cancelled{false};
    listing.result = qv::platform::enumerateDirectoryFast(path, skipHidden, cancelled, [&](RawDirEntry &&entry) {
        listing.entries.append(std::move(entry));
    });
    return listing;
}

// Stamps access and modification time alike and adds 123 nanoseconds, so a reader has to cut the
// time down to milliseconds. For kStamp that gives 1614834367 seconds and 890000123 nanoseconds,
// which must read back as 1614834367890. AT_SYMLINK_NOFOLLOW stamps a link itself and not its
// target. The time must not be negative, since a negative remainder gives a nanosecond value that
// the system rejects.
bool setModified(const QString &path, qint64 msecs)
{
    const struct timespec times[2] = {{msecs / 1000, (msecs % 1000) * 1000000 + 123},
                                      {msecs / 1000, (msecs % 1000) * 1000000 + 123}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Clears CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the calling thread's
// effective set; true when the thread is then subject to permission bits.
bool dropPermissionOverride()
{
    // Process id 0 addresses the calling thread, so the other threads keep their rights.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 splits the capability sets into two 32-bit words, and the kernel fills both.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Both capabilities have numbers below 32 and so lie in the first word. The sets were read
    // first and go back otherwise unchanged; only the effective bits are cleared.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// 2021-03-04 05:06:07.890 UTC
constexpr qint64 kStamp = 1614834367890;

} // namespace

class tst_DirectoryListing : public QObject {
    Q_OBJECT
private slots:
    // One row for each of the 14 entries that the test creates. A false hasTime means that the row
    // makes no claim about the time, not that the time must be absent.
    void deliversEachEntryWithItsAttributes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<bool>("isSymlink");
        QTest::addColumn<bool>("isHidden");
        QTest::addColumn<bool>("isPackage");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("hasTime");

        QTest::newRow("file") << "notes.txt" << false << false << false << false << qint64(5) << true;
        QTest::newRow("sparse file") << "big.bin" << false << false << false << false << qint64(3000000) << true;
        QTest::newRow("hidden file") << ".DS_Store" << false << false << true << false << qint64(7) << true;
        QTest::newRow("folder") << "Music" << true << false << false << false << qint64(0) << false;
        QTest::newRow("hidden folder") << ".config" << true << false << true << false << qint64(0) << false;
        // A link is reported as a link only, even though its target is a folder, and its size is
        // expected as 0.
        QTest::newRow("link to folder") << "shortcut" << false << true << false << false << qint64(0) << false;
        QTest::newRow("listed package") << "Photos.photoslibrary" << true << false << false << true << qint64(0) << true;
        // The upper-case extension shows that package extensions are matched without regard to
        // case.
        QTest::newRow("package any case") << "Tool.APP" << true << false << false << true << qint64(0) << true;
        QTest::newRow("digit extension") << "Backup.2023" << true << false << false << false << qint64(0) << false;
        QTest::newRow("unlisted extension") << "Thing.custom" << true << false << false << false << qint64(0) << false;
        // Nothing follows the last dot, so there is no extension to match, although the name
        // contains ".app".
        QTest::newRow("trailing dot") << "Odd.app." << true << false << false << false << qint64(0) << false;
        // A leading dot hides the folder but does not begin an extension.
        QTest::newRow("only leading dot") << ".app" << true << false << true << false << qint64(0) << false;
        // The extension alone does not make a package; the entry has to be a folder.
        QTest::newRow("file named as package") << "readme.app" << false << false << false << false << qint64(2) << true;
        QTest::newRow("fifo") << "pipe" << false << false << false << false << qint64(0) << true;
    }

    void deliversEachEntryWithItsAttributes()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDirectory);
        QFETCH(bool, isSymlink);
        QFETCH(bool, isHidden);
        QFETCH(bool, isPackage);
        QFETCH(qint64, size);
        QFETCH(bool, hasTime);

        FixtureTree tree;
        tree.addFile(QStringLiteral("notes.txt"), 5, "hello");
        tree.addFile(QStringLiteral("big.bin"), 3000000);
        tree.addFile(QStringLiteral(".DS_Store"), 7);
        tree.addFile(QStringLiteral("readme.app"), 2);
        for (const char *folder : {"Music", ".config", "Photos.photoslibrary", "Tool.APP", "Backup.2023",
                                   "Thing.custom", "Odd.app.", ".app"})
            tree.addFolder(QString::fromLatin1(folder));
        QVERIFY(QFile::link(tree.path(QStringLiteral("Music")), tree.path(QStringLiteral("shortcut"))));
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("pipe"))).constData(), 0600), 0);
        // Only this row's entry is stamped, and only after everything exists, so that later set-up
        // cannot change the time again.
        QVERIFY(setModified(tree.path(name), kStamp));

        const Listing listing = list(tree.root(), false);
        QVERIFY(listing.result);
        // Four files, eight folders, the link and the pipe; the entries "." and ".." must not be
        // among them.
        QCOMPARE(listing.entries.size(), 14);
        const QMap<QString, RawDirEntry> entries = listing.byName();
        QVERIFY(entries.contains(name));
        const RawDirEntry entry = entries.value(name);
        QCOMPARE(entry.absolutePath, tree.root() + QLatin1Char('/') + name);
        QCOMPARE(entry.isDirectory, isDirectory);
        QCOMPARE(entry.isSymlink, isSymlink);
        QCOMPARE(entry.isHidden, isHidden);
        QCOMPARE(entry.isPackage, isPackage);
        QCOMPARE(entry.size, size);
        if (hasTime) {
            QVERIFY(entry.hasModifiedTime);
            QCOMPARE(entry.modifiedMsecs, kStamp);
        }
    }

    void subdirectoryPathsOnlyLeavesOtherPathsEmpty()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("notes.txt"), 5);
        tree.addFile(QStringLiteral(".DS_Store"), 7);
        for (const char *folder : {"Music", ".config", "Tool.APP", "Backup.2023"})
            tree.addFolder(QString::fromLatin1(folder));
        QVERIFY(QFile::link(tree.path(QStringLiteral("Music")), tree.path(QStringLiteral("shortcut"))));
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("pipe"))).constData(), 0600), 0);

        const std::atomic<bool> cancelled{false};
        QMap<QString, RawDirEntry> entries;
        // The trailing slash is deliberate: the paths checked below must still have a single slash
        // between folder and name.
        QVERIFY(qv::platform::enumerateDirectoryFast(
            tree.root() + QLatin1Char('/'), false, cancelled,
            [&](RawDirEntry &&entry) { entries.insert(entry.name, std::move(entry)); },
            qv::platform::EntryPaths::SubdirectoriesOnly));
        const QMap<QString, RawDirEntry> full = list(tree.root(), false).byName();
        // Compared before the loop because looking up a missing name in the const map would
        // quietly yield a default entry.
        QCOMPARE(entries.keys(), full.keys());
        QCOMPARE(entries.size(), 8);
        // The folders that a caller would descend into. Tool.APP is a folder too but counts as a
        // package, so it comes without a path, like the files, the pipe and the link.
        const QStringList listable{".config", "Backup.2023", "Music"};
        for (const RawDirEntry &entry : entries) {
            const RawDirEntry &other = full[entry.name];
            QCOMPARE(entry.absolutePath,
                     listable.contains(entry.name) ? tree.root() + QLatin1Char('/') + entry.name : QString());
            QCOMPARE(entry.isDirectory, other.isDirectory);
            QCOMPARE(entry.isSymlink, other.isSymlink);
            QCOMPARE(entry.isHidden, other.isHidden);
            QCOMPARE(entry.isPackage, other.isPackage);
            QCOMPARE(entry.size, other.size);
            QCOMPARE(entry.hasModifiedTime, other.hasModifiedTime);
            QCOMPARE(entry.modifiedMsecs, other.modifiedMsecs);
        }
    }

    // Lent names must read as the owned ones do, including names that are not
    // ASCII or not UTF-8 and names longer than any before them, while the
    // callback runs; the entry itself then holds no name.
    void lentNamesReadAsOwnedNames()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("a"), 1);
        tree.addFile(QStringLiteral("Übersicht – März.txt"), 2);
        tree.addFile(QString(200, QLatin1Char('n')), 3);
        tree.addFile(QStringLiteral("b.txt"), 4);
        tree.addFolder(QStringLiteral("Album.photoslibrary"));
        tree.addFolder(QStringLiteral("Ordner-ß"));
        // The name ends in a byte that no UTF-8 text contains, so the path is put together from
        // bytes and the file is made with open().
        const QByteArray badName = QFile::encodeName(tree.root()) + "/bad\xff.txt";
        const int descriptor = ::open(badName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);

        const std::atomic<bool> cancelled{false};
        QMap<QString, RawDirEntry> lent;
        bool nameLeftEmpty = true;
        const bool listed = qv::platform::enumerateDirectoryFast(
            tree.root(), false, cancelled,
            [&](RawDirEntry &&entry) {
                // Gathered in a flag and checked after the listing, because a failed check in here
                // would only leave the callback and not the test.
                nameLeftEmpty = nameLeftEmpty && entry.name.isEmpty();
                // toString() copies the characters while the lent buffer is still valid.
                const QString name = entry.nameView.toString();
                // The view is cleared before the entry is stored, since it must not be used once
                // the callback has returned.
                entry.nameView = {};
                lent.insert(name, std::move(entry));
            },
            qv::platform::EntryPaths::SubdirectoriesOnly, qv::platform::EntryNames::ViewsOnly);
        const QMap<QString, RawDirEntry> owned = list(tree.root(), false).byName();
        ::unlink(badName.constData()); // the temporary folder's clean-up cannot name it
        // Checked only after the unlink: a failing check returns from the test at once and would
        // leave the badly named file behind.
        QVERIFY(listed);
        QVERIFY(nameLeftEmpty);
        QCOMPARE(lent.keys(), owned.keys());
        QCOMPARE(lent.size(), 7);
        for (auto it = lent.cbegin(); it != lent.cend(); ++it) {
            const RawDirEntry &other = owned[it.key()];
            // In the owned mode the view refers to the entry's own name. The comparison runs long
            // after the callback, so it relies on the name's character buffer surviving the moves
            // and copies into the listing and the map, as shared QString data does.
            QCOMPARE(other.nameView, QStringView(other.name));
            QCOMPARE(it->isPackage, other.isPackage);
            QCOMPARE(it->size, other.size);
            // Plain folders alone carry a path in this mode; a package or a file must have an
            // empty one.
            QCOMPARE(it->absolutePath, it->isDirectory && !it->isPackage ? other.absolutePath : QString());
        }
        QVERIFY(lent[QStringLiteral("Album.photoslibrary")].isPackage);
        QCOMPARE(lent[QStringLiteral("Ordner-ß")].absolutePath, tree.path(QStringLiteral("Ordner-ß")));
    }

    void skipHiddenDropsDotNamesOnly()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral(".DS_Store"), 1);
        tree.addFile(QStringLiteral("a.txt"), 1);
        tree.addFile(QStringLiteral("b.txt."), 1);
        // Creates two levels, but only ".git" may appear in the full listing below, as the
        // enumeration does not descend.
        tree.addFolder(QStringLiteral(".git/objects"));
        tree.addFolder(QStringLiteral("src"));

        QStringList visible;
        for (const RawDirEntry &entry : list(tree.root(), true).entries) {
            QVERIFY(!entry.isHidden);
            visible << entry.name;
        }
        // The system returns names in no fixed order. The full listing below needs no such step
        // because the map's keys are sorted already.
        visible.sort();
        QCOMPARE(visible, QStringList({"a.txt", "b.txt.", "src"}));

        QStringList all = list(tree.root(), false).byName().keys();
        QCOMPARE(all, QStringList({".DS_Store", ".git", "a.txt", "b.txt.", "src"}));
    }

    void absolutePathJoinsWithOneSlash_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "";
        QTest::newRow("trailing slash") << "/";
    }

    void absolutePathJoinsWithOneSlash()
    {
        QFETCH(QString, suffix);
        FixtureTree tree;
        tree.addFile(QStringLiteral("Inner/file.txt"), 1);
        const Listing listing = list(tree.path(QStringLiteral("Inner")) + suffix, false);
        QVERIFY(listing.result);
        QCOMPARE(listing.entries.size(), 1);
        QCOMPARE(listing.entries.first().absolutePath, tree.root() + QStringLiteral("/Inner/file.txt"));

        // The root is the one folder whose own path ends in a slash, so an entry must read "/etc"
        // and not "//etc".
        const Listing rootListing = list(QStringLiteral("/"), false);
        QVERIFY(rootListing.result);
        QVERIFY(!rootListing.entries.isEmpty());
        for (const RawDirEntry &entry : rootListing.entries)
            QCOMPARE(entry.absolutePath, QLatin1Char('/') + entry.name);
    }

    void manyEntriesSpanSeveralBatches()
    {
        // About 3000 names of 40 bytes need several 64 KiB batches.
        FixtureTree tree;
        const int count = 3000;
        // The number is padded to four digits, as in entry-0007, which gives names of equal
        // length.
        for (int i = 0; i < count; ++i)
            tree.addFile(QStringLiteral("entry-%1-padding-to-make-names-long.dat").arg(i, 4, 10, QLatin1Char('0')), 0);
        const Listing listing = list(tree.root(), true);
        QVERIFY(listing.result);
        QCOMPARE(listing.entries.size(), count);
        // Together with the count above, this shows that no name was lost or delivered twice where
        // one batch ends and the next begins.
        QCOMPARE(listing.byName().size(), count);
    }

    // Bytes that are not UTF-8 read as U+EF00 plus the byte and encode back
    // to themselves, so the entry's path reopens the very file.
    void nameThatIsNotUtf8IsKeptExactly()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("good.txt"), 3);
        QVERIFY(tree.addFileBytes("bad\xff\xfe.txt", 4));
        // The same two bytes in the opposite order. A decoder that replaced bad bytes with one
        // common character would give both files the same name; the sizes 4 and 6 tell them apart.
        QVERIFY(tree.addFileBytes("bad\xfe\xff.txt", 6));
        tree.addFile(QStringLiteral("zzz.txt"), 1);

        const Listing listing = list(tree.root(), false);
        QVERIFY(listing.result);
        QCOMPARE(listing.entries.size(), 4);
        const QMap<QString, RawDirEntry> entries = listing.byName();
        // Byte FF reads as U+EFFF and byte FE as U+EFFE.
        const QString first = QStringLiteral("bad") + QChar(0xEFFF) + QChar(0xEFFE) + QStringLiteral(".txt");
        const QString second = QStringLiteral("bad") + QChar(0xEFFE) + QChar(0xEFFF) + QStringLiteral(".txt");
        // The second name sorts first because U+EFFE is below U+EFFF; both come before "good.txt"
        // since b precedes g.
        QCOMPARE(entries.keys(), (QStringList{second, first, "good.txt", "zzz.txt"}));
        QCOMPARE(entries[first].size, 4);
        QCOMPARE(entries[second].size, 6);
        QCOMPARE(qv::platform::encodeFileName(entries[first].absolutePath), tree.rootBytes() + "/bad\xff\xfe.txt");
    }

    void linkCountsOfEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("links");
        QTest::newRow("single file") << "solo" << quint32(1);
        // The file is reachable as "one", "two" and "folder/three". The third name lies outside
        // the listed folder, so the expected 3 cannot be had by counting the listed names.
        QTest::newRow("hard-linked file") << "one" << quint32(3);
        QTest::newRow("its other name") << "two" << quint32(3);
        QTest::newRow("fifo") << "pipe" << quint32(1);
        // Folders, packages and symbolic links are expected to report 0, whatever count the file
        // system keeps for them.
        QTest::newRow("folder") << "folder" << quint32(0);
        QTest::newRow("package") << "Tool.app" << quint32(0);
        QTest::newRow("link") << "shortcut" << quint32(0);
    }

    void linkCountsOfEntries()
    {
        QFETCH(QString, name);
        QFETCH(quint32, links);
        FixtureTree tree;
        tree.addFile(QStringLiteral("solo"), 1);
        tree.addFile(QStringLiteral("one"), 1);
        tree.addFile(QStringLiteral("folder/inner"), 1);
        tree.addFolder(QStringLiteral("Tool.app"));
        for (const char *other : {"/two", "/folder/three"})
            QCOMPARE(::link((tree.rootBytes() + "/one").constData(), (tree.rootBytes() + other).constData()), 0);
        QCOMPARE(::mkfifo((tree.rootBytes() + "/pipe").constData(), 0600), 0);
        QVERIFY(tree.addSymlink(QStringLiteral("shortcut"), tree.path(QStringLiteral("one"))));
        const QMap<QString, RawDirEntry> entries = list(tree.root(), false).byName();
        QVERIFY(entries.contains(name));
        QCOMPARE(entries[name].linkCount, links);
    }

    // A chain of folders whose path is longer than the system resolves in one
    // call still opens by its path, and each level opens through its parent.
    void handlesOpenPathsOfAnyLength()
    {
        FixtureTree tree;
        const QByteArray name(200, 'd');
        // Thirty levels of 200 bytes and a slash each make 6030 bytes, well above the 4096 of
        // PATH_MAX on Linux. The innermost folder gets the file "f" of 7 bytes, which the listing
        // below must find.
        QCOMPARE(tree.addFolderChain(QStringLiteral("top"), name, 30, "f", 7), 30);
        const QString path = tree.chainPath(QStringLiteral("top"), name, 30);
        QVERIFY(QFile::encodeName(path).size() > PATH_MAX);

        const qv::platform::DirectoryHandle deep(path);
        QVERIFY(deep.isOpen());
        QStringList names;
        const std::atomic<bool> cancelled{false};
        // This overload reads through the open handle and returns a ListingOutcome, where the
        // path-based one returns a bool.
        QCOMPARE(qv::platform::enumerateDirectoryFast(deep, path, false, cancelled,
                                                      [&](RawDirEntry &&entry) {
                                                          names << entry.name;
                                                          QCOMPARE(entry.size, 7);
                                                      }),
                 qv::platform::ListingOutcome::Complete);
        QCOMPARE(names, QStringList{"f"});
        QVERIFY(list(path, false).result);
        QCOMPARE(qv::platform::fileKindAt(path), qv::platform::FileKind::Directory);
        QCOMPARE(qv::platform::fileKindAt(path + QStringLiteral("/f")), qv::platform::FileKind::Regular);
        QCOMPARE(qv::platform::fileKindAt(path + QStringLiteral("/missing")), qv::platform::FileKind::Missing);
        // A handle is for folders only; a regular file must leave it closed.
        QVERIFY(!qv::platform::DirectoryHandle(path + QStringLiteral("/f")).isOpen());

        // The same directory, reached level by level from the top.
        qv::platform::DirectoryHandle walked(tree.path(QStringLiteral("top")));
        // The new handle is built from the current one before the assignment replaces it, so the
        // parent is still open while its child is being opened.
        for (int i = 0; i < 30; ++i)
            walked = qv::platform::DirectoryHandle(walked, QString::fromLatin1(name));
        quint64 device = 0, inode = 0, walkedDevice = 0, walkedInode = 0;
        // Device and inode together identify a directory, so equal pairs prove that both ways lead
        // to the same one.
        QVERIFY(deep.identify(device, inode));
        QVERIFY(walked.identify(walkedDevice, walkedInode));
        QCOMPARE(walkedDevice, device);
        QCOMPARE(walkedInode, inode);
        struct stat top;
        QCOMPARE(::stat(QFile::encodeName(tree.path(QStringLiteral("top"))).constData(), &top), 0);
        QCOMPARE(device, quint64(top.st_dev));
        // Without this, two handles that had both stayed at the top folder would pass the
        // comparison above.
        QVERIFY(inode != quint64(top.st_ino));
    }

    void subdirectoryHandleOpensByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain") << "sub" << true;
        // The character U+EFE9 has to be turned back into the byte E9 to find the folder that the
        // test creates from bytes.
        QTest::newRow("not UTF-8") << QStringLiteral("caf") + QChar(0xEFE9) << true;
        // A link is refused even though its target is a folder that could be opened.
        QTest::newRow("link to a folder") << "shortcut" << false;
        QTest::newRow("a file") << "file.txt" << false;
        QTest::newRow("missing") << "gone" << false;
        QTest::newRow("empty") << "" << false;
    }

    void subdirectoryHandleOpensByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        FixtureTree tree;
        tree.addFile(QStringLiteral("sub/x"), 1);
        tree.addFile(QStringLiteral("file.txt"), 1);
        QVERIFY(tree.addFileBytes("caf\xe9/x", 1));
        QVERIFY(tree.addSymlink(QStringLiteral("shortcut"), tree.path(QStringLiteral("sub"))));
        const qv::platform::DirectoryHandle parent(tree.root());
        const qv::platform::DirectoryHandle child(parent, name);
        QCOMPARE(child.isOpen(), opens);
        quint64 device = 0, inode = 0;
        // On a closed handle identify() has to return false, so both checks expect the same value.
        QCOMPARE(child.identify(device, inode), opens);
        if (!opens)
            return;
        struct stat attributes;
        // A plain stat() of the path serves as an independent reference for what the handle
        // reports.
        QCOMPARE(::stat(qv::platform::encodeFileName(tree.path(name)).constData(), &attributes), 0);
        QCOMPARE(inode, quint64(attributes.st_ino));
        QCOMPARE(device, quint64(attributes.st_dev));
    }

    void listingOutcomes()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("open/a"), 1);
        tree.addFile(QStringLiteral("listOnly/secret"), 2);
        tree.addFolder(QStringLiteral("listOnly/sub"));
        const std::atomic<bool> idle{false};
        const std::atomic<bool> raised{true};
        // Makes callbacks that only count. The counter is captured by reference and so has to
        // outlive the enumeration.
        const auto count = [](int &calls) { return [&calls](RawDirEntry &&) { ++calls; }; };

        int calls = 0;
        QCOMPARE(qv::platform::enumerateDirectoryFast(qv::platform::DirectoryHandle(), tree.root(), false, idle, count(calls)),
                 qv::platform::ListingOutcome::NotOpen);
        const QString open = tree.path(QStringLiteral("open"));
        QCOMPARE(qv::platform::enumerateDirectoryFast(qv::platform::DirectoryHandle(open), open, false, raised, count(calls)),
                 qv::platform::ListingOutcome::Cancelled);
        // Covers both calls above: neither the closed handle nor the raised flag may deliver
        // anything.
        QCOMPARE(calls, 0);
        QCOMPARE(qv::platform::enumerateDirectoryFast(qv::platform::DirectoryHandle(open), open, false, idle, count(calls)),
                 qv::platform::ListingOutcome::Complete);
        QCOMPARE(calls, 1);

        // Names can be read but not examined: the folder is not known in full.
        const QString listOnly = tree.path(QStringLiteral("listOnly"));
        // Read permission without execute permission lets a process list a folder's names but not
        // look up the attributes of what is in it.
        QVERIFY(QFile::setPermissions(listOnly, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        bool dropped = false;
        qv::platform::ListingOutcome outcome = qv::platform::ListingOutcome::Complete;
        QStringList names;
        // The thread only records its findings in local variables. They are read after join(),
        // which makes its writes visible here.
        std::thread reader([&] {
            dropped = dropPermissionOverride();
            const qv::platform::DirectoryHandle handle(listOnly);
            outcome = qv::platform::enumerateDirectoryFast(handle, listOnly, false, idle,
                                                           [&](RawDirEntry &&entry) { names << entry.name; });
        });
        reader.join();
        // Restored before the skip and the checks, which may leave the test, so that the fixture
        // can remove the folder again.
        QFile::setPermissions(listOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!dropped)
            QSKIP("cannot give up the right to bypass folder permissions");
        QCOMPARE(outcome, qv::platform::ListingOutcome::Incomplete);
        // "secret" is left out because its attributes cannot be read, while the subfolder is still
        // delivered by name. The listing is therefore Incomplete and not a failure without
        // entries.
        QCOMPARE(names, QStringList{"sub"});
    }

    void unopenablePathGivesFalseAndNoEntries_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << "does-not-exist";
        QTest::newRow("a file") << "file.txt";
        // 300 characters exceed the 255 bytes that Linux allows for one name.
        QTest::newRow("name too long") << QString(300, QLatin1Char('x'));
        QTest::newRow("empty path") << QString();
    }

    void unopenablePathGivesFalseAndNoEntries()
    {
        QFETCH(QString, relative);
        FixtureTree tree;
        tree.addFile(QStringLiteral("file.txt"), 4);
        // Only the null string of the last row stands for an empty path; the other rows name
        // something below the tree.
        const QString path = relative.isNull() ? QString() : tree.path(relative);
        const Listing listing = list(path, false);
        QVERIFY(!listing.result);
        QVERIFY(listing.entries.isEmpty());
    }

    void unreadableDirectoryGivesFalse()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("locked/secret.txt"), 1);
        const QString locked = tree.path(QStringLiteral("locked"));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));

        // Capabilities belong to a thread: one that gives up the right to
        // bypass permissions meets the lock even when the tests run as root.
        bool dropped = false;
        Listing listing;
        std::thread reader([&] {
            // Must come before the listing, as the right to bypass the permission bits would open
            // the locked folder after all.
            dropped = dropPermissionOverride();
            listing = list(locked, false);
        });
        reader.join();
        // Gives the owner full access again before any check can return, because the fixture has
        // to delete the file inside.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!dropped)
            QSKIP("cannot give up the right to bypass folder permissions");
        QVERIFY(!listing.result);
        QVERIFY(listing.entries.isEmpty());
    }

    void flagRaisedBeforeTheCallDeliversNothing()
    {
        FixtureTree tree;
        tree.addFile(QStringLiteral("a.txt"), 1);
        const std::atomic<bool> cancelled{true};
        int calls = 0;
        QVERIFY(!qv::platform::enumerateDirectoryFast(tree.root(), false, cancelled,
                                                      [&](RawDirEntry &&) { ++calls; }));
        QCOMPARE(calls, 0);
    }

    // The two semaphores make the timing exact. The first callback announces itself and then
    // blocks until the other thread has raised the flag, so the flag is certain to be up when the
    // enumeration goes on. With 20 files there are 19 left to deliver, and a count of 1 shows that
    // none of them was.
    void flagRaisedFromAnotherThreadStopsBeforeTheNextEntry()
    {
        FixtureTree tree;
        for (int i = 0; i < 20; ++i)
            tree.addFile(QStringLiteral("file-%1").arg(i), 1);

        std::atomic<bool> cancelled{false};
        QSemaphore firstDelivered;
        QSemaphore flagRaised;
        std::thread canceller([&] {
            firstDelivered.acquire();
            cancelled.store(true);
            flagRaised.release();
        });
        int calls = 0;
        const bool result = qv::platform::enumerateDirectoryFast(tree.root(), false, cancelled, [&](RawDirEntry &&) {
            // Only the first call waits: the other thread releases flagRaised once, so a second
            // acquire() would block for good.
            if (++calls == 1) {
                firstDelivered.release();
                flagRaised.acquire();
            }
        });
        // Joined before the checks, because a failing check returns and destroying a joinable
        // std::thread ends the program.
        canceller.join();
        QVERIFY(!result);
        QCOMPARE(calls, 1);
    }

    void sameVolume()
    {
        FixtureTree tree;
        tree.addFolder(QStringLiteral("a"));
        tree.addFolder(QStringLiteral("b"));
        const QString missing = tree.path(QStringLiteral("missing"));
        QVERIFY(qv::platform::arePathsOnSamePhysicalVolume(tree.path(QStringLiteral("a")), tree.path(QStringLiteral("b"))));
        // A path that does not exist counts as being on the same volume, in either position.
        QVERIFY(qv::platform::arePathsOnSamePhysicalVolume(missing, tree.root()));
        QVERIFY(qv::platform::arePathsOnSamePhysicalVolume(tree.root(), missing));
        // /proc is a file system of its own on every Linux system.
        QVERIFY(!qv::platform::arePathsOnSamePhysicalVolume(tree.root(), QStringLiteral("/proc")));
    }
};

// Needs no display, since only a core application is created.
QTEST_GUILESS_MAIN(tst_DirectoryListing)
#include "tst_directorylisting.moc"
