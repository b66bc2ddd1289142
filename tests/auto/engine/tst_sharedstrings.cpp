// Strings that share one allocation (a folder's file names, the end of a
// path) must behave as ordinary strings in every way a caller can see: the
// same text, terminated, unchanged by writes to their neighbours, alive as
// long as any of them is. The sanitizer builds catch a block freed too early
// or never.

#include "sharedstrings.h"

#include <QHash>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

using Change = std::function<void(QString &)>;

// The text a string holds up to and including its terminator, read through
// the pointer a C caller would get.
bool isTerminated(const QString &text)
{
    return text.utf16()[text.size()] == u'\0';
}

} // namespace

class tst_SharedStrings : public QObject {
    Q_OBJECT
private slots:
    void blockHoldsWhatWasAddedInOneAllocation()
    {
        const QStringList texts{QStringLiteral("a"), QStringLiteral("photo-0001.jpg"),
                                QStringLiteral("Übersicht – März.txt"), QString(300, QLatin1Char('x'))};
        qsizetype characters = 0;
        for (const QString &text : texts)
            characters += text.size();
        QList<QString> added;
        {
            qv::SharedStringBlock block(characters, texts.size());
            for (const QString &text : texts)
                added.append(block.add(QStringView(text)));
        }
        // The block is gone; the strings keep their storage alive.
        QCOMPARE(added, texts);
        for (qsizetype i = 0; i < added.size(); ++i) {
            QVERIFY(isTerminated(added[i]));
            QVERIFY(added[i].isSharedWith(added[0]));
            // Each follows the one before and its terminator.
            if (i > 0)
                QCOMPARE(added[i].constData(), added[i - 1].constData() + added[i - 1].size() + 1);
        }
        // Freed with the last of them, in any order (the leak checker of the
        // sanitizer build sees a block that is never freed).
        added.removeAt(1);
        added.removeAt(0);
        QCOMPARE(added.last(), texts.last());
        added.clear();
    }

