// The theme before any application object exists: always light, the palette
// colours fall back to fixed values and the accent to #007AFF.

#include "theme.h"
#include "windowservices.h"

#include <QCoreApplication>
#include <QtTest>

using qv::ui::Theme;

class ThemeWithoutApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void badgeUsesLightAlphas();
    void styleSheetUsesTheFallbacks();
    void captionFontKeepsItsFloor();
};

// The colours can be computed right here, while the rows are built: without an application there
// is no palette to switch between the rows and the test. Both the theme and the platform function
// must give the same accent.
void ThemeWithoutApplicationTest::colours_data()
{
    QTest::addColumn<QColor>("actual");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("green") << Theme::green() << QColor(0x28, 0xA7, 0x45);
    QTest::newRow("surfaceBackground") << Theme::surfaceBackground() << QColor(0xF5, 0xF5, 0xF7);
    QTest::newRow("primaryText") << Theme::primaryText() << QColor(0x1D, 0x1D, 0x1F);
    QTest::newRow("secondaryText, alpha 0.58") << Theme::secondaryText() << QColor(0x1D, 0x1D, 0x1F, 148);
    QTest::newRow("accentColor") << Theme::accentColor() << QColor(0x00, 0x7A, 0xFF);
    QTest::newRow("systemAccentColor") << qv::platform::systemAccentColor() << QColor(0x00, 0x7A, 0xFF);
    QTest::newRow("cardBackground") << Theme::cardBackground() << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("hairlineBorder") << Theme::hairlineBorder() << QColor(0, 0, 0, 24);
}

void ThemeWithoutApplicationTest::colours()
{
    // Guards the premise of the whole class: with an application object the palette would supply
    // the colours and the fallbacks would go untested.
    QVERIFY(!QCoreApplication::instance());
    QVERIFY(!Theme::isDarkMode());
    QFETCH(QColor, actual);
    QFETCH(QColor, expected);
    QCOMPARE(actual.name(QColor::HexArgb), expected.name(QColor::HexArgb));
}

void ThemeWithoutApplicationTest::badgeUsesLightAlphas()
{
    // The light alphas apply: 0.12 * 255 = 30.6 gives 31, and 0.30 gives 77.
    QCOMPARE(Theme::badgeStyleSheet(QColor(0x00, 0x7A, 0xFF), false),
             QStringLiteral("QLabel, QPushButton {  background-color: rgba(0,122,255,31);  color: #007aff;"
                            "  border: 1px solid rgba(0,122,255,77);  border-radius: 10px;  padding: 3px 10px;"
                            "  font-weight: 600;}"));
}

void ThemeWithoutApplicationTest::styleSheetUsesTheFallbacks()
{
    // The counts match those of the sheet made with an application; only the source of the colours
    // differs.
    const QString sheet = Theme::applicationStyleSheet();
    QCOMPARE(sheet.count(QStringLiteral("#ffffff")), 2);
    QCOMPARE(sheet.count(QStringLiteral("rgba(0,0,0,24)")), 8);
    QCOMPARE(sheet.count(QStringLiteral("#007aff")), 6);
}

void ThemeWithoutApplicationTest::captionFontKeepsItsFloor()
{
    // A lower limit instead of an exact size, because the test does not set the default font it
    // starts from.
    QVERIFY(Theme::captionFont().pointSize() >= 10);
    QCOMPARE(Theme::monospaceDigitsFont(-1).styleHint(), QFont::Monospace);
}

// Unlike QTEST_MAIN, this macro creates no application object, and the tests here depend on that.
QTEST_APPLESS_MAIN(ThemeWithoutApplicationTest)
#include "tst_themewithoutapplication.moc"
