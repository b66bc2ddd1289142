/*
 * Checks folder fingerprints against the SHA-256 of a text listing written out by hand, so that a
 * change to the listing's bytes, order or escaping fails here. Each merkle row gives parallel
 * lists of names, sizes and subfolder prints, which small helpers pair up into the generator's
 * arguments, and the listing expected from them. The test hashes that listing itself and compares
 * the two digests. Other tests compare two fingerprints with each other, to show which differences
 * must change the result and which must not.
 */
#include "fingerprintgenerator.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace qv;

namespace {

// Hashes the bytes exactly as given, so the caller must include the line feed that ends the last
// line. toHex writes lower-case digits, and the comparisons are case-sensitive.
QString sha256Hex(const QByteArray &lines)
{
    return QString::fromLatin1(QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex());
}

// Name and relative path are the same here; a test that needs them to differ changes the item
// afterwards.
FileItem file(const QString &name, qint64 size)
{
    FileItem item;
    item.relativePath = name;
    item.name = name;
    item.size = size;
    return item;
}

// Pairs by index, so `sizes` must be at least as long as `names`. The row's order is kept, which
// leaves the sorting to the generator.
QList<FileItem> filesOf(const QStringList &names, const QList<qint64> &sizes)
{
    QList<FileItem> files;
    for (qsizetype i = 0; i < names.size(); ++i)
        files.append(file(names.at(i), sizes.at(i)));
    return files;
}

// The prints are passed on as they are, so a row may give a digest or the sentinel.
QList<QPair<QString, QString>> foldersOf(const QStringList &names, const QStringList &prints)
{
    QList<QPair<QString, QString>> folders;
    for (qsizetype i = 0; i < names.size(); ++i)
        folders.append({names.at(i), prints.at(i)});
    return folders;
}

} // namespace

class tst_FingerprintGenerator : public QObject {
    Q_OBJECT
private slots:
    // The sentinel is a plain word and not the digest of an empty listing.
    void emptyInputGivesTheSentinel()
    {
        QCOMPARE(FingerprintGenerator::generateMerkleFingerprint({}, {}), QStringLiteral("empty-folder"));
        QCOMPARE(FingerprintGenerator::generateFingerprint({}), QStringLiteral("empty-folder"));
    }

    void merkleLines_data()
    {
        QTest::addColumn<QStringList>("fileNames");
        QTest::addColumn<QList<qint64>>("fileSizes");
        QTest::addColumn<QStringList>("folderNames");
        QTest::addColumn<QStringList>("folderPrints");
        // Bytes and not a QString, because the digest is taken over UTF-8.
        QTest::addColumn<QByteArray>("lines");

        // Stands for the print of a subfolder with content; the listing behind it does not matter
        // to the row.
        const QString digest = sha256Hex("F:x:1\n");
        QTest::newRow("one file") << QStringList{"a.txt"} << QList<qint64>{5} << QStringList{} << QStringList{}
                                  << QByteArray("F:a.txt:5\n");
        // The sizes differ so that a size separated from its name by the sort would show.
        QTest::newRow("files sorted by name") << QStringList{"b", "a", "c"} << QList<qint64>{2, 1, 3} << QStringList{}
                                              << QStringList{} << QByteArray("F:a:1\nF:b:2\nF:c:3\n");
        // 'B' is 0x42 and 'a' is 0x61; an order that ignores case would put a first.
        QTest::newRow("upper case sorts first") << QStringList{"a", "B"} << QList<qint64>{1, 1} << QStringList{}
                                                << QStringList{} << QByteArray("F:B:1\nF:a:1\n");
        // Files and folders are sorted as two groups: sorted together, folder a would come before
        // file z.
        QTest::newRow("files before folders") << QStringList{"z"} << QList<qint64>{0} << QStringList{"a"}
                                              << QStringList{"empty-folder"} << QByteArray("F:z:0\nD:a:empty-folder\n");
        // An empty subfolder still gives its parent a line, so the parent's print is a digest and
        // not the sentinel.
        QTest::newRow("only an empty subfolder") << QStringList{} << QList<qint64>{} << QStringList{"x"}
                                                 << QStringList{"empty-folder"} << QByteArray("D:x:empty-folder\n");
        QTest::newRow("folders sorted, digests kept") << QStringList{} << QList<qint64>{} << QStringList{"m", "k"}
                                                      << QStringList{digest, "empty-folder"}
                                                      << QByteArray("D:k:empty-folder\nD:m:" + digest.toLatin1() + "\n");
        // The large size is 2^53 + 1, which a double cannot hold; passing through one would change
        // the last digit.
        QTest::newRow("negative and large sizes") << QStringList{"n", "p"} << QList<qint64>{-3, 9007199254740993LL}
                                                  << QStringList{} << QStringList{}
                                                  << QByteArray("F:n:-3\nF:p:9007199254740993\n");
        // The literal is split after \x9c because the b and e that follow are hex digits and would
        // be read as part of the escape.
        QTest::newRow("UTF-8 names") << QStringList{QStringLiteral("Fotos_\u00dcber"), QStringLiteral("\u65e5\u672c")}
                                     << QList<qint64>{7, 8} << QStringList{} << QStringList{}
                                     << QByteArray("F:Fotos_\xc3\x9c" "ber:7\nF:\xe6\x97\xa5\xe6\x9c\xac:8\n");
        QTest::newRow("backslash doubled") << QStringList{"a\\b"} << QList<qint64>{1} << QStringList{"c\\"}
                                           << QStringList{"empty-folder"}
                                           << QByteArray("F:a\\\\b:1\nD:c\\\\:empty-folder\n");
        // Both names contain a line feed, yet the listing has just two real ones, one ending each
        // entry.
        QTest::newRow("line feed written as \\n") << QStringList{"a:1\nF:b"} << QList<qint64>{2} << QStringList{"d\ne"}
                                                  << QStringList{"empty-folder"}
                                                  << QByteArray("F:a:1\\nF:b:2\nD:d\\ne:empty-folder\n");
        // By UTF-16 unit: a prefix first, and a character beyond the 16-bit
        // range (written as a surrogate pair from 0xD800) before U+FF21.
        QTest::newRow("UTF-16 order") << QStringList{QStringLiteral("\uff21"), QStringLiteral("\U0001F600"), "ab", "a"}
                                      << QList<qint64>{1, 2, 3, 4} << QStringList{} << QStringList{}
                                      << QByteArray("F:a:4\nF:ab:3\nF:\xf0\x9f\x98\x80:2\nF:\xef\xbc\xa1:1\n");
        // Escaping and encoding meet in one name: the accented letter becomes two bytes, the
        // backslash two backslashes, and the line feed a backslash and an n.
        QTest::newRow("non-ASCII name with escapes") << QStringList{QStringLiteral("\u00e9\\x\ny")} << QList<qint64>{5}
                                                     << QStringList{QStringLiteral("d\u00e9")} << QStringList{"empty-folder"}
                                                     << QByteArray("F:\xc3\xa9\\\\x\\ny:5\nD:d\xc3\xa9:empty-folder\n");
    }

