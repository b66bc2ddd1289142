#pragma once

// A checkable push button for the mode and view segments and the category
// pills. The application style sheet draws a checked one in a bolder weight,
// which the button itself knows nothing of: its size hint and the centring of
// icon and text would follow the regular weight and cut the checked text off.
// This button takes the bolder font itself while checked and always asks for
// the room that font needs, so checking it never moves its neighbours.

#include <QIcon>
#include <QPushButton>

namespace qv::ui {

class SegmentButton : public QPushButton {
    Q_OBJECT

public:
    SegmentButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    // Sets the regular font; the checked one is this font in the bolder weight.
    void setBaseFont(const QFont &font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void checkStateSet() override;

private:
    void applyWeight();

    QFont baseFont;
};

} // namespace qv::ui
