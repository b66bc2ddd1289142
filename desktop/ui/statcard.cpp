/*
 * Draws a clickable card with an icon, a title, a large value and an optional detail line. The
 * owner supplies texts through setContent() and the highlight through setSelected(); a click is
 * only reported and does not select the card. The look comes from a style sheet that
 * updateAppearance() writes anew whenever the selection changes.
 */
#include "statcard.h"

#include "pageparts.h"
#include "stylesheettext.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv::ui {

StatCard::StatCard(const QString &title, SymbolIcon icon, const QColor &color, QWidget *parent)
    : QFrame(parent), icon(icon), color(color)
{
    setProperty("higCard", true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    iconLabel = makeIconLabel(icon, color, 16, this);
    header->addWidget(iconLabel);
    titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Theme::captionFont());
    // HexArgb keeps the colour's alpha, which a plain name() would drop.
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                                  .arg(Theme::secondaryText().name(QColor::HexArgb)));
    header->addWidget(titleLabel, 1);
    layout->addLayout(header);

    valueLabel = new QLabel(QStringLiteral("0"), this);
    valueLabel->setObjectName(QStringLiteral("valueLabel"));
    valueLabel->setTextFormat(Qt::PlainText);
    valueLabel->setFont(Theme::titleFont(6));
    layout->addWidget(valueLabel);

    detailLabel = new QLabel(this);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setFont(Theme::captionFont());
    detailLabel->setStyleSheet(secondaryTextStyle());
    // A card without a detail line keeps its height, so the five cards stay in line.
    QSizePolicy keepRoom = detailLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    detailLabel->setSizePolicy(keepRoom);
    detailLabel->hide();
    layout->addWidget(detailLabel);

    // setSelected() restyles only on a change, so the first style has to be set here.
    updateAppearance();
}

void StatCard::setContent(const QString &title, const QString &value, const QString &detail)
{
    titleLabel->setText(title);
    valueLabel->setText(value);
    detailLabel->setText(detail);
    detailLabel->setVisible(!detail.isEmpty());
}

void StatCard::setSelected(bool newSelected)
{
    // Setting a style sheet makes Qt style the widget and its children again, so a repeated state
    // is skipped.
    if (selected == newSelected)
        return;
    selected = newSelected;
    updateAppearance();
}

void StatCard::updateAppearance()
{
    // Without a selector the declarations would also apply to the labels inside, and each would
    // get a border of its own.
    const QString selector = typeSelector(staticMetaObject);
    const QString background = Theme::cardBackground().name();
    // This style has no hover rule, so a selected card looks the same under the mouse.
    if (selected) {
        setStyleSheet(QStringLiteral("%1 { background-color: %2; border: 2px solid %3; border-radius: 10px; }")
                          .arg(selector, background, color.name()));
        return;
    }
    // Under the mouse the hairline takes the card's colour.
    setStyleSheet(QStringLiteral("%1 { background-color: %2; border: 1px solid %3; border-radius: 10px; }"
                                 " %1:hover { border: 1px solid %4; }")
                      .arg(selector, background, rgbaText(Theme::hairlineBorder()), color.name()));
}

// The left button counts when pressed, not when released. The base class then ignores the event,
// so the press also travels on to the parent widget.
void StatCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}

} // namespace qv::ui
