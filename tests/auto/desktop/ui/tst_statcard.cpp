// The clickable summary card: its texts, its detail line, its border when
// selected, at rest and under the mouse, and which presses count as a click.

#include "palettes.h"
#include "statcard.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using qv::ui::StatCard;
using qv::ui::SymbolIcon;

namespace {

// Counts the restyles of a widget: every new style sheet sends one StyleChange.
class StyleChangeCounter : public QObject {
public:
    // Watches the widget without owning it. Qt drops the filter when the counter is destroyed, so
    // either of the two may go first.
    explicit StyleChangeCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Passes the event on, since the card must still react to its new style.
        return false;
    }
};

// The colour painted in the middle of the card's left edge, inside its border.
QColor leftEdge(QWidget *card)
{
    // grab() also paints a card that was never shown. Halfway down, at row 45 of 90, the pixel is
    // well clear of the corners, which are rounded by 10.
    const QImage image = card->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}

QString label(const StatCard &card, const char *name)
{
    return card.findChild<QLabel *>(QLatin1String(name))->text();
}

// The same colour appears as #129a3c in the style sheets expected below.
const QColor kCardColor(0x12, 0x9A, 0x3C);

} // namespace

class StatCardTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a dark row does not leave its palette to the
    // next one.
    void init() { uitest::usePalette(false); }

    void contentAndDetailLine();
    void selectedRestylesOnce();
    void borders_data();
    void borders();
    void hoverBorderTakesTheCardColour();
    void onlyTheLeftButtonClicks_data();
    void onlyTheLeftButtonClicks();
};

void StatCardTest::contentAndDetailLine()
{
    StatCard card(QStringLiteral("Diverged"), SymbolIcon::ArrowsCircle, kCardColor);
    card.show();
    // isVisible() is false for any child of a hidden window, so the card has to be on screen
    // before the checks of the detail line mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(label(card, "titleLabel"), QStringLiteral("Diverged"));
    // A new card shows "0" until content is set.
    QCOMPARE(label(card, "valueLabel"), QStringLiteral("0"));
    auto *detail = card.findChild<QLabel *>(QStringLiteral("detailLabel"));
    QVERIFY(!detail->isVisible());

    card.setContent(QStringLiteral("Drive B Up-to-Date"), QStringLiteral("17"), QStringLiteral("Branched / partial"));
    QCOMPARE(label(card, "titleLabel"), QStringLiteral("Drive B Up-to-Date"));
    QCOMPARE(label(card, "valueLabel"), QStringLiteral("17"));
    QCOMPARE(detail->text(), QStringLiteral("Branched / partial"));
    QVERIFY(detail->isVisible());

    // An empty detail hides the line, and the next text brings it back.
    card.setContent(QStringLiteral("Diverged"), QStringLiteral("0"), QString());
    QVERIFY(!detail->isVisible());
    card.setContent(QStringLiteral("Diverged"), QStringLiteral("2"), QStringLiteral("again"));
    QVERIFY(detail->isVisible());
}

void StatCardTest::selectedRestylesOnce()
{
    StatCard card(QStringLiteral("Exact Duplicates"), SymbolIcon::CheckCircle, kCardColor);
    // Polishes the card before the counter is attached, so that this first styling is not counted.
    card.ensurePolished();
    StyleChangeCounter restyles(&card);
    // A new card is not selected, so this changes nothing and must not restyle it.
    card.setSelected(false);
    QCOMPARE(restyles.count, 0);
    card.setSelected(true);
    // How many events one change sends is left open. What counts is that the repeated call below
    // adds none.
    const int afterFirst = restyles.count;
    QVERIFY(afterFirst > 0);
    card.setSelected(true);
    QCOMPARE(restyles.count, afterFirst);
    card.setSelected(false);
    QVERIFY(restyles.count > afterFirst);
}

