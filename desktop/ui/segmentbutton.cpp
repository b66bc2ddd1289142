#include "segmentbutton.h"

#include <QFontMetrics>

#include <algorithm>

namespace qv::ui {

namespace {

QFont checkedFont(QFont font)
{
    // The weight the application style sheet gives checked segments and pills.
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

SegmentButton::SegmentButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent), baseFont(font())
{
    setCheckable(true);
}

void SegmentButton::setBaseFont(const QFont &font)
{
    baseFont = font;
    applyWeight();
}

QSize SegmentButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    if (!isChecked()) {
        // Measured as the push button measures its text.
        const auto textWidth = [this](const QFont &font) {
            return QFontMetrics(font).size(Qt::TextShowMnemonic, text()).width();
        };
        hint.rwidth() += std::max(0, textWidth(checkedFont(baseFont)) - textWidth(baseFont));
    }
    return hint;
}

QSize SegmentButton::minimumSizeHint() const
{
    return sizeHint();
}

void SegmentButton::checkStateSet()
{
    // Called for every change of the checked state, also with signals blocked
    // and when the exclusive group unchecks this button for another.
    QPushButton::checkStateSet();
    applyWeight();
}

void SegmentButton::applyWeight()
{
    setFont(isChecked() ? checkedFont(baseFont) : baseFont);
}

} // namespace qv::ui
