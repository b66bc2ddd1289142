#include "scanningoverlay.h"

namespace qv::ui {

ScanningOverlay::ScanningOverlay(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("scanningOverlay"));
}

} // namespace qv::ui
