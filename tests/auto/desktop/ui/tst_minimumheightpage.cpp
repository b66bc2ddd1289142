// A scrolling page of a fixed part (a word-wrapped text) above a stretching
// one that scrolls on its own (a list): the page scrolls only below the
// height its parts cannot do without, never squeezes the text, and gives the
// list the rest.

#include "minimumheightpage.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using qv::ui::MinimumHeightPage;

class tst_MinimumHeightPage : public QObject {
    Q_OBJECT

private slots:
    void scrollsOnlyBelowTheLeast()
    {
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        auto *page = new MinimumHeightPage(&area);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *text = new QLabel(QStringLiteral("a text long enough to be broken into several lines ").repeated(6), page);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *list = new QListWidget(page);
        for (int i = 0; i < 50; ++i)
            list->addItem(QString::number(i));
        list->setMinimumHeight(60);
        column->addWidget(list, 1);
        area.setWidget(page);
        area.resize(300, 800);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        const int width = area.viewport()->width();
        const int textHeight = text->heightForWidth(width);
        QVERIFY(textHeight > text->fontMetrics().height() * 2); // it does break
        const int least = textHeight + 10 + 60;
        QVERIFY(list->sizeHint().height() > 60 + 40); // the list would like more

        const auto shownAt = [&](int height) {
            area.resize(300, height);
            QCoreApplication::processEvents();
        };

        // Between the least and what the list would like: no scrolling, the
        // text whole, the list in the rest.
        shownAt(least + 40);
        QVERIFY(!area.verticalScrollBar()->isVisible());
        QCOMPARE(area.viewport()->width(), width);
        QCOMPARE(page->height(), least + 40);
        QCOMPARE(text->height(), textHeight);
        QCOMPARE(list->height(), 100);

        // Below the least: the page scrolls and keeps every part's height.
        shownAt(least - 30);
        QVERIFY(area.verticalScrollBar()->isVisible());
        // The scroll bar narrows the text, which may take a line more.
        QCOMPARE(text->height(), text->heightForWidth(area.viewport()->width()));
        QCOMPARE(list->height(), 60);
    }
};

QTEST_MAIN(tst_MinimumHeightPage)
#include "tst_minimumheightpage.moc"
