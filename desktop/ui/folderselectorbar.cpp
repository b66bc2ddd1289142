#include "folderselectorbar.h"

namespace qv::ui {

FolderSelectorBar::FolderSelectorBar(AnalyzerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("selectorBar"));
}

} // namespace qv::ui
