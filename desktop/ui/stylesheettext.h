#pragma once

// Colours and selectors written the way the widgets' own style sheets take
// them: #rrggbb, #aarrggbb for the secondary text (its alpha is part of the
// colour), rgba() with integer components, and a class inside a namespace.

#include "theme.h"

#include <QColor>
#include <QMetaObject>
#include <QString>

namespace qv::ui {

// rgba(r,g,b,a) with each component an integer from 0 to 255.
inline QString rgbaText(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(QString::number(color.red()), QString::number(color.green()), QString::number(color.blue()),
             QString::number(color.alpha()));
}

// "color: #rrggbb;"
inline QString textColorStyle(const QColor &color)
{
    return QStringLiteral("color: %1;").arg(color.name());
}

// "color: #aarrggbb;" in the theme's secondary text colour.
inline QString secondaryTextStyle()
{
    return QStringLiteral("color: %1;").arg(Theme::secondaryText().name(QColor::HexArgb));
}

// The accent colour for text on a card. The accent is the palette's
// highlight, made to lie under white text; a dark one written on a dark card
// would be unreadable, so in dark mode it is lightened to at least 65 %.
inline QColor readableAccent()
{
    const QColor accent = Theme::accentColor();
    if (!Theme::isDarkMode() || accent.lightnessF() >= 0.65f)
        return accent;
    return QColor::fromHslF(accent.hslHueF(), accent.hslSaturationF(), 0.65f);
}

// A type selector for `type`: style sheets write "qv::ui::StatCard" as
// "qv--ui--StatCard", and a rule so written styles that widget itself but
// none of its children.
inline QString typeSelector(const QMetaObject &type)
{
    return QString::fromLatin1(type.className()).replace(QLatin1String("::"), QLatin1String("--"));
}

} // namespace qv::ui
