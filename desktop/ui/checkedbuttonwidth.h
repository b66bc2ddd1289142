#pragma once

// The application style sheet sets a checked segment or pill in a bolder
// weight, which the button's size hint leaves out: without room for it the
// checked text would be cut off.

#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

namespace qv::ui {

inline void reserveCheckedTextWidth(QPushButton *button)
{
    QFont checkedFont = button->font();
    checkedFont.setWeight(QFont::DemiBold);
    const int extra = std::max(QFontMetrics(checkedFont).horizontalAdvance(button->text())
                                   - QFontMetrics(button->font()).horizontalAdvance(button->text()),
                               0);
    // Beside an icon the pair is centred by the regular text's width, so the
    // bolder text overruns on the right by the whole difference.
    const int room = button->icon().isNull() ? extra : 2 * extra;
    button->setMinimumWidth(button->sizeHint().width() + room);
}

} // namespace qv::ui
