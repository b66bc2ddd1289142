#pragma once

// Small pieces the pages and cards are built from: a painted icon shown as a
// label, and the centred icon and title that head the empty-state and the
// failure page.

#include "symbolicon.h"
#include "theme.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QString>

namespace qv::ui {

// `icon` painted in `color`, shown as a `size` by `size` pixmap.
inline QLabel *makeIconLabel(SymbolIcon icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Theme::symbolIcon(icon, color, size).pixmap(size, size));
    return label;
}

// Adds the centred icon and, below it, the centred title in Theme::titleFont(titleDelta).
inline void addCentredHeading(QBoxLayout *layout, SymbolIcon icon, const QColor &color, int iconSize,
                              const QString &title, int titleDelta, QWidget *parent)
{
    QLabel *iconLabel = makeIconLabel(icon, color, iconSize, parent);
    iconLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(iconLabel);
    auto *titleLabel = new QLabel(title, parent);
    titleLabel->setFont(Theme::titleFont(titleDelta));
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
}

} // namespace qv::ui
