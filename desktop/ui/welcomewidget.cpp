#include "welcomewidget.h"

namespace qv::ui {

WelcomeWidget::WelcomeWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomePage"));
}

} // namespace qv::ui
