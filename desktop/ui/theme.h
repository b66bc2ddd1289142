#pragma once

// The desktop program's whole look: light or dark appearance, the named
// colours, the colour and icon of each category, scope, tree status and
// action, the text styles, badges and the application style sheet. Nothing is
// cached: every call reads the application palette again, so an appearance
// switch takes effect at the next call.

#include "analysisrecords.h"
#include "controllerrecords.h"
#include "symbolicon.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

namespace qv::ui {

class Theme {
public:
    Theme() = delete;

    static bool isDarkMode();

    static QColor accentColor();
    static QColor green();
    static QColor blue();
    static QColor purple();
    static QColor orange();
    static QColor indigo();
    static QColor red();

    static QColor surfaceBackground();
    static QColor cardBackground();
    static QColor subtleTintBackground();
    static QColor hairlineBorder();
    static QColor primaryText();
    static QColor secondaryText();

    static QColor colorForCategory(MatchCategory category);
    static QColor colorForScope(MatchScope scope);
    static QColor colorForTreeStatus(TreeStatusKind status);
    static QColor colorForAction(FolderActionChoice action);
    static SymbolIcon iconForCategory(MatchCategory category);
    static SymbolIcon iconForTreeStatus(TreeStatusKind status);

    static QFont titleFont(int delta);
    static QFont headlineFont();
    static QFont subheadlineFont();
    static QFont captionFont();
    static QFont monospaceDigitsFont(int delta);

    // A rounded badge (for a QLabel or QPushButton) in one colour: filled
    // with it and white text when `solid`, else tinted with it.
    static QString badgeStyleSheet(const QColor &color, bool solid);

    // The application style sheet for the colours of this moment.
    static QString applicationStyleSheet();
    // Installs applicationStyleSheet() on `app`, unless that very sheet is
    // installed already: installing re-polishes every widget.
    static void applyApplicationStyle(QApplication &app);

    // `icon` painted in `color` at `size` logical pixels, sharp at twice that
    // resolution; a value outside the enumeration gives a transparent icon.
    static QIcon symbolIcon(SymbolIcon icon, const QColor &color, int size);
};

} // namespace qv::ui
