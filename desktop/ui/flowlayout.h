#pragma once

// Lays its widgets out left to right like a horizontal box and starts a new
// line where the next one would pass the right edge, so a row of buttons that
// a narrow pane or a large font cannot hold in one line is never cut off.
// Every widget keeps its size hint; lines are as high as their tallest one.

#include <QLayout>
#include <QList>

namespace qv::ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false) and
    // returns the height the lines take, margins included.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items;
};

} // namespace qv::ui
