#pragma once

// A clickable summary card: an icon and a title in the card's colour, a
// large value and an optional detail line. The results dashboard shows five,
// which double as category and scope filters; a selected card wears a 2 px
// border in its own colour.

#include "symbolicon.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace qv::ui {

class StatCard : public QFrame {
    Q_OBJECT

public:
    StatCard(const QString &title, SymbolIcon icon, const QColor &color, QWidget *parent = nullptr);

    // The detail line shows only when `detail` is not empty.
    void setContent(const QString &title, const QString &value, const QString &detail);
    // Restyles only when the value changes.
    void setSelected(bool selected);
    // The card's own style sheet for its state, with the theme's colours of this moment.
    void updateAppearance();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    const SymbolIcon icon;
    const QColor color;
    bool selected = false;
    QLabel *iconLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *valueLabel = nullptr;
    QLabel *detailLabel = nullptr;
};

} // namespace qv::ui
