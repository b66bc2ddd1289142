// The theme under a light and a dark application palette: named colours,
// colours and icons per enumeration value, fonts, badges and the application
// style sheet.

#include "palettes.h"
#include "theme.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QFrame>
#include <QtTest>

#include <functional>

using qv::ui::SymbolIcon;
using qv::ui::Theme;

// Needed for the SymbolIcon column of enumerationIcons_data().
Q_DECLARE_METATYPE(SymbolIcon)

namespace {

// Maps the names used in the rows of colours_data() to the functions behind them. It holds
// functions, not colours: the map is built once, while the result has to be read again after each
// palette change.
const QHash<QString, std::function<QColor()>> &colourFunctions()
{
    static const QHash<QString, std::function<QColor()>> functions = {
        {QStringLiteral("green"), &Theme::green},
        {QStringLiteral("blue"), &Theme::blue},
        {QStringLiteral("purple"), &Theme::purple},
        {QStringLiteral("orange"), &Theme::orange},
        {QStringLiteral("indigo"), &Theme::indigo},
        {QStringLiteral("red"), &Theme::red},
        {QStringLiteral("cardBackground"), &Theme::cardBackground},
        {QStringLiteral("subtleTintBackground"), &Theme::subtleTintBackground},
        {QStringLiteral("hairlineBorder"), &Theme::hairlineBorder},
        {QStringLiteral("surfaceBackground"), &Theme::surfaceBackground},
        {QStringLiteral("primaryText"), &Theme::primaryText},
        {QStringLiteral("secondaryText"), &Theme::secondaryText},
        {QStringLiteral("accentColor"), &Theme::accentColor},
        {QStringLiteral("colorForScope(CrossVolume)"), [] { return Theme::colorForScope(qv::MatchScope::CrossVolume); }},
    };
    return functions;
}

// Keeps the table of colours_data() short: opaque colours leave out the alpha.
QColor rgba(int r, int g, int b, int a = 255)
{
    return QColor(r, g, b, a);
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row, also after a failed one. The
    // palette belongs to the whole application, so without this a dark row would leak into the
    // next test.
    void cleanup() { uitest::usePalette(false); }

    void appearanceFollowsWindowLightness_data();
    void appearanceFollowsWindowLightness();
    void colours_data();
    void colours();
    void enumerationColours();
    void enumerationIcons_data();
    void enumerationIcons();
    void fonts_data();
    void fonts();
    void badges_data();
    void badges();
    void applicationStyleSheet_data();
    void applicationStyleSheet();
    void applyingInstallsTheSheetOnce();
};

// The rows close in on the limit from both sides: 0.49 is dark, exactly 0.5 is light. Lightness is
// meant in the HSL sense, where pure red is (1 + 0) / 2 = 0.5. The grey 0x80 is 128 / 255, about
// 0.502.
void ThemeTest::appearanceFollowsWindowLightness_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light grey") << QColor(0xEC, 0xEC, 0xEC) << false;
    QTest::newRow("mid grey, lightness just above 0.5") << QColor(0x80, 0x80, 0x80) << false;
    QTest::newRow("pure red, lightness 0.5") << QColor(0xFF, 0x00, 0x00) << false;
    QTest::newRow("lightness 0.49") << QColor::fromHslF(0.6f, 0.2f, 0.49f) << true;
    QTest::newRow("near black") << QColor(0x1E, 0x1E, 0x20) << true;
}

void ThemeTest::appearanceFollowsWindowLightness()
{
    QFETCH(QColor, window);
    QFETCH(bool, dark);
    // Only the Window role changes; the text and other roles stay those of the light palette. The
    // rows expected to be dark thus show that the window colour alone decides.
    QPalette palette = uitest::lightPalette();
    palette.setColor(QPalette::Window, window);
    QApplication::setPalette(palette);
    QCOMPARE(Theme::isDarkMode(), dark);
    // The fixed colours switch with it.
    QCOMPARE(Theme::green(), dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x28, 0xA7, 0x45));
}

