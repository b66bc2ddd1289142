// File names as text and back: every byte name reads as a text of its own and
// encodes back to exactly its bytes.

#include "platform/platform.h"

#include <QtTest>

using qv::platform::decodeFileName;
using qv::platform::encodeFileName;
using qv::platform::fileUrlOf;

// Table-driven: Qt Test calls a slot's _data function first, then the slot once for each row. The
// rows pin one escape scheme: a byte that is not part of valid UTF-8 becomes the single code point
// U+EF00 plus that byte, so 0xE9 reads as U+EFE9, and encoding takes the offset off again.
class tst_FileNameCodec : public QObject {
    Q_OBJECT
private slots:
    void decodesAndEncodesBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("report.txt") << QStringLiteral("report.txt");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
        QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("\U0001F600");
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << QStringLiteral("caf\uefe9");
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << QStringLiteral("\uef80");
        // The bytes of a broken sequence are escaped one by one, so 0xE2 0x82 gives two code
        // points and neither byte is lost.
        QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << QStringLiteral("a\uefe2\uef82");
        // A lenient decoder would turn 0xC0 0xAF into '/', which would put a separator inside a
        // name.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\uefc0\uefaf");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\uefed\uefa0\uef80");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                       << QStringLiteral("\ueff4\uef90\uef80\uef80");
        // 0xEE 0xBE 0x80 is valid UTF-8 for U+EF80, which is already the text of the lone byte
        // 0x80. It is therefore escaped bytewise; read normally, two different names would share
        // one text.
        QTest::newRow("name holding an escape code point")
            << QByteArray("\xee\xbe\x80") << QStringLiteral("\uefee\uefbe\uef80");
        QTest::newRow("mixed") << QByteArray("a\xff\xc3\xa9/b") << QStringLiteral("a\uefff\u00e9/b");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodesAndEncodesBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeFileName(bytes.constData(), std::size_t(bytes.size())), text);
        QCOMPARE(encodeFileName(text), bytes);
    }

    void decodingReusesTheGivenString()
    {
        // The earlier text is longer than the new one, so a tail left behind by the decoder would
        // show.
        QString name = QStringLiteral("a much longer earlier name");
        const QByteArray bytes("x\xe9");
        decodeFileName(bytes.constData(), std::size_t(bytes.size()), name);
        QCOMPARE(name, QStringLiteral("x\uefe9"));
    }

    void distinctByteNamesStayDistinct()
    {
        // The third name spells U+FFFD, which a lossy decoder would also make of the first. The
        // fourth spells U+EFE9, the escape for the first name's 0xE9.
        const QList<QByteArray> names{QByteArray("caf\xe9"), QByteArray("caf\xc3\xa9"), QByteArray("caf\xef\xbf\xbd"),
                                      QByteArray("caf\xee\xbf\xa9")};
        QSet<QString> texts;
        for (const QByteArray &name : names)
            texts.insert(decodeFileName(name.constData(), std::size_t(name.size())));
        // A set drops duplicates, so two names with equal text would make it smaller than the
        // list.
        QCOMPARE(texts.size(), names.size());
    }

    void textFromElsewhereEncodesAsUtf8()
    {
        // A lone surrogate names no character, so it cannot reach a file name as itself.
        const QChar lone(char16_t(0xD800));
        QCOMPARE(encodeFileName(QString(lone) + QStringLiteral("x")), QByteArray("\xef\xbf\xbdx"));
        QCOMPARE(encodeFileName(QStringLiteral("/m\u00fcsic/\u6587")), QStringLiteral("/m\u00fcsic/\u6587").toUtf8());
    }

    void fileUrlsCarryTheNamesBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("plain") << "/backup/notes.txt" << QByteArray("file:///backup/notes.txt");
        // '#' would otherwise start a fragment and '%' an escape, so both have to arrive encoded.
        QTest::newRow("blank, hash, percent") << "/a b/#1 100%" << QByteArray("file:///a%20b/%231%20100%25");
        QTest::newRow("UTF-8") << "/caf\u00e9" << QByteArray("file:///caf%C3%A9");
        // The escape code point goes out as the one byte it stands for, %E9, and not as its own
        // UTF-8, %EE%BF%A9.
        QTest::newRow("Latin-1 byte") << "/caf\uefe9/x" << QByteArray("file:///caf%E9/x");
        QTest::newRow("root") << "/" << QByteArray("file:///");
    }

    void fileUrlsCarryTheNamesBytes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, url);
        const QUrl made = fileUrlOf(path);
        QVERIFY(made.isValid());
        QCOMPARE(made.toEncoded(), url);
        QCOMPARE(made.toString(QUrl::FullyEncoded).toLatin1(), url);
    }
};

QTEST_APPLESS_MAIN(tst_FileNameCodec)
#include "tst_filenamecodec.moc"
