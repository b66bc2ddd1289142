/*
 * Works out colours, fonts and style sheets on demand from the application's palette and font and
 * the system accent. Most colours depend on isDarkMode(), which judges the palette's window
 * colour; without a GUI application, fixed light values and a default font stand in for the
 * palette and font. The enum lookups map each value to one of these colours or icons and have a
 * fallback for unknown values. applicationStyleSheet() writes the current colours into one
 * template, so applyApplicationStyle() has to run again after a palette change for the installed
 * sheet to follow.
 */
#include "theme.h"

#include "stylesheettext.h"
#include "windowservices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace qv::ui {

namespace {

// False before the application object exists, since qobject_cast of null is null, and also for a
// plain QCoreApplication, which has no palette or font.
bool hasApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QColor paletteColor(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(role);
}

// The dark variant comes first, at every call. Both are "#RRGGBB" texts that QColor parses.
QColor pick(const char *dark, const char *light)
{
    return QColor(QLatin1String(Theme::isDarkMode() ? dark : light));
}

// Takes the colour by value, so the caller's stays as it was. `alpha` runs from 0 to 255 here and
// from 0 to 1 in withAlphaF().
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QColor withAlphaF(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QFont baseFont()
{
    return hasApplication() ? QApplication::font() : QFont();
}

// A font with its point size moved by `delta`, never below `floor` points.
QFont resized(int delta, int floor = 1)
{
    QFont font = baseFont();
    // The floor also keeps setPointSize() from getting zero or less, which Qt rejects. With a
    // delta of -2 and a floor of 10, a 13 point font becomes 11 and an 11 point font becomes 10.
    font.setPointSize(std::max(font.pointSize() + delta, floor));
    return font;
}

} // namespace

bool Theme::isDarkMode()
{
    // The && keeps the palette from being read without an application; the answer is then light.
    // Otherwise a window colour of less than half lightness counts as dark.
    return hasApplication() && paletteColor(QPalette::Window).lightnessF() < 0.5;
}

QColor Theme::accentColor()
{
    return platform::systemAccentColor();
}

QColor Theme::green() { return pick("#30D158", "#28A745"); }
QColor Theme::blue() { return pick("#0A84FF", "#007AFF"); }
QColor Theme::purple() { return pick("#BF5AF2", "#9B51E0"); }
QColor Theme::orange() { return pick("#FF9F0A", "#EB7800"); }
QColor Theme::indigo() { return pick("#5E5CE6", "#5856D6"); }
QColor Theme::red() { return pick("#FF453A", "#D70015"); }
QColor Theme::cardBackground() { return pick("#28282C", "#FFFFFF"); }

// A faint veil, not a colour of its own: white at 12 of 255 or black at 10 of 255, so whatever
// lies beneath shows through.
QColor Theme::subtleTintBackground()
{
    return isDarkMode() ? withAlpha(Qt::white, 12) : withAlpha(Qt::black, 10);
}

QColor Theme::hairlineBorder()
{
    return isDarkMode() ? withAlpha(Qt::white, 28) : withAlpha(Qt::black, 24);
}

QColor Theme::surfaceBackground()
{
    // The fallback is a light grey, in keeping with isDarkMode(), which is false without an
    // application.
    return hasApplication() ? paletteColor(QPalette::Window) : QColor(0xF5, 0xF5, 0xF7);
}

QColor Theme::primaryText()
{
    return hasApplication() ? paletteColor(QPalette::WindowText) : QColor(0x1D, 0x1D, 0x1F);
}

QColor Theme::secondaryText()
{
    // The text colour itself, only fainter, so it follows whatever the palette gives.
    return withAlphaF(primaryText(), isDarkMode() ? 0.62f : 0.58f);
}

QColor Theme::colorForCategory(MatchCategory category)
{
    // Diverged leaves the switch and shares the orange below with any value outside the
    // enumeration. Having no default lets the compiler warn when a new enumerator is not handled.
    switch (category) {
    case MatchCategory::ExactDuplicate: return green();
    case MatchCategory::SourceBIsSuperset: return blue();
    case MatchCategory::SourceAIsSuperset: return purple();
    case MatchCategory::Diverged: break;
    }
    return orange();
}

// Side B is blue and side A purple, the same pairing that colorForCategory() uses for the
// supersets.
QColor Theme::colorForScope(MatchScope scope)
{
    switch (scope) {
    case MatchScope::InternalB: return blue();
    case MatchScope::InternalA: return purple();
    case MatchScope::CrossVolume: break;
    }
    return accentColor();
}

QColor Theme::colorForTreeStatus(TreeStatusKind status)
{
    switch (status) {
    case TreeStatusKind::ExactMatch: return green();
    case TreeStatusKind::Superset: return blue();
    case TreeStatusKind::Subset: return purple();
    case TreeStatusKind::Diverged: return orange();
    case TreeStatusKind::ContainsMatches: return indigo();
    case TreeStatusKind::Unique: break;
    }
    // Unlike the colours above, this one is translucent, so writing it with plain name() would
    // lose its alpha.
    return secondaryText();
}

QColor Theme::colorForAction(FolderActionChoice action)
{
    // Both deleting choices are red, whichever side is kept, and both copying directions are blue.
    switch (action) {
    case FolderActionChoice::KeepADeleteB:
    case FolderActionChoice::KeepBDeleteA: return red();
    case FolderActionChoice::SyncAToB:
    case FolderActionChoice::SyncBToA: return blue();
    case FolderActionChoice::NoAction: break;
    }
    return secondaryText();
}

SymbolIcon Theme::iconForCategory(MatchCategory category)
{
    const int value = int(category);
    // Shifts categories 0, 1 and 2 onto the consecutive icons 3, 4 and 5, so category 2 gives
    // ArrowDownLeftCircle. This rests on the numbering of both enumerations: renumbering either
    // one changes the icons without a compile error.
    return value >= 0 && value <= 2 ? SymbolIcon(value + 3) : SymbolIcon::ArrowsCircle;
}

SymbolIcon Theme::iconForTreeStatus(TreeStatusKind status)
{
    // Indexed by the status's numeric value, so the entries must stay in the order of
    // TreeStatusKind.
    static constexpr SymbolIcon byStatus[] = {SymbolIcon::CheckCircle, SymbolIcon::ArrowUpRightCircle,
                                              SymbolIcon::ArrowDownLeftCircle, SymbolIcon::ArrowsCircle,
                                              SymbolIcon::FolderFilled};
    // As unsigned, a negative value becomes a very large one, so the single comparison below
    // catches both ends and gives the plain folder.
    const auto index = unsigned(status);
    return index < std::size(byStatus) ? byStatus[index] : SymbolIcon::Folder;
}

QFont Theme::titleFont(int delta)
{
    QFont font = resized(delta);
    font.setWeight(QFont::Bold);
    return font;
}

QFont Theme::headlineFont()
{
    QFont font = resized(1);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont Theme::subheadlineFont()
{
    QFont font = baseFont();
    font.setWeight(QFont::Medium);
    return font;
}

QFont Theme::captionFont()
{
    // With an application font below 10 points the caption is larger than the body text, because
    // the floor wins.
    return resized(-2, 10);
}

QFont Theme::monospaceDigitsFont(int delta)
{
    QFont font = resized(delta, 10);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

QString Theme::badgeStyleSheet(const QColor &color, bool solid)
{
    if (solid) {
        return QStringLiteral("QLabel, QPushButton {  background-color: %1;  color: white;  border: 1px solid %1;"
                              "  border-radius: 10px;  padding: 3px 10px;  font-weight: 600;}")
            .arg(color.name());
    }
    // Dark mode takes a stronger fill and border, as a faint tint hardly stands out from a dark
    // background.
    const bool dark = isDarkMode();
    const QColor fill = withAlphaF(color, dark ? 0.22f : 0.12f);
    const QColor border = withAlphaF(color, dark ? 0.45f : 0.30f);
    // Fill and border share red, green and blue as %1 to %3 and differ only in alpha, %4 and %6.
    // The alphas are written as integers, so 0.22 becomes 56 of 255. The text keeps the full
    // colour.
    return QStringLiteral("QLabel, QPushButton {  background-color: rgba(%1,%2,%3,%4);  color: %5;"
                          "  border: 1px solid rgba(%1,%2,%3,%6);  border-radius: 10px;  padding: 3px 10px;"
                          "  font-weight: 600;}")
        .arg(QString::number(fill.red()), QString::number(fill.green()), QString::number(fill.blue()),
             QString::number(fill.alpha()), color.name(), QString::number(border.alpha()));
}

// Most rules select on a dynamic property such as higCard, which a widget opts into with
// setProperty() before it is first shown; set later, it needs a re-polish to take effect. The
// view, header and splitter rules apply by type alone. The template is built once, the colours are
// filled in at each call.
QString Theme::applicationStyleSheet()
{
    // %1 card, %2 hairline, %3 subtle tint, %4 accent, %5 darker accent.
    static const QString sheetTemplate = QStringLiteral(R"(
        QFrame[higCard="true"] {
            background-color: %1;
            border: 1px solid %2;
            border-radius: 10px;
        }
        QFrame[higDivider="true"] {
            background-color: %2;
            max-height: 1px;
            min-height: 1px;
            border: none;
        }
        QFrame[higBar="true"] {
            background-color: %3;
            border: none;
        }
        QPushButton[higPrimary="true"] {
            background-color: %4;
            color: white;
            border: none;
            border-radius: 7px;
            padding: 6px 16px;
            font-weight: 600;
        }
        QPushButton[higPrimary="true"]:hover {
            background-color: %5;
        }
        QPushButton[higPrimary="true"]:disabled {
            background-color: %2;
            color: palette(placeholder-text);
        }
        QPushButton[higPill="true"] {
            border: 1px solid %2;
            border-radius: 11px;
            padding: 3px 11px;
            background-color: transparent;
        }
        QPushButton[higPill="true"]:checked {
            background-color: %4;
            color: white;
            border-color: %4;
            font-weight: 600;
        }
        QPushButton[higSegment="true"] {
            border: 1px solid %2;
            border-radius: 6px;
            padding: 4px 10px;
            background-color: transparent;
        }
        QPushButton[higSegment="true"]:checked {
            background-color: %4;
            color: white;
            border-color: %4;
            font-weight: 600;
        }
        QLineEdit[higSearch="true"] {
            border: 1px solid %2;
            border-radius: 7px;
            padding: 4px 10px;
            background-color: %1;
        }
        QLineEdit[higSearch="true"]:focus {
            border: 1.5px solid %4;
        }
        QTreeView, QListWidget, QTableWidget {
            border: none;
            outline: 0;
            alternate-background-color: %3;
        }
        QTreeView::item, QTableWidget::item {
            padding: 4px 6px;
        }
        QHeaderView::section {
            background-color: transparent;
            border: none;
            border-bottom: 1px solid %2;
            padding: 5px 8px;
            font-weight: 600;
        }
        QSplitter::handle {
            background-color: %2;
        }
        QSplitter::handle:horizontal {
            width: 1px;
        }
        QSplitter::handle:vertical {
            height: 1px;
        }
    )");
    // Read once, so the accent and its hover shade come from the same colour. darker(110) divides
    // the brightness by 1.1, turning 220 into 200.
    const QColor accent = accentColor();
    // Hairline and tint go through rgbaText() because name() drops the alpha and would turn them
    // into solid white or black. One arg() call with all five values replaces every marker in a
    // single pass.
    return sheetTemplate.arg(cardBackground().name(), rgbaText(hairlineBorder()), rgbaText(subtleTintBackground()),
                             accent.name(), accent.darker(110).name());
}

void Theme::applyApplicationStyle(QApplication &app)
{
    // Equal colours give equal text, so comparing strings is enough. The comparison is with the
    // sheet the application holds now, so one installed elsewhere is replaced.
    const QString sheet = applicationStyleSheet();
    if (sheet != app.styleSheet())
        app.setStyleSheet(sheet);
}

} // namespace qv::ui