void ThemeTest::colours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QColor>("expected");

    // Mind the order: the dark colour comes first in this table, although the light row is added
    // first below.
    const struct {
        const char *function;
        QColor dark;
        QColor light;
    } fixed[] = {
        {"green", rgba(0x30, 0xD1, 0x58), rgba(0x28, 0xA7, 0x45)},
        {"blue", rgba(0x0A, 0x84, 0xFF), rgba(0x00, 0x7A, 0xFF)},
        {"purple", rgba(0xBF, 0x5A, 0xF2), rgba(0x9B, 0x51, 0xE0)},
        {"orange", rgba(0xFF, 0x9F, 0x0A), rgba(0xEB, 0x78, 0x00)},
        {"indigo", rgba(0x5E, 0x5C, 0xE6), rgba(0x58, 0x56, 0xD6)},
        {"red", rgba(0xFF, 0x45, 0x3A), rgba(0xD7, 0x00, 0x15)},
        {"cardBackground", rgba(0x28, 0x28, 0x2C), rgba(0xFF, 0xFF, 0xFF)},
        {"subtleTintBackground", rgba(255, 255, 255, 12), rgba(0, 0, 0, 10)},
        {"hairlineBorder", rgba(255, 255, 255, 28), rgba(0, 0, 0, 24)},
        // From the palettes of palettes.h: Window, WindowText and Highlight.
        {"surfaceBackground", rgba(0x1E, 0x1E, 0x20), rgba(0xEC, 0xEC, 0xEC)},
        {"primaryText", rgba(0xF2, 0xF2, 0xF7), rgba(0x1D, 0x1D, 0x1F)},
        // The text colour itself with alpha 0.62 (158) or 0.58 (148), never a fixed grey.
        {"secondaryText", rgba(0xF2, 0xF2, 0xF7, 158), rgba(0x1D, 0x1D, 0x1F, 148)},
        {"accentColor", rgba(0xE0, 0x60, 0x20), rgba(0x33, 0x66, 0xCC)},
        {"colorForScope(CrossVolume)", rgba(0xE0, 0x60, 0x20), rgba(0x33, 0x66, 0xCC)},
    };
    // Turns each entry into two rows, such as "green light" and "green dark". The name must exist
    // as a key in colourFunctions(), spelled the same way.
    for (const auto &row : fixed) {
        QTest::addRow("%s light", row.function) << false << QString::fromLatin1(row.function) << row.light;
        QTest::addRow("%s dark", row.function) << true << QString::fromLatin1(row.function) << row.dark;
    }
}

void ThemeTest::colours()
{
    QFETCH(bool, dark);
    QFETCH(QString, function);
    QFETCH(QColor, expected);
    // The palette has to be in place before the colour function is called, since the colours
    // depend on it.
    uitest::usePalette(dark);
    // Confirms that the palette really gives the wanted appearance, so that a wrong colour below
    // is not caused by the test set-up.
    QCOMPARE(Theme::isDarkMode(), dark);
    // value() returns an empty std::function for a name that is not in the map, and calling that
    // throws. A new row therefore needs its entry in colourFunctions() too.
    const QColor actual = colourFunctions().value(function)();
    // Comparing names looks at eight bits per channel including alpha. QColor's own comparison
    // also takes in the colour spec and 16-bit components, which can differ for the same visible
    // colour. A failure also prints readable values.
    QCOMPARE(actual.name(QColor::HexArgb), expected.name(QColor::HexArgb));
}

