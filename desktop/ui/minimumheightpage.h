#pragma once

// The page of a resizable QScrollArea that asks for no more height than its
// contents cannot do without. A scroll area gives a page that breaks its
// lines (word-wrapped labels, flowing buttons) the height the page *prefers*
// at the visible width, and so scrolls as soon as the space is below that:
// beside a part that scrolls on its own, two scroll bars stand side by side.
// This page asks for its layout's least height at the width instead, so it
// scrolls only where its contents would otherwise be squeezed, and a
// stretching part takes up whatever room is left.

#include <QWidget>

namespace qv::ui {

class MinimumHeightPage : public QWidget {
    Q_OBJECT

public:
    explicit MinimumHeightPage(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
};

} // namespace qv::ui