    void merkleLines()
    {
        QFETCH(QStringList, fileNames);
        QFETCH(QList<qint64>, fileSizes);
        QFETCH(QStringList, folderNames);
        QFETCH(QStringList, folderPrints);
        QFETCH(QByteArray, lines);
        const QString print = FingerprintGenerator::generateMerkleFingerprint(filesOf(fileNames, fileSizes),
                                                                              foldersOf(folderNames, folderPrints));
        QCOMPARE(print, sha256Hex(lines));
        // 32 digest bytes at two hex digits each.
        QCOMPARE(print.size(), 64);
    }

    void namesCannotForgeLines()
    {
        // Unescaped, one file "a:1<LF>F:b" of 2 bytes wrote the same lines as
        // files a (1 byte) and b (2 bytes).
        const QString forged = FingerprintGenerator::generateMerkleFingerprint({file("a:1\nF:b", 2)}, {});
        const QString genuine = FingerprintGenerator::generateMerkleFingerprint({file("a", 1), file("b", 2)}, {});
        // Pins the genuine listing, so that the inequality below cannot hold merely because this
        // side is wrong.
        QCOMPARE(genuine, sha256Hex("F:a:1\nF:b:2\n"));
        QVERIFY(forged != genuine);

        // The same for folders: unescaped, this one name would give the lines of two empty
        // folders, x and y.
        const QString forgedFolder = FingerprintGenerator::generateMerkleFingerprint(
            {}, {{"x:empty-folder\nD:y", "empty-folder"}});
        const QString genuineFolders = FingerprintGenerator::generateMerkleFingerprint(
            {}, {{"x", "empty-folder"}, {"y", "empty-folder"}});
        QVERIFY(forgedFolder != genuineFolders);

        // A name ending in a backslash cannot swallow the escape of the next one.
        QVERIFY(FingerprintGenerator::generateMerkleFingerprint({file("a\\", 1)}, {})
                != FingerprintGenerator::generateMerkleFingerprint({file("a", 1)}, {}));
    }

    void datesAndSampleHashesDoNotCount()
    {
        FileItem plain = file("a.jpg", 10);
        FileItem dated = plain;
        dated.modificationDate = QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
        dated.sampleHash = QStringLiteral("abc");
        // The name stays a.jpg while the path changes, so equal content gives equal prints
        // wherever the folder lies.
        dated.relativePath = QStringLiteral("elsewhere/a.jpg");
        QCOMPARE(FingerprintGenerator::generateMerkleFingerprint({dated}, {}),
                 FingerprintGenerator::generateMerkleFingerprint({plain}, {}));
    }

    // The flat listing has no F: or D: prefix. QHash iterates in no fixed order, so the sorted
    // lines show that the generator orders them itself; the file of size 0 still gets its line.
    void flatFingerprintOverKeys()
    {
        QHash<QString, FileItem> map;
        map.insert(QStringLiteral("b.txt"), file("b.txt", 20));
        map.insert(QStringLiteral("a.txt"), file("a.txt", 10));
        map.insert(QStringLiteral("C"), file("C", 0));
        QCOMPARE(FingerprintGenerator::generateFingerprint(map), sha256Hex("C:0\na.txt:10\nb.txt:20\n"));

        QHash<QString, FileItem> forged;
        forged.insert(QStringLiteral("a:1\nb"), file("a:1\nb", 2));
        // One entry must stay one line here too: its line feed is written as a backslash and an n.
        QCOMPARE(FingerprintGenerator::generateFingerprint(forged), sha256Hex("a:1\\nb:2\n"));
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_FingerprintGenerator)
#include "tst_fingerprintgenerator.moc"
