// The flowing row of buttons: one line while the width holds them all, further
// lines where it does not, in reading order, each button at its own size.

#include "flowlayout.h"

#include <QPushButton>
#include <QtTest>

using qv::ui::FlowLayout;

class tst_FlowLayout : public QObject {
    Q_OBJECT

private slots:
    // Three buttons of 100 pixels, margins 10 and gaps 5: one line takes
    // 10 + 100 + 5 + 100 + 5 + 100 + 10 = 330 pixels.
    void linesFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("places");
        QTest::addColumn<int>("height"); // margins 10, buttons 30, gaps 5
        QTest::newRow("exactly one line") << 330 << QList<QPoint>{{10, 10}, {115, 10}, {220, 10}} << 50;
        QTest::newRow("wider") << 500 << QList<QPoint>{{10, 10}, {115, 10}, {220, 10}} << 50;
        QTest::newRow("one pixel short") << 329 << QList<QPoint>{{10, 10}, {115, 10}, {10, 45}} << 85;
        QTest::newRow("two fit") << 225 << QList<QPoint>{{10, 10}, {115, 10}, {10, 45}} << 85;
        QTest::newRow("one a line") << 224 << QList<QPoint>{{10, 10}, {10, 45}, {10, 80}} << 120;
        // Narrower than a button: it still gets its size, on a line of its own.
        QTest::newRow("narrower than one") << 60 << QList<QPoint>{{10, 10}, {10, 45}, {10, 80}} << 120;
    }

    void linesFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, places);
        QFETCH(int, height);

        QWidget host;
        auto *flow = new FlowLayout(&host, 5);
        flow->setContentsMargins(10, 10, 10, 10);
        QList<QPushButton *> buttons;
        for (int i = 0; i < 3; ++i) {
            auto *button = new QPushButton(QString::number(i), &host);
            button->setFixedSize(100, 30);
            flow->addWidget(button);
            buttons << button;
        }
        QCOMPARE(flow->sizeHint(), QSize(330, 50));
        QCOMPARE(flow->minimumSize(), QSize(120, 50));
        QVERIFY(host.hasHeightForWidth());
        QCOMPARE(flow->heightForWidth(width), height);

        flow->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i)->geometry(), QRect(places.at(i), QSize(100, 30)));
    }

    // A hidden button takes no place; the others close up.
    void hiddenButtonsTakeNoRoom()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 5);
        flow->setContentsMargins(0, 0, 0, 0);
        QList<QPushButton *> buttons;
        for (int i = 0; i < 3; ++i) {
            auto *button = new QPushButton(QString::number(i), &host);
            button->setFixedSize(100, 30);
            flow->addWidget(button);
            buttons << button;
        }
        buttons.at(1)->hide();
        QCOMPARE(flow->sizeHint(), QSize(205, 30));
        QCOMPARE(flow->heightForWidth(205), 30);
        flow->setGeometry(QRect(0, 0, 205, 30));
        QCOMPARE(buttons.at(2)->geometry(), QRect(105, 0, 100, 30));
    }
};

QTEST_MAIN(tst_FlowLayout)
#include "tst_flowlayout.moc"
