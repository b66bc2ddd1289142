#pragma once

// The strip above the pages in which the user chooses what to analyse and
// starts the run: the mode, the internal-duplicates check, Source A and
// Source B (or the one volume), a swap of the sides and Run. Every choice
// goes straight into the controller, and the bar redraws itself from the
// controller's inputs and phase; it keeps no copy of its own.

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace qv {
class AnalyzerController;
}

namespace qv::ui {

class FolderDropCard;

class FolderSelectorBar : public QWidget {
    Q_OBJECT

public:
    FolderSelectorBar(AnalyzerController *controller, QWidget *parent = nullptr);

public slots:
    void syncFromController();
    void browseA();
    void browseB();

private:
    AnalyzerController *controller = nullptr;
    QPushButton *dualSegment = nullptr;
    QPushButton *singleSegment = nullptr;
    QButtonGroup *modeGroup = nullptr;
    QCheckBox *intraVolumeCheck = nullptr;
    FolderDropCard *cardA = nullptr;
    QPushButton *swapButton = nullptr;
    FolderDropCard *cardB = nullptr;
    QPushButton *runButton = nullptr;
};

} // namespace qv::ui
