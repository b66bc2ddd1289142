#pragma once

// Page 1 of the main window, shown while an analysis runs: a card with the
// phase's title and badge, a busy bar, the folder being read (or the status
// text), the running counts and Cancel. It redraws itself from the
// controller's phase and progress signals and keeps nothing of its own.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class ScanningOverlay : public QWidget {
    Q_OBJECT

public:
    ScanningOverlay(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    // Rewrites all four texts in a running phase; other phases leave them.
    void refresh();

private:
    AnalyzerController *controller = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *badgeLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QLabel *statsLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *cancelButton = nullptr;
};

} // namespace qv::ui