// Checks the mapping from enumeration values to named colours, not the colours themselves: the
// expected side calls Theme again, and colours() pins those functions to fixed numbers. Values
// outside an enumeration (9, 7 and 8) must land on the same colour as its fallback: orange for
// categories, the accent for scopes, the secondary text colour for tree statuses.
void ThemeTest::enumerationColours()
{
    using qv::FolderActionChoice;
    using qv::MatchCategory;
    using qv::MatchScope;
    using qv::TreeStatusKind;
    for (bool dark : {false, true}) {
        uitest::usePalette(dark);
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The table calls Theme while it is being initialised, so it has to be built inside the
        // loop, after usePalette(). Built once before the loop, it would hold the colours of a
        // single appearance.
        const struct {
            const char *what;
            QColor actual;
            QColor expected;
        } rows[] = {
            {"ExactDuplicate", Theme::colorForCategory(MatchCategory::ExactDuplicate), Theme::green()},
            {"SourceBIsSuperset", Theme::colorForCategory(MatchCategory::SourceBIsSuperset), Theme::blue()},
            {"SourceAIsSuperset", Theme::colorForCategory(MatchCategory::SourceAIsSuperset), Theme::purple()},
            {"Diverged", Theme::colorForCategory(MatchCategory::Diverged), Theme::orange()},
            {"category 9", Theme::colorForCategory(MatchCategory(9)), Theme::orange()},
            {"InternalB", Theme::colorForScope(MatchScope::InternalB), Theme::blue()},
            {"InternalA", Theme::colorForScope(MatchScope::InternalA), Theme::purple()},
            {"scope 7", Theme::colorForScope(MatchScope(7)), Theme::accentColor()},
            {"ExactMatch", Theme::colorForTreeStatus(TreeStatusKind::ExactMatch), Theme::green()},
            {"Superset", Theme::colorForTreeStatus(TreeStatusKind::Superset), Theme::blue()},
            {"Subset", Theme::colorForTreeStatus(TreeStatusKind::Subset), Theme::purple()},
            {"tree Diverged", Theme::colorForTreeStatus(TreeStatusKind::Diverged), Theme::orange()},
            {"ContainsMatches", Theme::colorForTreeStatus(TreeStatusKind::ContainsMatches), Theme::indigo()},
            {"Unique", Theme::colorForTreeStatus(TreeStatusKind::Unique), Theme::secondaryText()},
            {"status 8", Theme::colorForTreeStatus(TreeStatusKind(8)), Theme::secondaryText()},
            {"KeepADeleteB", Theme::colorForAction(FolderActionChoice::KeepADeleteB), Theme::red()},
            {"KeepBDeleteA", Theme::colorForAction(FolderActionChoice::KeepBDeleteA), Theme::red()},
            {"SyncAToB", Theme::colorForAction(FolderActionChoice::SyncAToB), Theme::blue()},
            {"SyncBToA", Theme::colorForAction(FolderActionChoice::SyncBToA), Theme::blue()},
            {"NoAction", Theme::colorForAction(FolderActionChoice::NoAction), Theme::secondaryText()},
        };
        // QVERIFY2 leaves the test at the first mismatch, so the message has to name both the row
        // and the appearance.
        for (const auto &row : rows) {
            QVERIFY2(row.actual.name(QColor::HexArgb) == row.expected.name(QColor::HexArgb),
                     qPrintable(QStringLiteral("%1 (%2): %3 instead of %4")
                                    .arg(QLatin1String(row.what), appearance, row.actual.name(QColor::HexArgb),
                                         row.expected.name(QColor::HexArgb))));
        }
    }
}

// One table serves two functions; byCategory picks which. Categories and tree statuses share the
// icons for 0 to 3 and part from 4 on: category 4 falls back to ArrowsCircle, whereas status 4 has
// FolderFilled. Unknown numbers, negative ones included, give ArrowsCircle for a category and
// Folder for a status.
void ThemeTest::enumerationIcons_data()
{
    QTest::addColumn<bool>("byCategory");
    QTest::addColumn<int>("value");
    QTest::addColumn<SymbolIcon>("expected");
    QTest::newRow("ExactDuplicate") << true << 0 << SymbolIcon::CheckCircle;
    QTest::newRow("SourceBIsSuperset") << true << 1 << SymbolIcon::ArrowUpRightCircle;
    QTest::newRow("SourceAIsSuperset") << true << 2 << SymbolIcon::ArrowDownLeftCircle;
    QTest::newRow("Diverged") << true << 3 << SymbolIcon::ArrowsCircle;
    QTest::newRow("category 4") << true << 4 << SymbolIcon::ArrowsCircle;
    QTest::newRow("category -1") << true << -1 << SymbolIcon::ArrowsCircle;
    QTest::newRow("ExactMatch") << false << 0 << SymbolIcon::CheckCircle;
    QTest::newRow("Superset") << false << 1 << SymbolIcon::ArrowUpRightCircle;
    QTest::newRow("Subset") << false << 2 << SymbolIcon::ArrowDownLeftCircle;
    QTest::newRow("tree Diverged") << false << 3 << SymbolIcon::ArrowsCircle;
    QTest::newRow("ContainsMatches") << false << 4 << SymbolIcon::FolderFilled;
    QTest::newRow("Unique") << false << 5 << SymbolIcon::Folder;
    QTest::newRow("status 40") << false << 40 << SymbolIcon::Folder;
    QTest::newRow("status -1") << false << -1 << SymbolIcon::Folder;
}

void ThemeTest::enumerationIcons()
{
    QFETCH(bool, byCategory);
    QFETCH(int, value);
    QFETCH(SymbolIcon, expected);
    // The casts carry numbers without an enumerator into the functions, which is how the fallback
    // rows reach them.
    const SymbolIcon actual = byCategory ? Theme::iconForCategory(qv::MatchCategory(value))
                                         : Theme::iconForTreeStatus(qv::TreeStatusKind(value));
    QCOMPARE(int(actual), int(expected));
}

