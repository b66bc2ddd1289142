/*
 * Checks SHA-256 hashing and the wording of file sizes. The hasher takes a stream through any
 * number of update() calls and closes it with finalizeHex(); how the input is cut must not change
 * the digest. The same inputs go through the one-shot sha256Hex(). Further tests cover null input,
 * the handover of a half-fed stream by move, and hashers running side by side on several threads.
 */
#include "platform/platform.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QtTest>

#include <thread>
#include <vector>

using qv::platform::Sha256Hasher;

namespace {

void feed(Sha256Hasher &hasher, const QByteArray &bytes)
{
    hasher.update(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

class tst_Sha256Hasher : public QObject {
    Q_OBJECT
private slots:
    // Published test vectors (FIPS 180-2 examples and the empty message).
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("input");
        // Bytes handed over per update() call. A row with input needs at least 1, or the loop in
        // knownDigests() would not advance.
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QString>("digest");
        const QByteArray twoBlocks("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
        const QByteArray million(1000000, 'a');
        const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        const QString twoBlockDigest = QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        const QString millionDigest = QStringLiteral("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
        // A chunk of 0 is harmless here: the input is empty, so the loop never runs and the hasher
        // is finalized without any update().
        QTest::newRow("nothing") << QByteArray() << 0
                                 << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc at once") << QByteArray("abc") << 3 << abc;
        QTest::newRow("abc by letter") << QByteArray("abc") << 1 << abc;
        QTest::newRow("two blocks") << twoBlocks << 56 << twoBlockDigest;
        // The 56 bytes arrive as eleven pieces of 5 and one of 1. At that length the padding no
        // longer fits the first 64-byte block, so a second one is needed.
        QTest::newRow("two blocks in 5s") << twoBlocks << 5 << twoBlockDigest;
        QTest::newRow("million a") << million << 1000000 << millionDigest;
        // 4093 is no multiple of the 64-byte block, so pieces end inside blocks; 244 full pieces
        // leave a last one of 1308 bytes.
        QTest::newRow("million a in 4093s") << million << 4093 << millionDigest;
    }

    void knownDigests()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, chunk);
        QFETCH(QString, digest);
        Sha256Hasher hasher;
        // mid() stops at the end of the input, so the last piece may be shorter than the chunk.
        for (qsizetype at = 0; at < input.size(); at += chunk)
            feed(hasher, input.mid(at, chunk));
        QCOMPARE(hasher.finalizeHex(), digest);
        // The one-shot digest, on the context that the rows before left
        // behind on this thread.
        QCOMPARE(qv::platform::sha256Hex(input.constData(), std::size_t(input.size())), digest);
    }

    void nullPointerChangesNothing()
    {
        Sha256Hasher hasher;
        // The length is ignored along with the null pointer. Before and between real pieces such
        // calls leave the stream alone, and the result is the digest of "abc".
        hasher.update(nullptr, 12345);
        feed(hasher, "ab");
        hasher.update(nullptr, 1);
        feed(hasher, "c");
        QCOMPARE(hasher.finalizeHex(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void movingCarriesTheStream()
    {
        Sha256Hasher first;
        feed(first, "a");
        Sha256Hasher second(std::move(first));
        feed(second, "b");
        Sha256Hasher third;
        feed(third, "unrelated");
        // Assignment drops what the target had taken in: "unrelated" must leave no trace, and the
        // stream goes on from "ab".
        third = std::move(second);
        feed(third, "c");
        QCOMPARE(third.finalizeHex(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

        // A moved-from hasher holds no context: it ignores input and answers empty.
        feed(first, "x");
        QCOMPARE(first.finalizeHex(), QString());
        // Assigning a fresh hasher makes the moved-from one usable again. The digest is that of
        // the empty message, so the "x" fed before was not kept.
        first = Sha256Hasher();
        QCOMPARE(first.finalizeHex(), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    void hashersOnSeveralThreadsAgree()
    {
        const QByteArray input(300000, 'q');
        QString digests[4];
        std::vector<std::thread> threads;
        for (QString &digest : digests)
            threads.emplace_back([&] {
                // Each thread has its own hasher and writes only its own element of digests, so no
                // lock is needed; the strings are read after the joins.
                Sha256Hasher hasher;
                feed(hasher, input);
                digest = hasher.finalizeHex();
            });
        for (std::thread &thread : threads)
            thread.join();
        // The expected value comes from Qt's own hash, which makes this more than a comparison of
        // the threads with each other.
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
        for (const QString &digest : digests)
            QCOMPARE(digest, expected);
    }

    void sizeTextFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("zero") << english << qint64(0) << "0 bytes";
        QTest::newRow("999") << english << qint64(999) << "999 bytes";
        // Units step by 1000, not 1024, and show one decimal: 999 stays in bytes, 1536 is 1.5 kB
        // and 1240000000 rounds to 1.2 GB.
        QTest::newRow("1000") << english << qint64(1000) << "1.0 kB";
        QTest::newRow("1536") << english << qint64(1536) << "1.5 kB";
        QTest::newRow("megabytes") << english << qint64(2500000) << "2.5 MB";
        QTest::newRow("gigabytes") << english << qint64(1240000000) << "1.2 GB";
        QTest::newRow("german 1536") << german << qint64(1536) << "1,5 kB";
    }

    void sizeTextFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // A default-constructed QLocale takes the current default. It is put back before QCOMPARE,
        // which returns on failure and would otherwise leave the row's locale set for later tests.
        const QLocale previous;
        QLocale::setDefault(locale);
        const QString actual = qv::platform::formatFileSize(bytes);
        QLocale::setDefault(previous);
        QCOMPARE(actual, text);
    }
};

QTEST_GUILESS_MAIN(tst_Sha256Hasher)
#include "tst_sha256hasher.moc"
