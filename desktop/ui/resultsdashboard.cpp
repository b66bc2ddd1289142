#include "resultsdashboard.h"

namespace qv::ui {

ResultsDashboard::ResultsDashboard(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("dashboard"));
}

void ResultsDashboard::focusSearch()
{
    // The page has no search field yet.
}

} // namespace qv::ui
