#pragma once

// The strip above the pages in which the user chooses the mode and the
// folders and starts a run. For now an empty strip: the mode segments, the
// drop cards and the Run button come with the selection bar's own widgets.

#include <QWidget>

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class FolderSelectorBar : public QWidget {
    Q_OBJECT

public:
    FolderSelectorBar(AnalyzerController *controller, QWidget *parent = nullptr);

private:
    [[maybe_unused]] AnalyzerController *m_controller;
};

} // namespace qv::ui
