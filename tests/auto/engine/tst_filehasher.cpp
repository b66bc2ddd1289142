/*
 * Checks the two hashes that FileHasher computes for a file: a quick sample over the recorded size
 * and parts of the content, and a full SHA-256 over all of it. The tests write files with a known
 * byte pattern, work out the expected digest with QCryptographicHash and compare. Paths that do
 * not lead to a regular file, and a raised cancellation flag, must give an empty optional and not
 * a digest. The FIFO and device cases run under a time limit, because a wrong open or read there
 * would block and not fail.
 */
#include "filehasher.h"
#include "fifoguard.h"
#include "fixturetree.h"

#include <QCryptographicHash>
#include <QtTest>

using qv::FileHasher;

namespace {

// Deterministic content in which every block differs from its neighbours.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The value depends on the index alone, so pattern(8192) is also the start of any longer
    // pattern, which the expected digests below rely on. The slow term i / 251 breaks the period
    // of 256 that i * 131 alone would have: byte 0 is 0, while byte 256 is 1.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The full hash expected for a file of size 0, written out so that this case does not depend on
// the helper above. The sample hash uses the plain text "empty-file" for such a file instead.
const QString kEmptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

} // namespace

class tst_FileHasher : public QObject {
    Q_OBJECT
private slots:
    void sizeOfZeroOrLessIsEmptyFileWithoutOpening_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-7);
    }

    void sizeOfZeroOrLessIsEmptyFileWithoutOpening()
    {
        QFETCH(qint64, size);
        FixtureTree tree;
        // The path does not exist, so an attempt to open it could not lead to this answer. The
        // size alone must decide, and a negative size counts as empty.
        QCOMPARE(FileHasher::computeSampleHash(tree.path(QStringLiteral("missing")), size),
                 std::optional<QString>(QStringLiteral("empty-file")));
    }

    // A file that is gone, or has become something else than a regular file
    // since it was listed, has no hash; a FIFO or a device is not even
    // waited on, and a link is not followed.
    void unopenableFileHasNoHash_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("link to a regular file") << "link-to-file";
        QTest::newRow("link to a FIFO") << "link-to-fifo";
    }

    void unopenableFileHasNoHash()
    {
        QFETCH(QString, kind);
        FixtureTree tree;
        tree.addFolder(QStringLiteral("folder"));
        tree.addFile(QStringLiteral("file"), 20000, pattern(20000));
        const QString fifo = tree.path(QStringLiteral("fifo"));
        QVERIFY(makeFifo(fifo));
        QVERIFY(tree.addSymlink(QStringLiteral("link-to-file"), QStringLiteral("file")));
        QVERIFY(tree.addSymlink(QStringLiteral("link-to-fifo"), QStringLiteral("fifo")));
        // A kind that starts with a slash is an absolute path and is used as it stands; the others
        // name entries made in the tree above.
        const QString path = kind.startsWith(QLatin1Char('/')) ? kind : tree.path(kind);

        // Filled with a value beforehand, so the checks for an empty optional can pass only if the
        // calls really ran and assigned their results.
        std::optional<QString> small = QStringLiteral("unset");
        std::optional<QString> large = QStringLiteral("unset");
        std::optional<QString> full = QStringLiteral("unset");
        QVERIFY2(finishesWithin(10, fifo, [&] {
                     // The sizes 10 and 20000 lie on either side of the 16384-byte limit, so both
                     // forms of the sample are tried, head only and head with tail. Opening a FIFO
                     // for reading normally blocks until a writer appears, and reading /dev/zero
                     // to its end would never finish.
                     small = FileHasher::computeSampleHash(path, 10);
                     large = FileHasher::computeSampleHash(path, 20000);
                     full = FileHasher::computeFullHash(path);
                 }),
                 "hashing waited on the path");
        QVERIFY(!small.has_value());
        QVERIFY(!large.has_value());
        QVERIFY(!full.has_value());
    }

    // The expected digest feeds "<size>:" , the first block and, above 16384
    // bytes, the block ending at the recorded size, as the sample promises.
    void sampleCoversHeadAndTail_data()
    {
        QTest::addColumn<qint64>("realSize");
        QTest::addColumn<qint64>("recordedSize");
        QTest::addColumn<QByteArray>("expectedInput");

        const auto row = [](const char *name, qint64 real, qint64 recorded, const QByteArray &input) {
            // The recorded size goes into the digest, so equal bytes with different recorded sizes
            // give different hashes. The explicit QByteArray keeps the streamed type equal to the
            // type of the column, even where + yields a string builder.
            QTest::newRow(name) << real << recorded << QByteArray(QByteArray::number(recorded) + ':' + input);
        };
        const QByteArray p20000 = pattern(20000);
        row("one byte", 1, 1, pattern(1));
        row("one block", 8192, 8192, pattern(8192));
        row("one block and a byte: head only", 8193, 8193, pattern(8192));
        row("two blocks: head only", 16384, 16384, pattern(8192));
        // The tail starts at 16385 - 8192 = 8193, so byte 8192 is the only one left out.
        row("above two blocks: head and tail", 16385, 16385, pattern(8192) + pattern(16385).mid(8193));
        row("20000", 20000, 20000, p20000.left(8192) + p20000.mid(20000 - 8192));
        // The tail would start at 30000 - 8192 = 21808, past the end of the 10000-byte file, and
        // adds nothing. The result is still a hash and not an empty optional.
        row("recorded larger than the file", 10000, 30000, pattern(8192));
        // The recorded size does not shorten the head: the digest takes "5:" and then a full block
        // of 8192 bytes.
        row("recorded smaller than the file", 20000, 5, pattern(8192));
        // The tail starts at 25000 - 8192 = 16808, and the file ends at 20000, so 3192 bytes are
        // left to read.
        row("tail partly beyond the end", 20000, 25000, p20000.left(8192) + p20000.mid(25000 - 8192));
    }

    void sampleCoversHeadAndTail()
    {
        QFETCH(qint64, realSize);
        QFETCH(qint64, recordedSize);
        QFETCH(QByteArray, expectedInput);
        FixtureTree tree;
        const QString path = tree.addFile(QStringLiteral("f.bin"), realSize, pattern(realSize));
        QCOMPARE(FileHasher::computeSampleHash(path, recordedSize), std::optional<QString>(sha256Hex(expectedInput)));
    }

    void sampleSeesOnlyTheSampledBytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("changedByte");
        QTest::addColumn<bool>("hashChanges");
        // For 20000 bytes the head covers 0 to 8191 and the tail 11808 to 19999, so a change at
        // 10000 goes unnoticed. Files of 12000 or 16384 bytes have no tail, and even their last
        // byte is not seen.
        QTest::newRow("20000, middle") << qint64(20000) << qint64(10000) << false;
        QTest::newRow("20000, first byte") << qint64(20000) << qint64(0) << true;
        QTest::newRow("20000, end of head") << qint64(20000) << qint64(8191) << true;
        QTest::newRow("20000, start of tail") << qint64(20000) << qint64(20000 - 8192) << true;
        QTest::newRow("20000, last byte") << qint64(20000) << qint64(19999) << true;
        QTest::newRow("12000, last byte") << qint64(12000) << qint64(11999) << false;
        QTest::newRow("16384, last byte") << qint64(16384) << qint64(16383) << false;
        QTest::newRow("16385, gap byte") << qint64(16385) << qint64(8192) << false;
        QTest::newRow("16385, last byte") << qint64(16385) << qint64(16384) << true;
    }

    void sampleSeesOnlyTheSampledBytes()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, changedByte);
        QFETCH(bool, hashChanges);
        FixtureTree tree;
        const QString original = tree.addFile(QStringLiteral("a.bin"), size, pattern(size));
        const QString changed = tree.addFile(QStringLiteral("b.bin"), size, pattern(size));
        // XOR with a value other than zero guarantees that the byte really changes, whatever the
        // pattern holds there.
        QVERIFY(tree.patch(QStringLiteral("b.bin"), changedByte, QByteArray(1, char(pattern(size).at(changedByte) ^ 0x5a))));
        const auto a = FileHasher::computeSampleHash(original, size);
        const auto b = FileHasher::computeSampleHash(changed, size);
        // Two empty optionals compare equal, so without this check the rows that expect no change
        // would pass even if both hashes had failed.
        QVERIFY(a.has_value() && b.has_value());
        QCOMPARE(a != b, hashChanges);
    }

    void fullHashStreamsTheWholeFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("small") << qint64(3);
        QTest::newRow("one buffer") << qint64(65536);
        QTest::newRow("several buffers") << qint64(3 * 65536 + 17);
    }

    void fullHashStreamsTheWholeFile()
    {
        QFETCH(qint64, size);
        FixtureTree tree;
        const QString path = tree.addFile(QStringLiteral("f.bin"), size, pattern(size));
        const std::atomic<bool> down{false};
        const QString expected = size == 0 ? kEmptyDigest : sha256Hex(pattern(size));
        QCOMPARE(FileHasher::computeFullHash(path), std::optional<QString>(expected));
        // A flag that is present but not raised must make no difference to the digest.
        QCOMPARE(FileHasher::computeFullHash(path, &down), std::optional<QString>(expected));
    }

    void raisedFlagGivesNoFullHash()
    {
        FixtureTree tree;
        const QString path = tree.addFile(QStringLiteral("f.bin"), 100, pattern(100));
        const QString empty = tree.addFile(QStringLiteral("empty.bin"), 0);
        const std::atomic<bool> raised{true};
        QVERIFY(!FileHasher::computeFullHash(path, &raised).has_value());
        // The empty file has no content to read, so a check of the flag made only between reads
        // would miss it and return the digest of empty input.
        QVERIFY(!FileHasher::computeFullHash(empty, &raised).has_value());
    }
};

QTEST_GUILESS_MAIN(tst_FileHasher)
#include "tst_filehasher.moc"
