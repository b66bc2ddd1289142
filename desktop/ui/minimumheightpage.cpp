/*
 * Reports the layout's least height at a width, or QWidget's own answer without a layout.
 */
#include "minimumheightpage.h"

#include <QLayout>

namespace qv::ui {

MinimumHeightPage::MinimumHeightPage(QWidget *parent) : QWidget(parent) {}

int MinimumHeightPage::heightForWidth(int width) const
{
    return layout() ? layout()->totalMinimumHeightForWidth(width) : QWidget::heightForWidth(width);
}

} // namespace qv::ui