// The name stands for a function together with its argument: "title3" is titleFont(3), "digits-1"
// is monospaceDigitsFont(-1). Captions are two points below the base but not under 10: 13 gives
// 11, 16 gives 14, and 9 would give 7 and is raised to 10. The digits have the same floor, so -1
// of 10 stays at 10 and 0 of 8 becomes 10.
void ThemeTest::fonts_data()
{
    QTest::addColumn<int>("basePoints");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("weight");
    // A column takes values of exactly its declared type, so the weights are turned into int
    // before they are streamed.
    const int normal = QFont::Normal;
    QTest::newRow("title +3 of 10") << 10 << "title3" << 13 << int(QFont::Bold);
    QTest::newRow("title +8 of 13") << 13 << "title8" << 21 << int(QFont::Bold);
    QTest::newRow("headline of 10") << 10 << "headline" << 11 << int(QFont::DemiBold);
    QTest::newRow("subheadline of 10") << 10 << "subheadline" << 10 << int(QFont::Medium);
    QTest::newRow("caption of 13") << 13 << "caption" << 11 << normal;
    QTest::newRow("caption of 12") << 12 << "caption" << 10 << normal;
    QTest::newRow("caption of 9") << 9 << "caption" << 10 << normal;
    QTest::newRow("caption of 16") << 16 << "caption" << 14 << normal;
    QTest::newRow("digits -1 of 10") << 10 << "digits-1" << 10 << normal;
    QTest::newRow("digits -1 of 13") << 13 << "digits-1" << 12 << normal;
    QTest::newRow("digits 0 of 8") << 8 << "digits0" << 10 << normal;
}

void ThemeTest::fonts()
{
    QFETCH(int, basePoints);
    QFETCH(QString, function);
    QFETCH(int, points);
    QFETCH(int, weight);
    // Kept for putting back below; cleanup() resets the palette but not the font.
    const QFont original = QApplication::font();
    QFont base = original;
    base.setPointSize(basePoints);
    // The theme fonts derive from the application font, so the base size must be installed before
    // one of them is asked for.
    QApplication::setFont(base);

    QFont font;
    if (function == QLatin1String("title3"))
        font = Theme::titleFont(3);
    else if (function == QLatin1String("title8"))
        font = Theme::titleFont(8);
    else if (function == QLatin1String("headline"))
        font = Theme::headlineFont();
    else if (function == QLatin1String("subheadline"))
        font = Theme::subheadlineFont();
    else if (function == QLatin1String("caption"))
        font = Theme::captionFont();
    else if (function == QLatin1String("digits-1"))
        font = Theme::monospaceDigitsFont(-1);
    else
        font = Theme::monospaceDigitsFont(0);
    // Restored before the first QCOMPARE, because a failing comparison returns at once and would
    // leave the changed font to the following tests.
    QApplication::setFont(original);

    QCOMPARE(font.pointSize(), points);
    QCOMPARE(int(font.weight()), weight);
    // The family must remain that of the application font, for the digits as well.
    QCOMPARE(font.family(), base.family());
    // For digits the font asks for a monospace style through its hint while keeping the family
    // checked above.
    if (function.startsWith(QLatin1String("digits"))) {
        QCOMPARE(font.styleHint(), QFont::Monospace);
        QCOMPARE(font.styleStrategy(), QFont::PreferDefault);
    }
}