    void blockFallsBackBeyondItsRoom_data()
    {
        QTest::addColumn<qsizetype>("characters");
        QTest::addColumn<qsizetype>("strings");
        QTest::newRow("too few characters") << qsizetype(4) << qsizetype(3);
        QTest::newRow("too few strings") << qsizetype(100) << qsizetype(1);
        QTest::newRow("no room at all") << qsizetype(0) << qsizetype(0);
        QTest::newRow("negative room") << qsizetype(-5) << qsizetype(2);
    }
    void blockFallsBackBeyondItsRoom()
    {
        QFETCH(qsizetype, characters);
        QFETCH(qsizetype, strings);
        const QStringList texts{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        QList<QString> added;
        {
            qv::SharedStringBlock block(characters, strings);
            for (const QString &text : texts)
                added.append(block.add(QStringView(text)));
        }
        QCOMPARE(added, texts);
        for (const QString &text : added)
            QVERIFY(isTerminated(text));
    }

    void blockKeepsStringsWithoutStorageAsTheyAre()
    {
        qv::SharedStringBlock block(64, 3);
        const QString literal = QStringLiteral("empty-folder");
        const QString kept = block.add(literal);
        QCOMPARE(kept, literal);
        QCOMPARE(kept.constData(), literal.constData());
        QVERIFY(block.add(QString()).isNull());
        QVERIFY(!block.add(QStringLiteral("")).isNull());
        const QString owned = QString::number(12345);
        const QString copied = block.add(owned);
        QCOMPARE(copied, owned);
        QVERIFY(!copied.isSharedWith(owned));
    }

    void suffixSharesItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("shares");
        const QString path = QStringLiteral("/Volumes/Backup/Photos/2023/Summer");
        QTest::newRow("relative path") << path << qsizetype(18) << QStringLiteral("Photos/2023/Summer") << true;
        QTest::newRow("name") << path << qsizetype(6) << QStringLiteral("Summer") << true;
        QTest::newRow("whole text") << path << path.size() << path << true;
        QTest::newRow("longer than the text") << path << path.size() + 4 << path << true;
        QTest::newRow("nothing") << path << qsizetype(0) << QString() << false;
        QTest::newRow("literal") << QStringLiteral("/a/b") << qsizetype(1) << QStringLiteral("b") << false;
    }
    void suffixSharesItsText()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, length);
        QFETCH(QString, expected);
        QFETCH(bool, shares);
        // A string with storage of its own, as a listing builds them; the
        // literal row keeps its literal.
        const QString source =
            QTest::currentDataTag() == QByteArray("literal") ? text : QString(text.constData(), text.size());
        std::optional<QString> owner = source;
        const QString suffix = qv::sharedSuffix(*owner, length);
        QCOMPARE(suffix, expected);
        QCOMPARE(suffix.isSharedWith(source), shares);
        if (shares)
            QCOMPARE(suffix.constData(), source.constData() + (source.size() - suffix.size()));
        if (!suffix.isEmpty())
            QVERIFY(isTerminated(suffix));
        owner.reset();
        QCOMPARE(suffix, expected);
    }

    // Every way of changing a string that shares its storage must leave the
    // strings it shares with as they were and give the text an ordinary
    // string would hold, whether neighbours still live or it outlived them.
    void writesCopyAndLeaveNeighboursAlone_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("outlivesNeighbours");
        const QList<std::pair<const char *, Change>> changes{
            {"append", [](QString &s) { s.append(QStringLiteral("-more-text-than-before")); }},
            {"append a lot", [](QString &s) { s.append(QString(5000, QLatin1Char('z'))); }},
            {"prepend", [](QString &s) { s.prepend(QStringLiteral("pre-")); }},
            {"insert", [](QString &s) { s.insert(2, QStringLiteral("[in]")); }},
            {"remove the front", [](QString &s) { s.remove(0, 3); }},
            {"remove the middle", [](QString &s) { s.remove(2, 2); }},
            {"replace", [](QString &s) { s.replace(QLatin1Char('e'), QStringLiteral("EE")); }},
            {"write a character", [](QString &s) { s[0] = QLatin1Char('#'); }},
            {"grow", [](QString &s) { s.resize(s.size() + 40, QLatin1Char('+')); }},
            {"truncate", [](QString &s) { s.truncate(3); }},
            {"chop", [](QString &s) { s.chop(2); }},
            {"squeeze", [](QString &s) { s.squeeze(); }},
            {"reserve", [](QString &s) { s.reserve(1000); }},
            {"clear", [](QString &s) { s.clear(); }},
            {"upper case in place", [](QString &s) { s = std::move(s).toUpper(); }},
            {"fill", [](QString &s) { s.fill(QLatin1Char('f')); }},
        };
        for (const auto &[name, change] : changes) {
            QTest::addRow("%s, beside neighbours", name) << change << false;
            QTest::addRow("%s, alone", name) << change << true;
        }
    }
    void writesCopyAndLeaveNeighboursAlone()
    {
        QFETCH(Change, change);
        QFETCH(bool, outlivesNeighbours);
        const QStringList texts{QStringLiteral("before.txt"), QStringLiteral("target-name.dat"),
                                QStringLiteral("after.txt")};
        QString expected = texts[1];
        change(expected);

        auto neighbours = std::make_unique<QList<QString>>();
        QString target;
        {
            qv::SharedStringBlock block(100, 3);
            neighbours->append(block.add(QStringView(texts[0])));
            target = block.add(QStringView(texts[1]));
            neighbours->append(block.add(QStringView(texts[2])));
        }
        if (outlivesNeighbours)
            neighbours.reset();
        change(target);
        QCOMPARE(target, expected);
        if (!target.isNull())
            QVERIFY(isTerminated(target));
        if (neighbours) {
            QCOMPARE(neighbours->at(0), texts[0]);
            QCOMPARE(neighbours->at(1), texts[2]);
            QVERIFY(isTerminated(neighbours->at(0)));
        }
        // A second change after the first, on what is now its own string.
        target.append(QLatin1Char('!'));
        QCOMPARE(target, expected + QLatin1Char('!'));
    }

    void sharedNamesWorkAsHashKeys()
    {
        const QStringList names{QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("c.txt")};
        QHash<QString, int> map;
        {
            qv::SharedStringBlock block(15, 3);
            for (int i = 0; i < names.size(); ++i)
                map.insert(block.add(QStringView(names[i])), i);
        }
        QCOMPARE(map.size(), 3);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(map.value(QString(names[i].constData(), names[i].size()), -1), i);
        QVERIFY(!map.contains(QStringLiteral("a.txtb.txt")));
        map.remove(QStringLiteral("a.txt"));
        QCOMPARE(map.keys().size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_SharedStrings)
#include "tst_sharedstrings.moc"