void StatCardTest::borders_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("edge");
    // At rest the hairline (black or white at 24 or 28 of 255) over the card
    // background; selected, the card's own colour.
    QTest::newRow("light, at rest")
        << false << false
        << "qv--ui--StatCard { background-color: #ffffff; border: 1px solid rgba(0,0,0,24); border-radius: 10px; }"
           " qv--ui--StatCard:hover { border: 1px solid #129a3c; }"
        << QColor(0xE7, 0xE7, 0xE7);
    // A selected card has no hover rule, so its border stays the same under the mouse.
    QTest::newRow("light, selected")
        << false << true
        << "qv--ui--StatCard { background-color: #ffffff; border: 2px solid #129a3c; border-radius: 10px; }"
        << kCardColor;
    // White at 28 of 255 lifts 0x28 by 215 * 28 / 255, about 24, from 40 to 64 or 0x40. The blue
    // part rises from 44 to 67, which is 0x43.
    QTest::newRow("dark, at rest")
        << true << false
        << "qv--ui--StatCard { background-color: #28282c; border: 1px solid rgba(255,255,255,28); border-radius: "
           "10px; } qv--ui--StatCard:hover { border: 1px solid #129a3c; }"
        << QColor(0x40, 0x40, 0x43);
    QTest::newRow("dark, selected")
        << true << true
        << "qv--ui--StatCard { background-color: #28282c; border: 2px solid #129a3c; border-radius: 10px; }"
        << kCardColor;
}

void StatCardTest::borders()
{
    QFETCH(bool, dark);
    QFETCH(bool, selected);
    QFETCH(QString, sheet);
    QFETCH(QColor, edge);

    // The palette is set before the card is built, so the card takes its colours from it from the
    // start.
    uitest::usePalette(dark);
    StatCard card(QStringLiteral("Exact Duplicates"), SymbolIcon::CheckCircle, kCardColor);
    card.resize(220, 90);
    card.setSelected(selected);
    QCOMPARE(card.styleSheet(), sheet);
    const QColor painted = leftEdge(&card);
    // Two steps per channel allow for rounding when the translucent border is blended.
    QVERIFY2(qAbs(painted.red() - edge.red()) <= 2 && qAbs(painted.green() - edge.green()) <= 2
                 && qAbs(painted.blue() - edge.blue()) <= 2,
             qPrintable(painted.name()));
}

void StatCardTest::hoverBorderTakesTheCardColour()
{
    StatCard card(QStringLiteral("Exact Duplicates"), SymbolIcon::CheckCircle, kCardColor);
    // The position leaves room above and to the left, so the point (-100, -100) used below still
    // falls at (200, 200).
    card.setGeometry(300, 300, 220, 90);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The pointer may already be where the card opens, so it is first moved away. The mouse events
    // arrive through the event loop, hence the retrying checks.
    QTest::mouseMove(&card, QPoint(-100, -100));
    QTRY_VERIFY(!card.underMouse());
    // Without this, a border that always had the card's colour would pass the hover check too.
    QVERIFY(leftEdge(&card) != kCardColor);
    QTest::mouseMove(&card, QPoint(100, 45));
    QTRY_VERIFY(card.underMouse());
    QCOMPARE(leftEdge(&card), kCardColor);
}

void StatCardTest::onlyTheLeftButtonClicks_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << Qt::LeftButton << 1;
    QTest::newRow("right") << Qt::RightButton << 0;
    QTest::newRow("middle") << Qt::MiddleButton << 0;
}

void StatCardTest::onlyTheLeftButtonClicks()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);
    StatCard card(QStringLiteral("Exact Duplicates"), SymbolIcon::CheckCircle, kCardColor);
    card.resize(220, 90);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QSignalSpy clicked(&card, &StatCard::clicked);
    // On the value, a child label: the press reaches the card all the same.
    QTest::mouseClick(card.findChild<QLabel *>(QStringLiteral("valueLabel")), button);
    QCOMPARE(clicked.count(), clicks);
}

QTEST_MAIN(StatCardTest)
#include "tst_statcard.moc"
