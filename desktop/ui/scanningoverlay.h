#pragma once

// Page 1 of the main window, shown while an analysis runs. For now a plain
// page: the phase title, the per-source figures and Cancel come with the
// overlay's own widgets, which update themselves from the controller.

#include <QWidget>

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class ScanningOverlay : public QWidget {
    Q_OBJECT

public:
    ScanningOverlay(AnalyzerController *controller, QWidget *parent = nullptr);

private:
    [[maybe_unused]] AnalyzerController *m_controller;
};

} // namespace qv::ui