void ThemeTest::badges_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("solid");
    QTest::addColumn<QString>("expected");
    // %1 is red, green, blue and the tint's alpha, %2 the text colour in hex, %3 the border with
    // its own alpha. The text is compared in full, so the double spaces between declarations
    // count.
    const QString tinted = QStringLiteral(
        "QLabel, QPushButton {  background-color: rgba(%1);  color: %2;  border: 1px solid rgba(%3);"
        "  border-radius: 10px;  padding: 3px 10px;  font-weight: 600;}");
    // A solid badge has one colour for both background and border, without an alpha, and looks the
    // same whatever the appearance.
    const QString solid = QStringLiteral(
        "QLabel, QPushButton {  background-color: %1;  color: white;  border: 1px solid %1;"
        "  border-radius: 10px;  padding: 3px 10px;  font-weight: 600;}");
    // Alphas: 0.12 → 31 and 0.30 → 77 in light, 0.22 → 56 and 0.45 → 115 in dark.
    QTest::newRow("blue tinted, light") << false << QColor(0x00, 0x7A, 0xFF) << false
                                        << tinted.arg("0,122,255,31", "#007aff", "0,122,255,77");
    // 0x45 is 69 and 0x3A is 58. The dark alphas are 0.22 * 255 = 56.1 and 0.45 * 255 = 114.75,
    // rounded to 56 and 115.
    QTest::newRow("red tinted, dark") << true << QColor(0xFF, 0x45, 0x3A) << false
                                      << tinted.arg("255,69,58,56", "#ff453a", "255,69,58,115");
    // The colour's alpha of 148 shows up nowhere: the background has 31, the border 77, and the
    // hex text colour has no alpha at all. In "29,29,31,31" the first 31 is the blue channel 0x1F,
    // the second the tint's alpha.
    QTest::newRow("translucent colour, tint replaces its alpha")
        << false << QColor(0x1D, 0x1D, 0x1F, 148) << false << tinted.arg("29,29,31,31", "#1d1d1f", "29,29,31,77");
    QTest::newRow("green solid, light") << false << QColor(0x28, 0xA7, 0x45) << true << solid.arg("#28a745");
    QTest::newRow("green solid, dark") << true << QColor(0x30, 0xD1, 0x58) << true << solid.arg("#30d158");
}

void ThemeTest::badges()
{
    QFETCH(bool, dark);
    QFETCH(QColor, colour);
    QFETCH(bool, solid);
    QFETCH(QString, expected);
    uitest::usePalette(dark);
    QCOMPARE(Theme::badgeStyleSheet(colour, solid), expected);
}

// Cards, hairlines and tints are the theme's fixed colours for the appearance; the accent is the
// Highlight colour of the test palette. Within a row the four strings differ, which the counting
// in the test depends on.
void ThemeTest::applicationStyleSheet_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("hairline");
    QTest::addColumn<QString>("tint");
    QTest::addColumn<QString>("accent");
    QTest::newRow("light") << false << "#ffffff"
                           << "rgba(0,0,0,24)"
                           << "rgba(0,0,0,10)"
                           << "#3366cc";
    QTest::newRow("dark") << true << "#28282c"
                          << "rgba(255,255,255,28)"
                          << "rgba(255,255,255,12)"
                          << "#e06020";
}

void ThemeTest::applicationStyleSheet()
{
    QFETCH(bool, dark);
    QFETCH(QString, card);
    QFETCH(QString, hairline);
    QFETCH(QString, tint);
    QFETCH(QString, accent);
    // The sheet has colours written into it as text, so the palette must be set before it is
    // generated.
    uitest::usePalette(dark);
    const QString sheet = Theme::applicationStyleSheet();
    // Qt's own darkening of the accent, as the hovered primary button has it.
    const QString darker = QColor(accent).darker(110).name();
    // Were the two equal, the counts of six and one below would run together as seven.
    QVERIFY(darker != accent);

    // The template is 89 lines, 2545 characters, with 19 placeholders of two
    // characters: %1 twice, %2 eight times, %3 twice, %4 six times, %5 once.
    QCOMPARE(sheet.count(card), 2);
    QCOMPARE(sheet.count(hairline), 8);
    QCOMPARE(sheet.count(tint), 2);
    QCOMPARE(sheet.count(accent), 6);
    QCOMPARE(sheet.count(darker), 1);
    // No placeholder may be left unfilled. It also means that the sheet itself can contain no
    // percent sign.
    QCOMPARE(sheet.count(QLatin1Char('%')), 0);
    // Together with the counts, the length shows that nothing else was added or lost. In light:
    // 2545 - 38 = 2507, plus 2 * 7, 8 * 14, 2 * 14, 6 * 7 and 7, makes 2710. An edit to the
    // sheet's text means updating these numbers and the line count.
    QCOMPARE(sheet.length(), 2545 - 19 * 2 + 2 * card.length() + 8 * hairline.length() + 2 * tint.length()
                                 + 6 * accent.length() + darker.length());
    // The text begins with a line break and ends with four spaces after its last one, hence an
    // empty first line and a last line of blanks.
    const QStringList lines = sheet.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 89);
    QCOMPARE(lines.first(), QString());
    QCOMPARE(lines.last(), QStringLiteral("    "));

    // Where each colour stands.
    QVERIFY(sheet.startsWith(QStringLiteral("\n        QFrame[higCard=\"true\"] {\n"
                                            "            background-color: %1;\n"
                                            "            border: 1px solid %2;\n"
                                            "            border-radius: 10px;\n        }\n")
                                 .arg(card, hairline)));
    // Returns one rule, from its selector line to the first closing brace. The selector must be
    // given exactly as written, up to the opening brace, so a plain selector does not pick up its
    // ":hover" variant. If it is not found the result is empty, and the contains() checks then
    // fail.
    const auto rule = [&sheet](const QString &selector) {
        const qsizetype start = sheet.indexOf(QStringLiteral("        %1 {\n").arg(selector));
        return start < 0 ? QString() : sheet.mid(start, sheet.indexOf(QLatin1Char('}'), start) - start + 1);
    };
    QVERIFY(rule(QStringLiteral("QFrame[higBar=\"true\"]")).contains(QStringLiteral("background-color: %1;").arg(tint)));
    QVERIFY(rule(QStringLiteral("QPushButton[higPrimary=\"true\"]:hover"))
                .contains(QStringLiteral("background-color: %1;").arg(darker)));
    // A disabled primary button takes the hairline colour as its background, which is one of the
    // eight hairline uses counted above.
    QVERIFY(rule(QStringLiteral("QPushButton[higPrimary=\"true\"]:disabled"))
                .contains(QStringLiteral("background-color: %1;\n            color: palette(placeholder-text);")
                              .arg(hairline)));
    QVERIFY(rule(QStringLiteral("QLineEdit[higSearch=\"true\"]:focus"))
                .contains(QStringLiteral("border: 1.5px solid %1;").arg(accent)));
    QVERIFY(rule(QStringLiteral("QTreeView, QListWidget, QTableWidget"))
                .contains(QStringLiteral("alternate-background-color: %1;").arg(tint)));
    // The rules select widgets by dynamic properties set to "true". A property renamed on one side
    // only would leave its widgets unstyled without an error, so the names are pinned here.
    for (const char *property : {"higCard", "higDivider", "higBar", "higPrimary", "higPill", "higSegment", "higSearch"})
        QVERIFY2(sheet.contains(QStringLiteral("[%1=\"true\"]").arg(QLatin1String(property))), property);
    // Skips the empty first line and the blank last one: 89 - 2 = 87.
    for (const QString &line : lines.mid(1, 87)) {
        // Lines that open or close a rule are indented by 8 spaces, declarations by 12. The test
        // for a non-blank character right after the indent makes the depth exact, not just a
        // minimum.
        const bool selectorOrBrace = line.endsWith(QLatin1Char('{')) || line.trimmed() == QLatin1String("}");
        QVERIFY2(line.startsWith(QString(selectorOrBrace ? 8 : 12, QLatin1Char(' '))) &&
                     line.at(selectorOrBrace ? 8 : 12) != QLatin1Char(' '),
                 qPrintable(line));
    }
}

void ThemeTest::applyingInstallsTheSheetOnce()
{
    uitest::usePalette(false);
    // A styled widget is re-polished, and told so, each time a sheet is installed.
    QFrame card;
    // Set before show(), so the property is already there when the sheet's higCard rule is matched
    // against the frame.
    card.setProperty("higCard", true);
    card.show();
    uitest::EventCounter styleChanges(QEvent::StyleChange);
    card.installEventFilter(&styleChanges);

    Theme::applyApplicationStyle(*qApp);
    QCOMPARE(qApp->styleSheet(), Theme::applicationStyleSheet());
    // Taken as a baseline, since how many events one installation sends is up to Qt; the test
    // cares about the difference only.
    const int afterFirst = styleChanges.count;
    Theme::applyApplicationStyle(*qApp);
    // With the palette unchanged the sheet would be the same text, and installing it again would
    // re-polish the widgets for nothing.
    QCOMPARE(styleChanges.count, afterFirst);

    // The other appearance produces a different text, so this time the sheet has to be replaced,
    // and the frame must be told.
    uitest::usePalette(true);
    Theme::applyApplicationStyle(*qApp);
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#28282c")));
    QVERIFY(styleChanges.count > afterFirst);
    // The sheet belongs to the application and cleanup() does not touch it, so it is removed here.
    qApp->setStyleSheet(QString());
}

// Palettes, fonts and widgets need a QApplication, which this macro provides before the first
// test.
QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
